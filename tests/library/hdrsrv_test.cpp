/*
 * Checks the services that find their way in a file's header: where its sections lie, the long
 * labels of variables, and the tables of text values with their labels. SETHDL computes the layout
 * from the size record and keeps it in the shared headerLayout, which the other calls then use.
 * For text values the order is fixed: RDVHDR loads counts, offsets and a block of tables, FNDTXV
 * selects a variable's table, and GETTXV returns entries from the one selected. Expected results
 * come from fixture files built in a temporary directory, some of them damaged on purpose.
 */
#include "library/hdrsrv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/filmem.h"
#include "library/zorfil.h"
#include "tests/support/headless.h"
#include "tests/support/tempdir.h"
#include "tests/support/zorfil_fixture.h"

using namespace zor;
using zor::testing::sampleSurvey;
using zor::testing::TempDir;
using zor::testing::ZorFixture;

namespace {

std::int32_t le32At(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  // The cast through an unsigned byte comes first; a negative char would otherwise extend its sign
  // and set all the higher bits.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Sets the layout state for sizes and width, as a caller does from a file's SIZBLK.
int layout(int v, int w, std::int32_t l0, std::int32_t l1, std::int32_t l2, std::int32_t n = 0) {
  std::uint8_t rec[20] = {};
  zorfil::SizBlk{l0, l1, l2, n, 0}.encode(rec);
  // The width is no part of the size record, so it has to be in the shared state before SETHDL
  // computes from it.
  headerLayout().width = static_cast<std::int16_t>(w);
  SETHDL(rec, v);
  // The position is taken from the state because SETHDL returns only its low 16 bits. It is 0 when
  // the sizes were refused.
  return headerLayout().dataStart;
}

// A fixture file written to a temporary directory, opened, and its layout set.
class OpenFile {
 public:
  // Leaves the shared state as a program would have it after opening a file. The file has to exist
  // before YOPEN, and the width must be set before SETHDL.
  explicit OpenFile(ZorFixture& fx) : bytes(fx.build()) {
    TempDir::write("f.zor", bytes);
    FERROR() = 0;
    handle = YOPEN("f.zor");
    std::uint8_t rec[20];
    std::memcpy(rec, bytes.data() + fx.offsetOf("L0"), 20);
    headerLayout().width = static_cast<std::int16_t>(fx.width);
    SETHDL(rec, static_cast<int>(fx.vars.size()));
    // Calls that take no handle, such as LDVTAB, have only the shared state to find the open file
    // by.
    headerLayout().handle = static_cast<std::int16_t>(handle);
  }
  ~OpenFile() {
    FCLOSE(handle);
    headerLayout().handle = -1;
    FERROR() = 0;
  }
  // Members are destroyed after the destructor's body has run, so the file is already closed when
  // its directory goes.
  TempDir dir;
  std::string bytes;
  int handle = -1;
};

// A far-memory block for the duration of a test.
struct Far {
  // MALLOC counts in paragraphs of 16 bytes, so the size is rounded up: 20 bytes take two. The
  // destructor frees the block even when an ASSERT leaves the test early.
  Linear at;
  explicit Far(int bytes) : at(MALLOC((bytes + 15) / 16)) {}
  ~Far() { MFREE(at); }
};

// Labels carry no terminator, so the length must be given.
std::string text40(const char (&t)[40], int n) { return std::string(t, static_cast<std::size_t>(n)); }

// Five variables of two text values each, the tables unsorted on disk.
ZorFixture fivePairs() {
  ZorFixture fx;
  // Variable i stores code 10i+1 with text Bi ahead of code 10i with text Ai. A reader that sorts
  // by code must return Ai first.
  for (int i = 1; i <= 5; ++i)
    fx.vars.push_back({.name = "V" + std::to_string(i),
                       .texts = {{10.0 * i + 1, "B" + std::to_string(i)}, {10.0 * i, "A" + std::to_string(i)}}});
  return fx;
}

// The file services poll the keyboard and show the read-error message on the screen.
class HeaderServices : public zor::testing::HeadlessTest {};

}  // namespace

TEST(HeaderLayout, ExamplesOfTheFormat) {
  // The names start at 134 in these rows. Ten variables of width 4 add (10 + 4) * 10 = 140 and
  // reach 274, and the data begins at the next multiple of 512. In the last row the areas end at
  // 168 + 43 + 700 + 113 = 1024, which is a multiple already and gets no further 512.
  struct Case {
    int v, w;
    std::int32_t l0, l1, l2, section5At, l0At, dataStart;
  } cases[] = {
      {10, 4, 0, 0, 0, 274, 274, 512},
      {1, 4, 0, 0, 0, 148, 148, 512},
      {300, 8, 0, 0, 0, 5534, 5534, 5632},
      {300, 8, 0, 14, 45, 5540, 8544, 8704},
      {300, 8, 0, 14, 0, 5538, 7338, 7680},
      {1, 4, 43, 700, 113, 154, 168, 1024},   // areas end on 1,024 exactly
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout(c.v, c.w, c.l0, c.l1, c.l2), c.dataStart) << c.v << " " << c.l1;
    EXPECT_EQ(headerLayout().section5At, c.section5At);
    EXPECT_EQ(headerLayout().l0At, c.l0At);
    EXPECT_EQ(headerLayout().l1At, c.l0At + c.l0);
    EXPECT_EQ(headerLayout().l2At, c.l0At + c.l0 + c.l1);
  }
  // The base formula agrees with the sum of the section sizes.
  for (int v : {1, 2, 10, 299, 300})
    for (int w : {4, 8})
      for (auto [l0, l1, l2] : {std::tuple{0, 0, 0}, {43, 0, 0}, {0, 14, 0}, {5, 28, 45}, {1000, 30800, 32400}}) {
        zorfil::Layout l = zorfil::rawLayout(v, w, l0, l1, l2);
        EXPECT_EQ(layout(v, w, l0, l1, l2), l.dataStart);
        EXPECT_EQ(headerLayout().l0At, l.areasAt);
        EXPECT_EQ(headerLayout().l2At, l.valueLabelsAt);
        EXPECT_EQ(headerLayout().section5At, l.namesAt + (10 + w) * v);
      }
}

