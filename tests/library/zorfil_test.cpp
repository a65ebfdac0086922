/*
 * Checks reading and writing of ZOR data files against files that a separate fixture builds. A
 * ZorFixture describes a file and its build() gives the bytes; read turns those into a DataFile,
 * and write must turn that back into the same bytes. Refusals are tested by spoiling one named
 * field of a good file, by shortening it, or by giving the writer a DataFile that breaks one rule.
 * The tests that go through the disk work in a TempDir.
 */
#include "library/zorfil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/zorfil_fixture.h"

using namespace zor::zorfil;
using zor::testing::FixCase;
using zor::testing::FixText;
using zor::testing::FixValue;
using zor::testing::FixVar;
using zor::testing::TempDir;
using zor::testing::ZorFixture;
using zor::testing::sampleSurvey;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string stringOf(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// The name is also a key: MatrixAndSelectionFields looks up "matrix" and "selection conditions" by
// their exact wording.
struct GoldenCase {
  const char* name;
  ZorFixture fixture;
};

std::vector<GoldenCase> goldenCases() {
  std::vector<GoldenCase> cases;
  ZorFixture plain;
  plain.vars = {{.name = "V1"}, {.name = "V2"}, {.name = "V3"}};
  plain.cases = {{"", {1.0, 2.0, 3.0}}, {"", {4.0, -9999.0, 6.5}}};
  cases.push_back({"plain, width 4, five sections", plain});

  ZorFixture wide = plain;
  wide.width = 8;
  wide.caseNameLength = 12;
  // A special code and a negative zero are included because they survive only if values are
  // carried as bits and not recomputed as numbers.
  wide.cases = {{"first case", {0.1, FixValue::Special(5), -0.0}}};
  cases.push_back({"width 8, twelve-byte case names", wide});

  ZorFixture seven;
  // A gives code 3 before code 1, so the order in the file has to be kept and not sorted. B has no
  // table of its own and uses that of variable 1, counted from 1.
  seven.vars = {{.name = "A", .texts = {{3, "THREE"}, {1, "ONE"}}}, {.name = "B", .borrow = 1},
                {.name = "C", .texts = {{0.5, "HALF"}}}};
  seven.cases = {{"", {1.0, 3.0, 0.5}}};
  cases.push_back({"text values without labels, seven sections", seven});

  cases.push_back({"every area, width 4", sampleSurvey(4)});
  cases.push_back({"every area, width 8", sampleSurvey(8)});

  ZorFixture noCases = sampleSurvey(8);
  noCases.cases.clear();
  cases.push_back({"every area, no cases", noCases});

  ZorFixture matrix;
  matrix.kind = -9875;
  matrix.caseCount = 41;
  matrix.reserved = 1 << 16;
  matrix.vars = {{.name = "X", .columnWidth = 6, .decimals = 3, .source = 4, .mean = 2.5},
                 {.name = "Y", .columnWidth = 6, .decimals = 3, .source = 7, .mean = -1.25}};
  // Two variables take three values here, which at width 4 become 12 bytes of records.
  matrix.matrix = {1.5, 0.25, FixValue::Special(1)};
  cases.push_back({"matrix", matrix});

  ZorFixture selection;
  selection.kind = -9874;
  selection.header = "Survey 1991";
  selection.caseCount = 3;
  selection.variableCount = 4;
  selection.width = 8;
  // The length 10 is given because the literal holds zeros, and a plain conversion would stop at
  // the first one. With the 152 characters after it the record is 162 bytes.
  selection.selectionRecord = std::string("\0\0\1\0\xEA\x03\x01\0\0\0", 10) + std::string(152, 'x');
  cases.push_back({"selection conditions", selection});
  return cases;
}

}  // namespace

TEST(Zorfil, GoldenFilesReadAndWriteBackTheSameBytes) {
  for (auto& c : goldenCases()) {
    SCOPED_TRACE(c.name);
    std::string golden = c.fixture.build();
    DataFile f;
    Error e = read(bytesOf(golden), f);
    ASSERT_FALSE(e) << e.text;
    std::vector<std::uint8_t> again;
    ASSERT_FALSE(write(f, again));
    EXPECT_EQ(stringOf(again), golden);
    // Holds only when the records start on a multiple of 512, since then the part before them adds
    // nothing to the remainder.
    EXPECT_EQ(golden.size() % 512, stringOf(f.records).size() % 512);
  }
}

