// Selection records: evaluation over tables of cases, refusal of damaged records, and
// selection-conditions files against fixtures made by the test's own writer.
#include "library/selrec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zor::basic {
namespace {

// Little-endian bytes, field by field.
struct Bytes {
  // Each method appends to b and returns the object, so a record is written as one chain in file
  // order. No alignment gaps arise; filler comes only from text() and zeros().
  std::vector<std::uint8_t> b;
  // The low byte goes first whatever the machine's own order: le(1001, 2) appends E9 03, as 1001
  // is 0x03E9. n must not exceed 8, the bytes v has.
  Bytes& le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& u8(int v) { return le(static_cast<std::uint64_t>(v), 1); }
  // The cast keeps the two's complement bits, so opcode -9 goes out as F7 FF.
  Bytes& i16(int v) { return le(static_cast<std::uint16_t>(v), 2); }
  Bytes& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
  // Any width other than 8 is treated as 4, and the value is rounded to float before its bits are
  // taken.
  Bytes& real(double v, int width) {
    return width == 8 ? le(std::bit_cast<std::uint64_t>(v), 8)
                      : le(std::bit_cast<std::uint32_t>(static_cast<float>(v)), 4);
  }
  // A string shorter than n is filled up with blanks, a longer one is cut at n.
  Bytes& text(const std::string& s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) b.push_back(i < s.size() ? s[i] : ' ');
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

// Special code 1 in each width: all bits set.
constexpr std::uint64_t kSpecial8 = ~0ull;
constexpr std::uint32_t kSpecial4 = ~0u;

// A case buffer: the case number, then the values; `special` marks variables holding the
// special code.
std::vector<std::uint8_t> caseOf(int width, double caseNo, std::vector<double> values,
                                 std::vector<int> special = {}) {
  Bytes out;
  out.real(caseNo, width);
  // k counts from 1 as variable numbers do. Variable k therefore starts at byte k * width, and
  // operand 0 meets the case number in front.
  for (std::size_t k = 1; k <= values.size(); ++k) {
    bool isSpecial = std::find(special.begin(), special.end(), int(k)) != special.end();
    // All bits set is a NaN in both widths. Writing it as an integer avoids the conversion to
    // float in real(), which need not keep its bits.
    if (isSpecial) out.le(width == 8 ? kSpecial8 : kSpecial4, width);
    else out.real(values[k - 1], width);
  }
  return out.b;
}

// Both counts stand one past the last entry: words {0, 1001, -3} with the constant 10 give m = 4
// and n = 1002, the first constant being number 1001. The vectors are not checked against the
// record's areas, so a caller must keep them within bounds.
SELREC recordOf(std::vector<int> words, std::vector<double> constants, int width,
                bool include = true) {
  SELREC rec;
  rec.include = include ? 1 : 0;
  Bytes k;
  for (double c : constants) k.real(c, width);
  std::copy(k.b.begin(), k.b.end(), rec.constants);
  for (std::size_t i = 0; i < words.size(); ++i) rec.opcodes[i] = static_cast<std::int16_t>(words[i]);
  rec.n = static_cast<std::int16_t>(1001 + constants.size());
  rec.m = static_cast<std::int16_t>(1 + words.size());
  return rec;
}

// words is a postfix program. Numbers from 0 name variables and from 1001 constants; -1 to -6 are
// =, <, >, <>, <= and >=; -7, -8 and -9 are NOT, AND and OR. {1, 1001, -1, -7} compares V1 with
// the first constant for equality, then negates the result.
struct EvalCase {
  const char* what;
  std::vector<int> words;
  std::vector<double> constants;
  bool include;
  double caseNo;
  std::vector<double> values;
  std::vector<int> special;
  // 0 when the case is selected, 1 when it is not. With include false the outcome of the condition
  // is turned round.
  int expected;
};

// For NOT V1=1 AND V2=2 with values 1 and 2, V1=1 is true, NOT makes it false, V2=2 is true and
// AND gives false, hence 1. The special code behaves as a NaN: only <> holds, even against itself.
// The rows with operands out of range use exclude, where a comparison that merely failed would
// give 0, so their 1 shows that the program was refused.
TEST(Selevl, TableOfConditionsAndCases) {
  const EvalCase cases[] = {
      {"V0>10 case 10", {0, 1001, -3}, {10}, true, 10, {1}, {}, 1},
      {"V0>10 case 11", {0, 1001, -3}, {10}, true, 11, {1}, {}, 0},
      {"V0>10 exclude case 10", {0, 1001, -3}, {10}, false, 10, {1}, {}, 0},
      {"V0>10 exclude case 11", {0, 1001, -3}, {10}, false, 11, {1}, {}, 1},
      {"V5<3.5 at 3.25", {5, 1001, -2}, {3.5}, true, 1, {0, 0, 0, 0, 3.25}, {}, 0},
      {"V5<3.5 at 3.5", {5, 1001, -2}, {3.5}, true, 1, {0, 0, 0, 0, 3.5}, {}, 1},
      {"missing-data code 99 > 50", {1, 1001, -3}, {50}, true, 1, {99}, {}, 0},
      {"missing-data code 99 = 99", {1, 1001, -1}, {99}, true, 1, {99}, {}, 0},
      {"special = 5", {1, 1001, -1}, {5}, true, 1, {0}, {1}, 1},
      {"special < 5", {1, 1001, -2}, {5}, true, 1, {0}, {1}, 1},
      {"special > 5", {1, 1001, -3}, {5}, true, 1, {0}, {1}, 1},
      {"special <> 5", {1, 1001, -4}, {5}, true, 1, {0}, {1}, 0},
      {"special <= 5", {1, 1001, -5}, {5}, true, 1, {0}, {1}, 1},
      {"special >= 5", {1, 1001, -6}, {5}, true, 1, {0}, {1}, 1},
      {"special = itself", {1, 1, -1}, {}, true, 1, {0}, {1}, 1},
      {"special <> itself", {1, 1, -4}, {}, true, 1, {0}, {1}, 0},
      {"V1<=V2", {1, 2, -5}, {}, true, 1, {2, 2}, {}, 0},
      {"V1>=V2", {1, 2, -6}, {}, true, 1, {1, 2}, {}, 1},
      {"NOT V1=1 AND V2=2 (1,2)", {1, 1001, -1, -7, 2, 1002, -1, -8}, {1, 2}, true, 1, {1, 2}, {}, 1},
      {"NOT V1=1 AND V2=2 (0,2)", {1, 1001, -1, -7, 2, 1002, -1, -8}, {1, 2}, true, 1, {0, 2}, {}, 0},
      {"V1=0 OR V1=1 (1)", {1, 1001, -1, 1, 1002, -1, -9}, {0, 1}, true, 1, {1}, {}, 0},
      {"V1=0 OR V1=1 (2)", {1, 1001, -1, 1, 1002, -1, -9}, {0, 1}, true, 1, {2}, {}, 1},
      {"unknown relation compares equal", {1, 1001, -12}, {4}, true, 1, {4}, {}, 0},
      {"unknown word negates", {1, 1001, -1, -20}, {4}, true, 1, {4}, {}, 1},
      {"operand past the case", {3, 1001, -1}, {4}, false, 1, {4, 4}, {}, 1},
      {"constant past the record", {1, 1002, -1}, {4}, false, 1, {4}, {}, 1},
      {"logic without operands", {1, 1001, -1, -8}, {4}, false, 1, {4}, {}, 1},
  };
  for (int width : {4, 8}) {
    for (const EvalCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (width == 8 ? " width 8" : " width 4"));
      // Constants and values must be encoded in the same width, the one SELEVL is told, or it
      // would read the bytes at the wrong places.
      SELREC rec = recordOf(c.words, c.constants, width, c.include);
      std::vector<std::uint8_t> lead = caseOf(width, c.caseNo, c.values, c.special);
      EXPECT_EQ(SELEVL(rec, width, lead), c.expected);
    }
  }
}

TEST(Selevl, ComparesInTheFilesWidth) {
  // 0.1 stored at width 4 equals a 4-byte 0.1; a 4-byte 0.1 widened does not equal 0.1.
  SELREC narrow = recordOf({1, 1001, -1}, {0.1}, 4);
  EXPECT_EQ(SELEVL(narrow, 4, caseOf(4, 1, {0.1})), 0);
  SELREC wide = recordOf({1, 1001, -1}, {0.1}, 8);
  EXPECT_EQ(SELEVL(wide, 8, caseOf(8, 1, {0.1})), 0);
  EXPECT_EQ(SELEVL(wide, 8, caseOf(8, 1, {static_cast<double>(0.1f)})), 1);
}

// Case 2 fails V0>2. In case 3 the values 1 and 2 make both comparisons in the brackets false, so
// NOT gives true and the case is selected; V1=0 or V2=3 makes one of them true and drops it.
TEST(Selevl, RunsWhatTheCompilerMakes) {
  ExprCompiled c = compileCondition("V0>2 AND NOT (V1<1 OR V2>2)", 2, 8, {});
  ASSERT_EQ(c.error, 0);
  SELREC rec;
  storeCompiled(c, 8, rec);
  EXPECT_EQ(SELEVL(rec, 8, caseOf(8, 2, {1, 2})), 1);
  EXPECT_EQ(SELEVL(rec, 8, caseOf(8, 3, {1, 2})), 0);
  EXPECT_EQ(SELEVL(rec, 8, caseOf(8, 3, {0, 2})), 1);
  EXPECT_EQ(SELEVL(rec, 8, caseOf(8, 3, {1, 3})), 1);
}

// A record as a file holds it, made field by field.
struct RecordImage {
  int changed = 1, byte1 = 7, include = 1, byte3 = 9;
  // The counts are held apart from the vectors so that a test can make them disagree. As they
  // stand they match: two constants give 1003, seven words give 8.
  int n = 1003, m = 8, reserved = 0x1234;
  std::vector<double> constants = {0, 1};
  std::vector<int> words = {1, 1001, -1, 2, 1002, -1, -9};
  std::string text = "V1=0 OR V2=1";
  // The layout is 10 bytes of head, the constants, two bytes for each word and 152 of text. The
  // default image takes 184 bytes at width 4 and 192 at width 8.
  std::vector<std::uint8_t> bytes(int width) const {
    Bytes out;
    out.u8(changed).u8(byte1).u8(include).u8(byte3).i16(n).i16(m).i16(reserved);
    for (double c : constants) out.real(c, width);
    for (int w : words) out.i16(w);
    out.text(text, 152);
    return out.b;
  }
};

// The returned function holds references, so both bytes and at must outlive it. The caller can
// read at afterwards to see how much was taken.
ReadBytes readerOver(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  return [&bytes, &at](std::uint8_t* to, std::size_t n) {
    // A request that passes the end copies nothing and leaves the position where it was.
    if (at + n > bytes.size()) return false;
    // memcpy must not be given a null pointer even for no bytes, and an empty vector may have one.
    if (n) std::memcpy(to, bytes.data() + at, n);
    at += n;
    return true;
  };
}

WriteBytes writerInto(std::vector<std::uint8_t>& bytes) {
  return [&bytes](const std::uint8_t* from, std::size_t n) {
    bytes.insert(bytes.end(), from, from + n);
    return true;
  };
}

TEST(Rdself, ReadsASoundRecord) {
  for (int width : {4, 8}) {
    RecordImage image;
    std::vector<std::uint8_t> bytes = image.bytes(width);
    std::size_t at = 0;
    SELREC rec;
    ASSERT_EQ(RDSELF(readerOver(bytes, at), rec, 2, width), 0);
    // Every byte was asked for and none beyond, which matters when a record is followed by other
    // data.
    EXPECT_EQ(at, bytes.size());
    // The image carries 1 here; a record fresh from a file counts as unchanged.
    EXPECT_EQ(rec.changed, 0);
    EXPECT_EQ(rec.byte1, 7);
    EXPECT_EQ(rec.byte3, 9);
    EXPECT_EQ(rec.reserved, 0x1234);
    EXPECT_EQ(rec.m, 8);
    EXPECT_EQ(rec.opcodes[6], -9);
    EXPECT_EQ(std::string(rec.text, 12), "V1=0 OR V2=1");
    // V1=0 fails for 3 but V2=1 holds, so OR selects the case: constants and program arrived
    // usable, not just the counts.
    EXPECT_EQ(SELEVL(rec, width, caseOf(width, 1, {3, 1})), 0);
  }
}

struct Damage {
  const char* what;
  int width;
  std::function<void(RecordImage&)> apply;
  std::size_t cut = 0;  // bytes taken off the end
};

// Where a count is too large, the image really holds that many entries, so the refusal comes from
// the limit and not from running out of bytes.
TEST(Rdself, RefusesDamagedRecords) {
  auto constants = [](int count) { return std::vector<double>(static_cast<std::size_t>(count), 0.5); };
  const Damage damages[] = {
      {"n below 1001", 4, [](RecordImage& r) { r.n = 1000; }},
      {"152 constants", 4, [&](RecordImage& r) { r.n = 1153; r.constants = constants(152); }},
      {"77 constants at width 8", 8, [&](RecordImage& r) { r.n = 1078; r.constants = constants(77); }},
      {"m of 0", 4, [](RecordImage& r) { r.m = 0; r.words = {}; }},
      {"m of 1, no program", 4, [](RecordImage& r) { r.m = 1; r.words = {}; }},
      {"152 opcode words", 4, [](RecordImage& r) {
         r.m = 153;
         // A complete comparison followed by 149 NOTs is a well-formed program of 152 words,
         // leaving its length as the only fault.
         r.words = std::vector<int>(149, -7);
         r.words.insert(r.words.begin(), {1, 1001, -1});
       }},
      {"variable past v", 4, [](RecordImage& r) { r.words[3] = 3; }},
      {"word between v and the constants", 4, [](RecordImage& r) { r.words[3] = 1000; }},
      {"constant past the count", 4, [](RecordImage& r) { r.words[4] = 1003; }},
      {"operand where a relation stands", 4, [](RecordImage& r) { r.words[2] = 2; }},
      {"relation where an operand stands", 4, [](RecordImage& r) { r.words[1] = -1; }},
      {"comparison cut short", 4, [](RecordImage& r) { r.m = 3; r.words = {1, 1001}; }},
      {"logic without two values", 4, [](RecordImage& r) { r.m = 5; r.words = {1, 1001, -1, -8}; }},
      {"NOT on an empty stack", 4, [](RecordImage& r) { r.m = 5; r.words = {-7, 1, 1001, -1}; }},
      {"two values left", 4, [](RecordImage& r) { r.m = 7; r.words = {1, 1001, -1, 2, 1002, -1}; }},
      {"short head", 4, [](RecordImage&) {}, 152 + 14 + 8 + 5},
      {"short constants", 8, [](RecordImage&) {}, 152 + 14 + 3},
      {"short opcodes", 4, [](RecordImage&) {}, 152 + 1},
      {"short text", 4, [](RecordImage&) {}, 1},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    RecordImage image;
    d.apply(image);
    std::vector<std::uint8_t> bytes = image.bytes(d.width);
    // Each cut ends inside one piece. At width 4, taking 179 of 184 bytes leaves 5 of the 10 head
    // bytes; at width 8, taking 169 of 192 leaves 23, which is the head and 13 of the 16 constant
    // bytes.
    bytes.resize(bytes.size() - d.cut);
    // The record starts with another program, of m 4 and first word 0, so that anything copied
    // from the image before the refusal would show.
    SELREC rec = recordOf({0, 1001, -3}, {10}, d.width);
    std::size_t at = 0;
    EXPECT_EQ(RDSELF(readerOver(bytes, at), rec, 2, d.width), 1);
    EXPECT_EQ(rec.m, 4);  // the program's record is left as it was
    EXPECT_EQ(rec.opcodes[0], 0);
  }
  // The largest records that fit are read.
  RecordImage most;
  most.n = 1152;
  most.constants = constants(151);
  std::vector<std::uint8_t> bytes = most.bytes(4);
  std::size_t at = 0;
  SELREC rec;
  EXPECT_EQ(RDSELF(readerOver(bytes, at), rec, 2, 4), 0);
  // 76 constants of 8 bytes and 151 words, a comparison and 148 NOTs, are each one below a count
  // refused above.
  most.n = 1077;
  most.constants = constants(76);
  most.m = 152;
  most.words = std::vector<int>(148, -7);
  most.words.insert(most.words.begin(), {1, 1001, -1});
  bytes = most.bytes(8);
  // The position still stands at the end of the previous image; without the reset the read would
  // fail for want of bytes.
  at = 0;
  EXPECT_EQ(RDSELF(readerOver(bytes, at), rec, 2, 8), 0);
}

TEST(Wrself, WritesFourPiecesAndClearsChanged) {
  SELREC rec = recordOf({1, 1001, -1, 2, 1002, -1, -9}, {0, 1}, 8);
  rec.changed = 1;
  rec.byte1 = 7;
  rec.byte3 = 9;
  rec.reserved = 0x1234;
  std::memcpy(rec.text, "V1=0 OR V2=1", 12);
  std::vector<std::size_t> pieces;
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(WRSELF([&](const std::uint8_t* p, std::size_t n) {
              pieces.push_back(n);
              bytes.insert(bytes.end(), p, p + n);
              return true;
            }, rec, 8), 0);
  // The head, two constants of 8 bytes, seven words of 2 bytes and the text.
  EXPECT_EQ(pieces, (std::vector<std::size_t>{10, 16, 14, 152}));
  RecordImage written;
  // The flag goes out as 0 although the record held 1 when the write began.
  written.changed = 0;
  EXPECT_EQ(bytes, written.bytes(8));
  EXPECT_EQ(rec.changed, 0);

  rec.changed = 1;
  int calls = 0;
  // The third piece fails, after the head and constants have gone out. The record must stay marked
  // as changed, since it was not saved.
  EXPECT_EQ(WRSELF([&](const std::uint8_t*, std::size_t) { return ++calls < 3; }, rec, 8), 1);
  EXPECT_EQ(rec.changed, 1);
  rec.m = 153;  // counts outside the areas are never written
  calls = 0;
  EXPECT_EQ(WRSELF([&](const std::uint8_t*, std::size_t) { return ++calls, true; }, rec, 8), 1);
  EXPECT_EQ(calls, 0);
}

// A selection-conditions file as the container format lays it out.
std::vector<std::uint8_t> selFixture(int width, const RecordImage& image) {
  Bytes out;
  out.text("ZOR ", 4).i32(-9874).i32(25).i32(3).i32(width).i32(2);
  out.i16(20).i16(80);
  out.zeros(20);
  out.text("Survey of 1990", 80);
  // The fields so far take 128 bytes; zeros carry on to 512, where the record begins.
  out.zeros(512 - out.b.size());
  RecordImage written = image;
  written.changed = 0;
  std::vector<std::uint8_t> rec = written.bytes(width);
  out.b.insert(out.b.end(), rec.begin(), rec.end());
  return out.b;
}

// The compiled condition must give the same words and constants as the hand-made RecordImage, so
// the comparison with the fixture checks compiler, record and file layout together.
TEST(SelFile, WritesTheFixtureAndReadsItBack) {
  for (int width : {4, 8}) {
    SCOPED_TRACE(width);
    ExprCompiled c = compileCondition("V1=0 OR V2=1", 3, width, {});
    ASSERT_EQ(c.error, 0);
    SELREC rec;
    storeCompiled(c, width, rec);
    rec.changed = 1;
    rec.byte1 = 7;
    rec.byte3 = 9;
    rec.reserved = 0x1234;
    std::memcpy(rec.text, "V1=0 OR V2=1", 12);
    SelFileHead head;
    head.cases = 25;
    head.variables = 3;
    head.width = width;
    std::memset(head.header, ' ', sizeof head.header);
    std::memcpy(head.header, "Survey of 1990", 14);

    std::vector<std::uint8_t> file;
    ASSERT_EQ(writeSelFile(writerInto(file), head, rec), 0);
    EXPECT_EQ(file, selFixture(width, RecordImage{}));

    SelFileHead readHead;
    SELREC back;
    std::size_t at = 0;
    ASSERT_EQ(readSelFile(readerOver(file, at), readHead, back, 3, width), 0);
    EXPECT_EQ(readHead.cases, 25);
    EXPECT_EQ(readHead.variables, 3);
    EXPECT_EQ(std::string(readHead.header, 14), "Survey of 1990");
    std::vector<std::uint8_t> again;
    // Writing out what was read must give the same bytes, which shows that reading loses nothing,
    // the bytes around include among them.
    ASSERT_EQ(writeSelFile(writerInto(again), readHead, back), 0);
    EXPECT_EQ(again, file);
  }
}

// 148 NOTs and the three words of 0=0 make 151 words, so m is 152, the largest RDSELF takes. A
// compiler that allowed one more would produce files that could not be read back.
TEST(SelFile, TheLongestConditionLoadsAgain) {
  ExprCompiled c = compileCondition(std::string(148, '~') + "0=0", 3, 8, {});
  ASSERT_EQ(c.error, 0);
  SELREC rec;
  storeCompiled(c, 8, rec);
  SelFileHead head;
  head.width = 8;
  std::memset(head.header, ' ', sizeof head.header);
  std::vector<std::uint8_t> file;
  ASSERT_EQ(writeSelFile(writerInto(file), head, rec), 0);
  SELREC back;
  std::size_t at = 0;
  ASSERT_EQ(readSelFile(readerOver(file, at), head, back, 3, 8), 0);
  EXPECT_EQ(back.m, 152);
  EXPECT_EQ(SELEVL(back, 8, caseOf(8, 1, {})), 0);  // an even number of NOTs over 0=0
}

TEST(SelFile, RefusesForeignFiles) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> patch;
    int width;
    // 2 for a file of another kind or layout, 3 for a valid width other than the one asked for, 1
    // for a damaged or short record.
    int expected;
  };
  const Case cases[] = {
      {"magic", 0, {'Z', 'O', 'R', 'X'}, 4, 2},
      {"raw data kind", 4, {0x6C, 0xD9, 0xFF, 0xFF}, 4, 2},  // -9876
      {"section count", 20, {5}, 4, 2},
      {"section size", 26, {81}, 4, 2},
      {"width 6", 16, {6}, 4, 2},
      {"other width", 16, {8}, 4, 3},
      {"variable past v", 512 + 10 + 8 + 6, {4, 0}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> file = selFixture(4, RecordImage{});
    // The patch overwrites bytes in place. One byte is enough for the small little-endian fields,
    // whose higher bytes are zero. The last row hits the fourth opcode word and turns V2 into V4,
    // past the three variables.
    std::copy(c.patch.begin(), c.patch.end(), file.begin() + static_cast<long>(c.offset));
    SelFileHead head;
    SELREC rec;
    std::size_t at = 0;
    EXPECT_EQ(readSelFile(readerOver(file, at), head, rec, 3, c.width), c.expected);
    // A new record has m 1, no program, and a refusal must leave it so.
    EXPECT_EQ(rec.m, 1);
  }
  std::vector<std::uint8_t> file = selFixture(4, RecordImage{});
  // 300 bytes hold the filled fields of the head but stop short of the record at 512.
  file.resize(300);
  SelFileHead head;
  SELREC rec;
  std::size_t at = 0;
  EXPECT_EQ(readSelFile(readerOver(file, at), head, rec, 3, 4), 1);
}

TEST(Includ, TheBlockLivesInTheArena) {
  INCLUD& block = includ();
  EXPECT_TRUE(platform::arena().contains(&block, sizeof block));
  // The include byte is the third of the block, after changed and byte1, so the record must lie at
  // the very start.
  EXPECT_EQ(linearOf(block.rec.include) - linearOf(block), 2u);
  EXPECT_EQ(linearOf(block.mode) - linearOf(block), 1074u);
  block.rec.changed = 0;
  EXPECT_FALSE(CNDCHG());
  CNDMRK();
  EXPECT_TRUE(CNDCHG());
  // The block is shared by the whole process, so the mark is taken off again for later tests.
  block.rec.changed = 0;
}

}  // namespace
}  // namespace zor::basic