TEST(HeaderLayout, FlagsWordsAndRefusals) {
  layout(300, 8, 0, 92400, 0, 12);
  auto& h = headerLayout();
  EXPECT_EQ(h.dataStart, 99840);
  std::uint8_t rec[20] = {};
  zorfil::SizBlk{0, 92400, 0, 12, 0}.encode(rec);
  // 99840 does not fit in 16 bits, so the return value is 34304 and the full position has to be
  // read from the state.
  EXPECT_EQ(SETHDL(rec, 300), 99840 - 65536);   // the low word only
  EXPECT_TRUE(h.textValues && h.caseNames && h.eightByte);
  EXPECT_FALSE(h.longLabels || h.valueLabels);
  std::uint8_t out[20];
  // The filler shows how far GETHDL writes: the first 16 bytes are replaced and byte 16 keeps its
  // 0xAB.
  std::memset(out, 0xAB, 20);
  GETHDL(out, 300);
  EXPECT_EQ(std::memcmp(out, rec, 16), 0);
  EXPECT_EQ(out[16], 0xAB);

  // One rule is broken in each row: variables outside 1 to 300, a width other than 4 or 8, value
  // labels without text values, a negative size, a case-name length of 21, and sizes whose sum
  // overflows 32 bits.
  struct Bad {
    int v, w;
    std::int32_t l0, l1, l2, n;
  } bad[] = {{0, 4, 0, 0, 0, 0}, {301, 4, 0, 0, 0, 0}, {10, 6, 0, 0, 0, 0},  {10, 0, 0, 0, 0, 0},
             {10, 4, 0, 0, 45, 0}, {10, 4, -1, 0, 0, 0}, {10, 4, 0, 0, 0, 21}, {10, 4, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0}};
  for (const auto& b : bad) {
    EXPECT_EQ(layout(b.v, b.w, b.l0, b.l1, b.l2, b.n), 0) << b.v << " " << b.w;
    EXPECT_EQ(HDRLAY(b.v), 1);
  }
}