TEST(Zorfil, RichFileReadsEveryPart) {
  for (int width : {4, 8}) {
    SCOPED_TRACE(width);
    ZorFixture fx = sampleSurvey(width);
    DataFile f;
    ASSERT_FALSE(read(bytesOf(fx.build()), f));
    EXPECT_EQ(f.kind, Kind::RAWDAT);
    EXPECT_EQ(f.width, width);
    EXPECT_EQ(f.cases, 3);
    // The text comes back filled with blanks to its full 80 characters, not trimmed.
    EXPECT_EQ(f.headerText, padded("Survey 1991", 80));
    ASSERT_EQ(f.variables.size(), 4u);
    EXPECT_EQ(f.variables[0].name, "     AGE");
    EXPECT_EQ(f.variables[0].longLabel, "Age in years");
    EXPECT_FALSE(f.variables[0].isFormula());
    EXPECT_TRUE(f.variables[3].isFormula());
    EXPECT_EQ(f.variables[1].columnWidth, 6);
    EXPECT_EQ(f.variables[3].decimals, 3);
    // The number of the variable whose table is used, counted from 1: it means variables[1], while
    // the vector itself counts from 0.
    EXPECT_EQ(f.variables[2].sharedTable, 2);

    // The lookups below work on this sorted copy, which is in order of code: FEMALE is 2 and
    // UNKNOWN 9. The table in the variable keeps the order of the file.
    auto sorted = sortedTextValues(f.variables[1].textValues);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].text, "MALE    ");
    EXPECT_FALSE(sorted[0].label);
    EXPECT_EQ(sorted[1].label.value_or(""), "women");
    EXPECT_EQ(sorted[2].label.value_or(""), "not stated");
    const TextValue* t = findByCode(sorted, Value::ofFloat(9.0f));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "UNKNOWN ");
    // The text is found without its filling blanks, although it is stored as eight characters.
    EXPECT_EQ(findByText(sorted, "FEMALE")->code, Value::ofFloat(2.0f));
    EXPECT_EQ(findByCode(sorted, Value::ofFloat(4.0f)), nullptr);

    // A record is the six-byte case name followed by four values, so 22 bytes at width 4 and 38 at
    // width 8.
    EXPECT_EQ(f.recordLength(), 6 + 4 * width);
    // Cases and variables are numbered from 1 in these calls.
    EXPECT_EQ(f.caseName(1), "ann   ");
    EXPECT_EQ(f.caseName(3), "      ");
    EXPECT_EQ(f.value(1, 4).toDouble(), 16.5);
    EXPECT_EQ(f.value(2, 1).specialCode(), 3);
    EXPECT_EQ(f.value(2, 4), Value::missingResult(width));
    EXPECT_TRUE(isMissing(f.value(2, 3), f.variables[2].missing));
    EXPECT_TRUE(isMissing(f.value(3, 4), f.variables[3].missing));   // a code of 0
  }
}

// The fixed part takes 134 bytes plus 10 and the value width for each variable: 134 + 300 * 18 =
// 5534. Eight sections add 6 bytes of section sizes, 6 bytes a variable and a table of 301
// four-byte offsets: 5534 + 6 + 1800 + 1204 = 8544. The areas follow, 8544 + 14 + 45 = 8603, and
// the data start at the next multiple of 512, which is 8704.
TEST(Zorfil, LayoutArithmeticOfTheExamples) {
  struct Case {
    int v, w;
    std::int64_t l0, l1, l2, areasAt, end, dataStart;
  } cases[] = {
      {1, 4, 0, 0, 0, 148, 148, 512},
      {10, 4, 0, 0, 0, 274, 274, 512},
      {300, 8, 0, 0, 0, 5534, 5534, 5632},
      {300, 8, 0, 14, 45, 8544, 8603, 8704},     // eight sections
      {300, 8, 0, 14, 0, 7338, 7352, 7680},      // seven sections: 5,534 + 4 + 1,800
  };
  for (const auto& c : cases) {
    Layout l = rawLayout(c.v, c.w, c.l0, c.l1, c.l2);
    EXPECT_EQ(l.areasAt, c.areasAt) << c.v << " " << c.l1;
    EXPECT_EQ(l.end, c.end);
    EXPECT_EQ(l.dataStart, c.dataStart);
  }
  // An exact multiple stays as it is, while one byte more moves on to the next: 1024 gives 1024
  // and 1025 gives 1536. The last pair goes past 65,535 to show that 16 bits are not enough.
  for (auto [in, out] : std::vector<std::pair<std::int64_t, std::int64_t>>{
           {274, 512}, {1024, 1024}, {1025, 1536}, {512, 512}, {5534, 5632}, {65537, 66048}})
    EXPECT_EQ(roundUp512(in), out) << in;
}

TEST(Zorfil, AreasEndingOnAMultipleOf512KeepTheirDataStart) {
  ZorFixture fx = zor::testing::areasEndingAt1024();
  fx.cases = {{"", {1.0}}};
  std::string bytes = fx.build();
  EXPECT_EQ(fx.offsetOf("data"), 1024u);
  // The areas end at exactly 1024, so no empty block is put in, and the single four-byte value
  // brings the file to 1028.
  EXPECT_EQ(bytes.size(), 1028u);
  DataFile f;
  ASSERT_FALSE(read(bytesOf(bytes), f));
  EXPECT_EQ(f.value(1, 1).toDouble(), 1.0);
  // The same sum by hand: 140 + 14 + 8 + 6 = 168 bytes come before the areas, and 43 + 700 + 113 =
  // 856 bring the end to 1024.
  EXPECT_EQ(rawLayout(1, 4, 43, 700, 113).dataStart, 1024);
}

TEST(Zorfil, HeaderRewriteFollowsTheAreas) {
  ZorFixture fx;
  fx.vars = {{.name = "V1"}, {.name = "V2"}};
  fx.cases = {{"", {1.0, 2.0}}};
  DataFile f;
  ASSERT_FALSE(read(bytesOf(fx.build()), f));
  auto namesAt = [](const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end()).find("V1      ");
  };
  std::vector<std::uint8_t> out;

  ASSERT_FALSE(write(f, out));
  // Byte 20 holds the number of sections. Each section has a two-byte size ahead of the names, so
  // the names move from 134 to 138 with seven sections and to 140 with eight.
  EXPECT_EQ(out[20], 5);
  EXPECT_EQ(namesAt(out), 134u);

  ASSERT_FALSE(addTextValue(f.variables[1], Value::ofFloat(2), "TWO"));
  ASSERT_FALSE(write(f, out));
  EXPECT_EQ(out[20], 7);
  EXPECT_EQ(namesAt(out), 138u);
  fx.vars[1].texts = {{2, "TWO"}};
  // The fixture is given the same change and must agree on the whole file, not only on the two
  // places looked at above.
  EXPECT_EQ(stringOf(out), fx.build());

  f.variables[1].textValues[0].label = "two of them";
  ASSERT_FALSE(write(f, out));
  EXPECT_EQ(out[20], 8);
  EXPECT_EQ(namesAt(out), 140u);
  fx.vars[1].texts[0].label = "two of them";
  EXPECT_EQ(stringOf(out), fx.build());

  // The label goes together with its text value, so the writer has to fall back from eight
  // sections to five. The count follows the present contents and not what was read.
  f.variables[1].textValues.clear();
  ASSERT_FALSE(write(f, out));
  EXPECT_EQ(out[20], 5);
  EXPECT_EQ(namesAt(out), 134u);
}