TEST(HeaderLayout, ValuesIndexesAndNames) {
  std::uint8_t buffer[24] = {};
  std::uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  layout(3, 8, 0, 0, 0);
  // Values count from 1, so the second one of 8 bytes starts at byte 8. A fourth would end at byte
  // 32 of a 24-byte buffer and is refused; at width 4 the sixth still fits, at byte 20.
  EXPECT_EQ(PUTVAL(value, buffer, 2), 0);
  EXPECT_EQ(std::memcmp(buffer + 8, value, 8), 0);
  EXPECT_EQ(PUTVAL(value, buffer, 4), 1);
  // IDXOFF counts from 1 as well: two values of 8 bytes come before the third, so it starts at 17,
  // and at 9 when the width is 4.
  EXPECT_EQ(IDXOFF(3), 17);
  layout(3, 4, 0, 0, 0);
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(PUTVAL(value, buffer, 6), 0);
  EXPECT_EQ(std::memcmp(buffer + 20, value, 4), 0);
  EXPECT_EQ(PUTVAL(value, buffer, 0), 1);
  EXPECT_EQ(IDXOFF(3), 9);

  for (auto [in, out] : {std::pair{274, 512}, {1024, 1024}, {1025, 1536}, {0, 0}, {5534, 5632}}) {
    std::int32_t x = in;
    RoundUp512(x);
    EXPECT_EQ(x, out) << in;
  }
  // Two names of 8 characters each. Zero bytes turn into blanks, but the leading blanks of the
  // second name stay, so nothing is shifted.
  char names[17] = "AB\0\0\0\0\0\0  X\0    ";
  EXPECT_EQ(BlankNames(names, 2), 16);
  EXPECT_EQ(std::string(names, 16), "AB        X     ");
}