TEST(Zorfil, WriterLimits) {
  DataFile f;
  f.variables.resize(1);
  f.variables[0].missing = Value::ofDouble(-9999, 4);
  Variable& var = f.variables[0];
  for (int i = 0; i < kMaxTextValues; ++i)
    ASSERT_FALSE(addTextValue(var, Value::ofFloat(static_cast<float>(i)), "T" + std::to_string(i)));
  // The table is full at 2200. The refused entry must not be added, which the size check below
  // confirms.
  Error e = addTextValue(var, Value::ofFloat(5000), "ONEMORE");
  EXPECT_EQ(e.fault, Fault::Limit);
  EXPECT_EQ(e.text, " Too many value labels.");
  EXPECT_EQ(var.textValues.size(), 2200u);
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(write(f, out));
  // Pushing straight into the vector goes round the check in addTextValue, so write has to count
  // for itself.
  var.textValues.push_back({Value::ofFloat(5000), "ONEMORE ", {}});
  EXPECT_EQ(write(f, out).text, " Too many value labels.");

  // 720 labels of 40 characters are 32,400 bytes exactly; one more character is too many.
  var.textValues.resize(720);
  // Each label takes 5 bytes besides its characters: 720 * (40 + 5) = 32,400.
  for (auto& t : var.textValues) t.label = std::string(40, 'x');
  ASSERT_FALSE(write(f, out));
  EXPECT_EQ(out.size() % 512, 0u);
  var.textValues[0].label = std::string(39, 'x');
  // With one label of 39 and one of 41 the total is still 32,400, so the refusal can only come
  // from the label that is longer than 40.
  var.textValues[1].label = std::string(41, 'x');
  EXPECT_TRUE(write(f, out));
  var.textValues[1].label = std::string(40, 'x');
  // Only the new last entry takes the value given here. Its label of one character adds 6 bytes
  // and brings the total to 32,406.
  var.textValues.resize(721, {Value::ofFloat(9999), "LAST    ", std::string(1, 'y')});
  var.textValues[0].label = std::string(40, 'x');
  EXPECT_NE(write(f, out).text.find("32,400"), std::string::npos);

  // Each case breaks one rule in a fresh file of one variable. "A" and "A  " clash because
  // trailing blanks do not count in a text, and a shared table of 1 is the first variable itself,
  // as these numbers start at 1. In the last case the count says one case while there are no
  // records.
  struct Bad {
    const char* what;
    void (*spoil)(DataFile&);
  } bad[] = {
      {"width 6", [](DataFile& d) { d.width = 6; }},
      {"no variables", [](DataFile& d) { d.variables.clear(); }},
      {"301 variables", [](DataFile& d) { d.variables.resize(301, d.variables[0]); }},
      {"name of 9", [](DataFile& d) { d.variables[0].name = "TOOLONGXX"; }},
      {"long label of 41", [](DataFile& d) { d.variables[0].longLabel = std::string(41, 'z'); }},
      {"code twice", [](DataFile& d) { d.variables[0].textValues = {{Value::ofFloat(1), "A"}, {Value::ofFloat(1), "B"}}; }},
      {"text twice", [](DataFile& d) { d.variables[0].textValues = {{Value::ofFloat(1), "A"}, {Value::ofFloat(2), "A  "}}; }},
      {"borrowed from itself", [](DataFile& d) { d.variables[0].sharedTable = 1; }},
      {"missing code width", [](DataFile& d) { d.variables[0].missing = Value::ofDouble(1, 8); }},
      {"case names 21", [](DataFile& d) { d.caseNameLength = 21; }},
      {"records short", [](DataFile& d) { d.cases = 1; }},
  };
  TempDir dir;
  for (const auto& b : bad) {
    DataFile d;
    d.variables.resize(1);
    b.spoil(d);
    EXPECT_TRUE(write(d, out)) << b.what;
    EXPECT_TRUE(writeFile(d, "bad.zor")) << b.what;
    // A refused file must not leave even an empty one behind, so the check has to come before
    // anything lasting is created.
    EXPECT_FALSE(std::filesystem::exists("bad.zor")) << b.what;
  }
  // The labels above are over the limit and would make this write fail too.
  var.textValues.clear();
  f.addCase("ignored");
  ASSERT_FALSE(writeFile(f, "good.zor"));
  DataFile back;
  ASSERT_FALSE(readFile("good.zor", back));
  EXPECT_EQ(back.cases, 1);
  // A new case starts with each variable's missing code, so the value that was never set reads
  // back as missing.
  EXPECT_TRUE(isMissing(back.value(1, 1), Value::ofDouble(-9999, 4)));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++entries;
  // Only good.zor may be there: neither a refused file nor a temporary one is left over.
  EXPECT_EQ(entries, 1);
}

TEST(Zorfil, ValuesAreBitPatterns) {
  // The bits are taken as a signed integer of the value's width. From -1 to -999 they are a
  // special code; -3 gives 3, while -6 and -999 count as 1. At -1000 there is neither a code nor a
  // datum. The float -100.0 is also negative as an integer, but lies far below that range and
  // stays an ordinary number. At width 8 all 64 bits count, so FFFFFFFD in the low half alone is
  // no code.
  struct Case {
    std::uint64_t bits;
    int width, code;
    bool invalid;
  } cases[] = {
      {0xFFFFFFFDull, 4, 3, false},                // -3
      {0xFFFFFFFAull, 4, 1, false},                // -6 counts as 1
      {0xFFFFFC19ull, 4, 1, false},                // -999
      {0xFFFFFC18ull, 4, 0, true},                 // -1000: no code, no datum
      {0xFFFFFFFFull, 4, 1, false},                // the missing-result marker
      {0x7F800000ull, 4, 0, true},                 // infinity
      {0xC2C80000ull, 4, 0, false},                // -100.0
      {0xFFFFFFFFFFFFFFFBull, 8, 5, false},        // -5
      {0xFFFFFFFFFFFFFC18ull, 8, 0, true},         // -1000
      {0x00000000FFFFFFFDull, 8, 0, false},        // low word alone is a small number
      {0xFFFFFFFFFFFFFFFFull, 8, 1, false},
  };
  for (const auto& c : cases) {
    Value v = Value::ofBits(c.bits, c.width);
    EXPECT_EQ(v.specialCode(), c.code) << std::hex << c.bits;
    EXPECT_EQ(v.isInvalid(), c.invalid) << std::hex << c.bits;
  }
  EXPECT_EQ(Value::special(3, 4).bits(), 0xFFFFFFFDull);
  EXPECT_EQ(Value::special(3, 8).bits(), 0xFFFFFFFFFFFFFFFDull);
  EXPECT_EQ(Value::missingResult(8).bits(), ~0ull);
  // Missing values are matched by their bits: a negative zero has its sign bit set and so differs
  // from zero. The same number at two widths does not match either.
  EXPECT_FALSE(isMissing(Value::ofDouble(-0.0, 4), Value::ofDouble(0.0, 4)));
  EXPECT_TRUE(isMissing(Value::ofDouble(0.0, 8), Value::ofDouble(0.0, 8)));
  EXPECT_FALSE(isMissing(Value::ofDouble(1.0, 4), Value::ofDouble(1.0, 8)));
  // An 8-byte special code narrows to its 4-byte code.
  Variable var;
  ASSERT_FALSE(addTextValue(var, Value::special(4, 8), "FOUR"));
  EXPECT_EQ(var.textValues[0].code.bits(), 0xFFFFFFFCull);
}

TEST(Zorfil, LabelsLongerThanFortyAreShownCutAndWrittenBackWhole) {
  ZorFixture fx;
  // The label is 147 characters long, and the shown part of 40 ends inside the run of b.
  const std::string labelA = std::string(20, 'a') + std::string(127, 'b');
  fx.vars = {{.name = "V", .longLabel = std::string(60, 'L'),
              .texts = {{1, "ONE", std::string(255, 'v')}, {2, "TWO", std::string(120, 'w')}}},
             {.name = "W", .longLabel = labelA}};
  const std::string original = fx.build();
  DataFile f;
  Error e = read(bytesOf(original), f);
  ASSERT_FALSE(e) << e.text;
  // Only the first 40 characters are offered for display and editing; the full text is kept beside
  // them for the writer.
  EXPECT_EQ(f.variables[0].longLabel, std::string(40, 'L'));
  EXPECT_EQ(f.variables[0].textValues[0].label.value_or(""), std::string(40, 'v'));
  // Untouched labels go back whole; an edited one is written as edited.
  std::vector<std::uint8_t> out;
  ASSERT_FALSE(write(f, out));
  EXPECT_EQ(stringOf(out), original);
  // Only the shown label is changed and the whole one is left standing, so the writer has to
  // notice by itself that the two no longer agree.
  f.variables[0].textValues[1].label = "edited";
  f.variables[1].longLabel = std::string(39, 'a');
  ASSERT_FALSE(write(f, out));
  DataFile back;
  ASSERT_FALSE(read(out, back));
  EXPECT_EQ(back.variables[0].textValues[0].wholeLabel, std::string(255, 'v'));
  EXPECT_EQ(back.variables[0].textValues[1].label.value_or(""), "edited");
  // The whole text is filled only for labels over 40 characters, so the short edited label reads
  // back with none.
  EXPECT_EQ(back.variables[0].textValues[1].wholeLabel, "");
  EXPECT_EQ(back.variables[1].longLabel, std::string(39, 'a'));
  EXPECT_EQ(back.variables[0].wholeLongLabel, std::string(60, 'L'));
}