TEST_F(HeaderServices, LongLabels) {
  ZorFixture fx = sampleSurvey(8);
  fx.vars[1].longLabel = std::string(90, 'w');   // read back as its first 40
  OpenFile f(fx);
  int length = 0;
  char label[40];
  // A variable without a label gives result 1 and a single blank of length 1, so a caller can
  // print the text in either case. The whole 40-character field is padded, not just the reported
  // length.
  struct Case {
    int variable, result, length;
    std::string text;
  } cases[] = {
      {1, 0, 12, "Age in years"},
      {4, 0, 10, "=(v1+v2)/2"},
      {2, 0, 40, std::string(40, 'w')},
      {3, 1, 1, " "},
      {5, 1, 1, " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FNDLAB(f.handle, c.variable, length, label), c.result) << c.variable;
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(text40(label, 40), zorfil::padded(c.text, 40));
  }
}

TEST_F(HeaderServices, TextValuesSortedAndBorrowed) {
  ZorFixture fx = sampleSurvey(4);
  OpenFile f(fx);
  // Two bytes a variable for the counts and four for the offsets, for four variables.
  Far counts(8), offsets(16), block(512);
  ASSERT_EQ(RDVHDR(f.handle, 4, counts.at, offsets.at, block.at, 512), 0);
  int variable = 3;
  Linear entries = 0;
  ASSERT_EQ(FNDTXV(variable, counts.at, offsets.at, entries), 0);
  // Variable 3 has no table of its own and uses that of variable 2. FNDTXV changes its argument to
  // the owner, which is why variable is not const here.
  EXPECT_EQ(variable, 2);
  std::int32_t blockOffset = le32At(f.bytes, fx.offsetOf("vlofs[1]"));
  struct Entry {
    float code;
    const char* text;
    int textLength;
    const char* label;
  } expected[] = {{1, "MALE    ", 4, nullptr}, {2, "FEMALE  ", 6, "women"}, {9, "UNKNOWN ", 7, "not stated"}};
  for (int j = 1; j <= 3; ++j) {
    std::uint8_t value[4];
    char text[8];
    int textLength = 0;
    std::uint16_t labelAt = 0;
    // Entries count from 1 and come from the table that the last successful FNDTXV selected. They
    // arrive in order of their codes; the length leaves out the trailing blanks.
    ASSERT_EQ(GETTXV(j, value, text, textLength, labelAt), 0);
    const Entry& e = expected[j - 1];
    EXPECT_EQ(zorfil::Value::ofBytes(value, 4), zorfil::Value::ofFloat(e.code));
    EXPECT_EQ(std::string(text, 8), e.text);
    EXPECT_EQ(textLength, e.textLength);
    int length = 0;
    char label[40];
    EXPECT_EQ(RDLTXV(f.handle, blockOffset, labelAt, length, label), e.label ? 0 : 1);
    EXPECT_EQ(text40(label, length), e.label ? e.label : " ");
  }
  std::uint8_t value[4];
  char text[8];
  int textLength = 0;
  std::uint16_t labelAt = 0;
  // There are three entries, so asking for a fourth reports failure instead of reading into the
  // next table.
  EXPECT_EQ(GETTXV(4, value, text, textLength, labelAt), 1);
  variable = 1;
  EXPECT_EQ(FNDTXV(variable, counts.at, offsets.at, entries), 1);
  variable = 5;
  EXPECT_EQ(FNDTXV(variable, counts.at, offsets.at, entries), 1);
}

TEST_F(HeaderServices, BlocksReloadAndRefuseWhatDoesNotFit) {
  ZorFixture fx = fivePairs();
  OpenFile f(fx);
  Far counts(10), offsets(20), block(64);
  // An entry takes 14 bytes and each table has two. A block of 60 bytes therefore holds two
  // tables, 56 bytes, and a third would need 84.
  ASSERT_EQ(RDVHDR(f.handle, 5, counts.at, offsets.at, block.at, 60), 0);
  EXPECT_EQ(textValueBlock().first, 1);
  EXPECT_EQ(textValueBlock().taken, 2);
  // The order jumps forward and back, so the block must be reloaded in both directions and not
  // only when running off its end.
  for (int n : {4, 2, 5, 1}) {
    int variable = n;
    Linear entries = 0;
    ASSERT_EQ(FNDTXV(variable, counts.at, offsets.at, entries), 0) << n;
    std::uint8_t value[4];
    char text[8];
    int length = 0;
    std::uint16_t labelAt = 0;
    ASSERT_EQ(GETTXV(1, value, text, length, labelAt), 0);
    EXPECT_EQ(zorfil::Value::ofBytes(value, 4), zorfil::Value::ofFloat(10.0f * static_cast<float>(n))) << n;
    EXPECT_EQ(std::string(text, length), "A" + std::to_string(n));
    EXPECT_LE(textValueBlock().first, n);
  }
  // A block smaller than one table: the variable cannot be located.
  ASSERT_EQ(RDVHDR(f.handle, 5, counts.at, offsets.at, block.at, 20), 0);
  int variable = 1;
  Linear entries = 0;
  EXPECT_EQ(FNDTXV(variable, counts.at, offsets.at, entries), 2);
  EXPECT_EQ(LDTXVB(counts.at, offsets.at, 3), 1);

  // Tables changed in memory into a cycle are never followed round.
  ASSERT_EQ(RDVHDR(f.handle, 5, counts.at, offsets.at, block.at, 60), 0);
  // A negative count names the variable whose table is shared. Here variable 1 points to 2 and 2
  // back to 1, so following the references until a table turns up would not end.
  platform::arena().setWord(counts.at, static_cast<std::uint16_t>(-2));
  platform::arena().setWord(counts.at + 2, static_cast<std::uint16_t>(-1));
  variable = 1;
  EXPECT_EQ(FNDTXV(variable, counts.at, offsets.at, entries), 1);
  variable = 2;
  EXPECT_EQ(FNDTXV(variable, counts.at, offsets.at, entries), 1);
}

TEST_F(HeaderServices, DamagedTablesAreRefused) {
  // The damage covers a variable that borrows from itself, a count too large, a loan from variable
  // 9 of five, a loan from variable 4 which has no table, offsets behind and before the area, and
  // three entries where two are stored. RDVHDR must notice each one while loading, before any
  // table is used.
  struct Case {
    const char* field;
    std::int64_t value;
  } cases[] = {{"count[1]", -1},      {"count[2]", 2201},  {"count[3]", -9}, {"count[3]", -4},
               {"offset[5]", 10000}, {"offset[2]", -14},  {"count[5]", 3}};
  for (const auto& c : cases) {
    ZorFixture fx = fivePairs();
    fx.vars[3].texts.clear();   // variable 4 has no table of its own
    std::string bytes = fx.build();
    fx.corrupt(bytes, c.field, c.value);
    TempDir dir;
    TempDir::write("d.zor", bytes);
    int h = YOPEN("d.zor");
    // Four variables with two entries of 14 bytes each give a text area of 112 bytes, and the
    // offset of 10000 lies far beyond it.
    layout(5, 4, 0, 8 * 14, 0);
    Far counts(10), offsets(20), block(256);
    EXPECT_EQ(RDVHDR(h, 5, counts.at, offsets.at, block.at, 256), 1) << c.field << " " << c.value;
    FCLOSE(h);
    FERROR() = 0;
  }
}

TEST_F(HeaderServices, LookUpByTextOrByValue) {
  ZorFixture fx = sampleSurvey(8);
  OpenFile f(fx);
  int slotsBefore = 0, slotsAfter = 0;
  // Counts the work blocks in use, to show at the end that LDVTAB gives back its own on success
  // and on failure alike.
  for (auto s : MEMPAR().workBlock) slotsBefore += s != 0;
  auto code = [](float x) { return zorfil::Value::ofFloat(x); };
  // Mode 1 looks up the text and fills in the value, mode 0 the reverse. When nothing matches,
  // both fields must keep what the caller put there. The value has 4 bytes even though this file's
  // width is 8.
  struct Case {
    int mode, variable;
    const char* text;
    float value;
    int result;
    const char* textOut;
    float valueOut;
  } cases[] = {
      {1, 2, "FEMALE  ", 0, 0, "FEMALE  ", 2},
      {1, 3, "UNKNOWN ", 0, 0, "UNKNOWN ", 9},     // a borrowed table
      {1, 2, "NOBODY  ", 0, 1, "NOBODY  ", 0},
      {0, 2, "        ", 9, 0, "UNKNOWN ", 9},
      {0, 3, "        ", 1, 0, "MALE    ", 1},
      {0, 2, "        ", 3, 1, "        ", 3},
      {1, 1, "MALE    ", 0, 1, "MALE    ", 0},     // no text values
      {1, 0, "MALE    ", 0, 1, "MALE    ", 0},
      {1, 5, "MALE    ", 0, 1, "MALE    ", 0},
  };
  for (const auto& c : cases) {
    char text[8];
    std::memcpy(text, c.text, 8);
    std::uint8_t value[4];
    std::memcpy(value, code(c.value).bytes(), 4);
    EXPECT_EQ(LDVTAB(c.mode, c.variable, text, value), c.result) << c.variable << " " << c.text;
    EXPECT_EQ(std::string(text, 8), c.textOut);
    EXPECT_EQ(zorfil::Value::ofBytes(value, 4), code(c.valueOut));
  }
  for (auto s : MEMPAR().workBlock) slotsAfter += s != 0;
  EXPECT_EQ(slotsAfter, slotsBefore);

  ZorFixture plain;
  plain.vars = {{.name = "V"}};
  // Opening g replaces the layout state of f, so the lookup runs on a file without any text
  // values.
  OpenFile g(plain);
  char text[8] = {'M', 'A', 'L', 'E', ' ', ' ', ' ', ' '};
  std::uint8_t value[4] = {};
  EXPECT_EQ(LDVTAB(1, 1, text, value), 1);
}

TEST_F(HeaderServices, ReadsInPiecesAndUpToTheEndOfTheFile) {
  TempDir dir;
  std::string big(40000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  TempDir::write("big.bin", big);
  int h = YOPEN("big.bin");
  Far far(40000);
  ASSERT_EQ(RDTXVT(h, far.at, 0, 40000), 0);
  EXPECT_EQ(std::memcmp(platform::arena().at(far.at, 40000), big.data(), 40000), 0);
  screen->pushKeys({0x1C0D});                   // the read-error message waits for a key
  // 39000 + 1001 is 40001, one byte more than the file has, and the read must fail as a whole.
  EXPECT_EQ(RDTXVT(h, far.at, 39000, 1001), 1);
  EXPECT_TRUE(screen->keys.empty());
  FCLOSE(h);
  FERROR() = 0;

  // Ten variables with long labels that end the file at 512: the last record is read whole.
  ZorFixture labels;
  for (int i = 1; i <= 10; ++i) labels.vars.push_back({.name = "V" + std::to_string(i)});
  for (int i = 0; i < 5; ++i) labels.vars[i].longLabel = std::string(40, static_cast<char>('a' + i));
  // Three bytes go with each label's text, so the header ends at 274 + 5 * 43 + 23 = 512. The
  // sixth record has only 23 bytes, and a reader asking for a full 43 would run past the end of
  // the file.
  labels.vars[5].longLabel = std::string(20, 'z');
  {
    // The inner block closes this file before the next one is opened, since both use the same
    // layout state.
    OpenFile f(labels);
    ASSERT_EQ(f.bytes.size(), 512u);
    int length = 0;
    char label[40];
    EXPECT_EQ(FNDLAB(f.handle, 6, length, label), 0);
    EXPECT_EQ(text40(label, length), std::string(20, 'z'));
  }

  // One variable whose long value labels end the file at 1,024.
  ZorFixture values = zor::testing::areasEndingAt1024();
  OpenFile f(values);
  ASSERT_EQ(f.bytes.size(), 1024u);
  int length = 0;
  char label[40];
  // The 18-character label at 90 is the last thing in the file, so the read has to stop at the end
  // of the area and not take a full 40 characters.
  EXPECT_EQ(RDLTXV(f.handle, 0, 90, length, label), 0);
  EXPECT_EQ(text40(label, length), std::string(18, 'b'));
  EXPECT_EQ(RDLTXV(f.handle, 0, 110, length, label), 1);   // past the area
}