TEST(Zorfil, KindsAndTheOpenCheck) {
  ZorFixture fx = sampleSurvey(4);
  std::vector<std::uint8_t> b = bytesOf(fx.build());
  EXPECT_FALSE(checkKind(b, Kind::RAWDAT));
  EXPECT_EQ(checkKind(b, Kind::MATRIX).text, " This is not a ZOR data file.");
  // Four bytes of magic and four of kind are the least that can be judged, so 7 bytes are refused.
  EXPECT_EQ(checkKind(std::vector<std::uint8_t>(b.begin(), b.begin() + 7), Kind::RAWDAT).fault, Fault::NotZor);

  std::string trn = "ZOR ";
  // The bytes are the kind -9873, low byte first. For this kind read takes the body as it comes,
  // but write refuses to produce such a file.
  trn += std::string("\x6F\xD9\xFF\xFF", 4) + "body of no interest";
  DataFile f;
  ASSERT_FALSE(read(bytesOf(trn), f));
  EXPECT_EQ(f.kind, Kind::TRNREC);
  EXPECT_TRUE(write(f, b));
}

// One fault a case: the file is refused with its text, and nothing is read past the buffer.
TEST(Zorfil, DamagedFilesAreRefused) {
  // The text is a part of the message to look for; an empty one asks only for a fault. Some values
  // are right in their low half, such as 0x10004 for 4 variables, and catch a reader that looks at
  // 16 bits only. Lengths near the top of the range would overflow a careless 32-bit sum. A
  // negative count names the variable whose table is borrowed: -1 in the first is itself, and -3
  // leads to one that borrows too. The true count[2] is 3, so 2 leaves bytes over and 4 needs too
  // many.
  struct Case {
    const char* field;
    std::int64_t value;
    const char* text;
  } cases[] = {
      {"magic", 0x524F5A, " This is not a ZOR data file."},
      {"kind", -9877, " This is not a ZOR data file."},
      {"kind", 0, " This is not a ZOR data file."},
      {"cases", -1, "case count below 0"},
      {"variables", 0, "number of variables"},
      {"variables", 301, "number of variables"},
      {"variables", 0x10004, "number of variables"},
      {"width", 0, "value width"},
      {"width", 1, "value width"},
      {"width", 6, "value width"},
      {"sections", 6, "section count"},
      {"sections", 0x10008, "section count"},
      {"sections", 7, ""},                            // a table of 8 read as 7
      {"secsiz[2]", 33, "section 2 is 33 bytes"},
      {"secsiz[7]", 24, "section 7 is 24 bytes"},
      {"L0", -5, "area length"},
      {"L0", 100000, "long-label area too long"},
      {"L1", 0x7FFFFFFF, "text-value area too long"},
      {"L2", 0, "section count does not follow"},
      {"L2", 1 << 30, "value-label area too long"},
      {"namelen", 21, "case-name length"},
      {"namelen", -1, "case-name length"},
      {"count[1]", 2201, "more than 2,200"},
      {"count[1]", -1, "borrows"},                    // itself
      {"count[1]", -3, "borrows"},                    // a borrower: a chain
      {"count[3]", -4, "borrows"},                    // no table there
      {"count[3]", -400, "borrows"},
      {"count[3]", -32768, "borrows"},
      {"count[2]", 2, "do not fill"},
      {"count[2]", 4, "run past"},
      {"offset[2]", 14, "out of place"},
      {"vlofs[0]", 1, "out of order"},
      {"vlofs[2]", 30, "out of order"},
      {"vlofs[4]", 1000, "out of order"},
      {"vlofs[2]", 1 << 20, "out of order"},          // beyond the area before the last entry
      {"longlabel[1].var", 0, "long variable label for variable 0"},
      {"longlabel[1].var", 5, "long variable label for variable 5"},
      {"longlabel[1].var", 4, "two long labels"},
      {"longlabel[4].len", 200, "runs past"},
      {"vallbl[2][1].len", 200, "runs past the block"},
      {"txtent[2][2].label", 3, "points at no long value label"},
      {"txtent[2][1].label", 0xFFFE, "points at no long value label"},
      {"txtent[2][1].code", 0x3F800000, "code stands twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + std::to_string(c.value));
    ZorFixture fx = sampleSurvey(8);
    std::string b = fx.build();
    fx.corrupt(b, c.field, c.value);
    DataFile f;
    // A failed read must leave the caller's DataFile as it was, so the mark set here has to
    // survive.
    f.headerText = "untouched";
    Error e = read(bytesOf(b), f);
    EXPECT_NE(e.fault, Fault::None);
    EXPECT_NE(e.text.find(c.text), std::string::npos) << e.text;
    EXPECT_EQ(f.headerText, "untouched");
  }
  ZorFixture fx = sampleSurvey(8);
  std::string b = fx.build();
  std::string text = b;
  // The text follows the four-byte code of its entry. Replacing eight bytes with eight keeps all
  // offsets valid, so the repeated text is the only fault.
  text.replace(fx.offsetOf("txtent[2][1].code") + 4, 8, "MALE    ");
  DataFile f;
  EXPECT_NE(read(bytesOf(text), f).text.find("text stands twice"), std::string::npos);
  b.pop_back();
  EXPECT_EQ(read(bytesOf(b), f).text, "the file is shorter than its records");
}

TEST(Zorfil, EveryShortenedOrSpoiltFileIsHandled) {
  for (int width : {4, 8}) {
    std::string good = sampleSurvey(width).build();
    // Stops one short of the full size, so each of these files lacks at least its last byte and
    // must be refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
      DataFile f;
      EXPECT_TRUE(read(bytesOf(good.substr(0, n)), f)) << n;
    }
    // Every byte before the data start set to FF in turn: refused or read, never a crash,
    // and whatever is read writes out again.
    std::size_t dataStart = good.size() - 3 * (6 + 4 * static_cast<std::size_t>(width));
    // The loop ends where the records begin, three of 22 bytes at width 4 or of 38 at width 8, so
    // it covers the whole of the header and the areas.
    for (std::size_t i = 0; i < dataStart; ++i) {
      std::string b = good;
      b[i] = '\xFF';
      DataFile f;
      if (!read(bytesOf(b), f)) {
        std::vector<std::uint8_t> out;
        write(f, out);
      }
    }
  }
}

TEST(Zorfil, HeaderAloneIsCheckedAsTheWholeFile) {
  TempDir dir;
  for (int width : {4, 8}) {
    ZorFixture fx = sampleSurvey(width);
    std::string bytes = fx.build();
    TempDir::write("s.zor", bytes);
    DataFile whole, head;
    ASSERT_FALSE(readFile("s.zor", whole));
    Error e = readFileHeader("s.zor", head);
    ASSERT_FALSE(e) << e.text;
    EXPECT_TRUE(head.records.empty());
    EXPECT_EQ(head.cases, 3);
    // The header read leaves the records out. Lending it those of the whole file lets write
    // compare everything else the two reads found.
    head.records = whole.records;
    std::vector<std::uint8_t> a, b;
    ASSERT_FALSE(write(whole, a));
    ASSERT_FALSE(write(head, b));
    EXPECT_EQ(a, b);

    // The size is checked against the case count even though the records themselves are not
    // loaded.
    TempDir::write("s.zor", bytes.substr(0, bytes.size() - 1));
    EXPECT_EQ(readFileHeader("s.zor", head).text, "the file is shorter than its records");
    std::string spoilt = bytes;
    // The length claims far more than the file holds, and has to be refused as damage.
    fx.corrupt(spoilt, "L1", 0x7FFFFFF0);
    TempDir::write("s.zor", spoilt);
    EXPECT_EQ(readFileHeader("s.zor", head).fault, Fault::Damaged);
    TempDir::write("s.zor", "ZOR");
    EXPECT_EQ(readFileHeader("s.zor", head).text, " This is not a ZOR data file.");
  }
  DataFile f;
  Error e = readFileHeader("missing.zor", f);
  EXPECT_EQ(e.fault, Fault::Io);
  // Error 2 is the DOS code for a file that was not found.
  EXPECT_EQ(e.dosError, 2);
  EXPECT_EQ(e.text, " Cannot find file.");
  // Names are found whatever their case, as on DOS.
  TempDir::write("Mixed.ZOR", sampleSurvey(4).build());
  EXPECT_FALSE(readFile("MIXED.zor", f));
  EXPECT_FALSE(readFileHeader("mixed.zor", f));
}

TEST(Zorfil, FilesBuiltThroughTheInterfaceMatchTheFixture) {
  DataFile f;
  f.width = 8;
  f.caseNameLength = 4;
  f.headerText = "Made here";
  f.variables.resize(2);
  // The missing code has to have the same width as the file's values, here 8 bytes.
  for (auto& var : f.variables) var.missing = Value::ofDouble(-9999, 8);
  f.variables[0].name = "      X1";
  f.variables[0].longLabel = "first";
  f.variables[1].name = "      X2";
  f.variables[1].columnWidth = 4;
  f.variables[1].decimals = 1;
  ASSERT_FALSE(addTextValue(f.variables[1], Value::ofFloat(7), "SEVEN", "seven of them"));
  // Given as an eight-byte value, but a text value's code is always stored in four bytes, so it
  // must come out like the float 7 before it.
  ASSERT_FALSE(addTextValue(f.variables[1], Value::ofDouble(3, 8), "THREE"));
  f.addCase("ab");
  f.addCase();
  f.setValue(1, 1, Value::ofDouble(2.5, 8));
  f.setValue(2, 2, Value::special(2, 8));
  // Case names are 4 bytes in this file, so only "cdef" is kept.
  f.setCaseName(2, "cdefg");

  ZorFixture fx;
  fx.width = 8;
  fx.caseNameLength = 4;
  fx.header = "Made here";
  fx.vars = {{.name = "X1", .longLabel = "first"},
             {.name = "X2", .columnWidth = 4, .decimals = 1, .texts = {{7, "SEVEN", "seven of them"}, {3, "THREE"}}}};
  // The fixture fills a name with blanks on the right, so the leading blanks of a right-aligned
  // name must be given in full.
  fx.vars[0].name = "      X1";
  fx.vars[1].name = "      X2";
  // The cells that were never set in the first file appear here as -9999, the missing code that
  // addCase put there.
  fx.cases = {{"ab", {2.5, -9999.0}}, {"cdef", {-9999.0, FixValue::Special(2)}}};
  std::vector<std::uint8_t> out;
  ASSERT_FALSE(write(f, out));
  EXPECT_EQ(stringOf(out), fx.build());
}

TEST(Zorfil, MatrixAndSelectionFields) {
  auto golden = [](std::string_view name) {
    for (auto& c : goldenCases())
      if (c.name == name) return c.fixture.build();
    // An unknown name gives an empty file, which read refuses, so a renamed case fails the test at
    // once.
    return std::string();
  };
  DataFile m, s;
  ASSERT_FALSE(read(bytesOf(golden("matrix")), m));
  EXPECT_EQ(m.kind, Kind::MATRIX);
  EXPECT_EQ(m.cases, 41);
  // The field is four bytes wide at byte 16, so its upper half begins at byte 18.
  EXPECT_EQ(m.reserved >> 16, 1);                 // standard matrix mode at byte 18
  ASSERT_EQ(m.variables.size(), 2u);
  EXPECT_EQ(m.variables[1].sourceNumber, 7);
  EXPECT_EQ(m.variables[1].mean.toDouble(), -1.25);
  ASSERT_EQ(m.records.size(), 12u);
  // The third value was given as special code 1, whose bits are the same as the missing-result
  // marker: all ones.
  EXPECT_EQ(Value::ofBytes(m.records.data() + 8, 4), Value::missingResult(4));

  ASSERT_FALSE(read(bytesOf(golden("selection conditions")), s));
  EXPECT_EQ(s.kind, Kind::SELCND);
  EXPECT_EQ(s.variableCount, 4);
  EXPECT_EQ(s.width, 8);
  EXPECT_EQ(s.cases, 3);
  EXPECT_EQ(s.records.size(), 162u);
  // The fifth byte of the record that the fixture was given, which shows that the record is
  // carried over unchanged from its start.
  EXPECT_EQ(s.records[4], 0xEA);
}
