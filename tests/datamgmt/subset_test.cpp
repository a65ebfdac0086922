// Subset, standardize, missing-data replacement and the width change, checked against R
// (weighted mean and sd = sqrt(M2 n / (W (n - 1)))) and on the work file's bytes.
#include <gtest/gtest.h>

#include <cmath>

#include "datamgmt/subset.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/dmsort_support.h"

namespace zor::testing {
namespace {

constexpr double kMd = -9999.0;

// Cases a to e carry ordinary numbers, and the expected values in the tests below are computed
// from them. SAME is 4.0 in all seven cases and T is 1.0 wherever it is not missing, so both have
// deviation zero. A change to any number here moves the means, deviations and counts that later
// tests expect.
ZorFixture numbers(int width) {
  ZorFixture f;
  f.width = width;
  f.caseNameLength = 1;
  f.vars = {{.name = "X"}, {.name = "W"}, {.name = "SAME"}, {.name = "T", .texts = {{1, "ONE"}}}};
  const double x[] = {2.5, 4, 7.25, 10, 1}, w[] = {1, 2, 0.5, 3, 1.5};
  for (int i = 0; i < 5; ++i) f.cases.push_back({std::string(1, static_cast<char>('a' + i)), {x[i], w[i], 4.0, 1.0}});
  // The last two cases keep the two kinds of non-number apart: m has the missing code in X, s has
  // a special code there. Both still have a weight of 1.0, which must not enter the weighted mean
  // of X.
  f.cases.push_back({"m", {kMd, 1.0, 4.0, kMd}});
  f.cases.push_back({"s", {FixValue::Special(3), 1.0, 4.0, kMd}});
  return f;
}

TEST(Standardize, AgreesWithR) {
  struct Case {
    int weight;
    double mean, sd;
    std::vector<double> z;
  };
  // Worked by hand for X: unweighted, 24.75 / 5 = 4.95. Weighted by variable 2, the products sum
  // to 45.625 and the weights to 8, giving 5.703125. If the weights of m and s were counted too,
  // the divisor would be 10.
  const Case cases[] = {
      {0, 4.9500000000000002, 3.6503424496887957,
       {-0.67116990632176743, -0.2602495555125221, 0.6300778712408428, 1.3834318477244594, -1.0820902571310129}},
      {2, 5.703125, 4.0663668495929812,
       {-0.78771176297598766, -0.41883210811893978, 0.38040714407133064, 1.0566865113092516, -1.1565914178330354}},
  };
  for (const auto& c : cases) {
    // StandardizeData overwrites the values in the model, so each weighting needs a freshly built
    // one.
    auto fixture = numbers(8);
    auto f = modelOf(fixture);
    std::vector<datmgmt::Moments> m;
    // An empty case list takes every case. The variable flags stop at the third variable, and W is
    // left unflagged although it can still serve as the weight. The result counts the chosen
    // variables with zero deviation.
    int zero = datmgmt::StandardizeData(f, 2, {}, {true, false, true}, c.weight, &m);
    EXPECT_EQ(zero, 1);  // SAME
    EXPECT_NEAR(m[0].mean, c.mean, 1e-15);
    EXPECT_NEAR(m[0].deviation(), c.sd, 1e-14);
    // The first score, for example, is (2.5 - 4.95) / 3.6503 = -0.6712.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(f.value(i + 1, 1).toDouble(), c.z[static_cast<std::size_t>(i)], 1e-14) << i;
    EXPECT_EQ(f.value(6, 1).toDouble(), kMd);   // missing stays missing
    EXPECT_EQ(f.value(7, 1).specialCode(), 3);  // and so does a special code
    EXPECT_EQ(f.value(1, 2).toDouble(), 1.0);   // not chosen
    // A constant variable cannot be divided by its deviation, so its values become 0 instead of
    // 4.0.
    EXPECT_EQ(f.value(1, 3).toDouble(), 0.0);   // deviation 0
  }
  // The smallest exact check: mean 2, squared deviations summing to 2, divided by n - 1 = 2, so
  // the deviation is exactly 1 and no tolerance is needed.
  ZorFixture three;
  three.vars = {{.name = "V"}};
  three.cases = {{"", {1.0}}, {"", {2.0}}, {"", {3.0}}};
  auto t = modelOf(three);
  std::vector<datmgmt::Moments> m;
  datmgmt::StandardizeData(t, 2, {}, {true}, 0, &m);
  EXPECT_EQ(m[0].deviation(), 1.0);
  EXPECT_EQ(column(t, 1), (std::vector<double>{-1, 0, 1}));
}

TEST(ReplaceMd, MeansInPlaceOfMissingOnly) {
  auto fixture = numbers(4);
  auto f = modelOf(fixture);
  auto before = f;
  // The seventh case flag leaves out s and the second variable flag leaves out W, so the only
  // missing data open to replacement are X and T of case m.
  EXPECT_EQ(datmgmt::StandardizeData(f, 1, {true, true, true, true, true, true, false}, {true, false, true, true}, 0), 2);
  // The mean is stored in a 4-byte file, so it comes back as the float nearest 4.95, not as the
  // double.
  EXPECT_EQ(f.value(6, 1).toDouble(), static_cast<double>(4.95f));
  EXPECT_EQ(f.value(7, 1), before.value(7, 1));  // a special code is no missing datum
  EXPECT_EQ(f.value(6, 4).toDouble(), 1.0);
  EXPECT_EQ(f.value(7, 4).toDouble(), kMd);       // case not chosen
  EXPECT_EQ(f.records.size(), before.records.size());
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(f.value(c, 1), before.value(c, 1));
}

TEST(Representation, WidthChanges) {
  auto fixture = numbers(4);
  // The values of each case have to be cut along with the variables, so that every case still has
  // one value per variable.
  fixture.vars.resize(2);
  for (auto& c : fixture.cases) c.values.resize(2);
  // 0.1 has no exact binary form, so its float and double differ; that difference is what tells
  // the two widening modes apart.
  fixture.cases[0].values[0] = 0.1;
  auto four = modelOf(fixture);
  auto quick = datmgmt::WithWidth(four, 8, false);
  auto full = datmgmt::WithWidth(four, 8, true);
  // Without the last flag the float is merely widened and keeps its rounding error. With it, the
  // value becomes the double nearest to the short decimal, 0.1.
  EXPECT_EQ(quick.value(1, 1).toDouble(), static_cast<double>(0.1f));
  EXPECT_EQ(full.value(1, 1).toDouble(), 0.1);
  EXPECT_EQ(full.value(6, 1), full.variables[0].missing);
  EXPECT_EQ(full.variables[0].missing.toDouble(), kMd);
  EXPECT_EQ(full.value(7, 1).specialCode(), 3);
  // A special code is kept as a negative integer pattern, so widening must extend the sign over
  // all 64 bits; code 3 is -3 in either width.
  EXPECT_EQ(full.value(7, 1).bits(), static_cast<std::uint64_t>(-3));
  auto back = datmgmt::WithWidth(full, 4, false);
  EXPECT_EQ(back.records, four.records);
  // Two variables, each four bytes shorter.
  EXPECT_EQ(back.recordLength(), full.recordLength() - 2 * 4);
  // a number too large for 4 bytes becomes missing
  full.setValue(2, 1, zorfil::Value::ofDouble(1e300, 8));
  // The largest float is about 3.4e38, so 1e300 cannot be held.
  EXPECT_EQ(datmgmt::WithWidth(full, 4, false).value(2, 1).toDouble(), kMd);
}

TEST(Subset, CasesAndVariables) {
  auto fixture = numbers(8);
  auto f = modelOf(fixture);
  // The flags drop cases b and s and keep W and T. T moves from variable 4 to variable 2, and its
  // text table has to move with it.
  auto out = datmgmt::SubsetData(f, {true, false, true, true, true, true, false}, {false, true, false, true});
  ASSERT_EQ(out.variables.size(), 2u);
  EXPECT_EQ(out.variables[1].name, f.variables[3].name);
  EXPECT_EQ(names(out), (std::vector<std::string>{"a", "c", "d", "e", "m"}));
  EXPECT_EQ(column(out, 1), (std::vector<double>{1, 0.5, 3, 1.5, 1}));
  EXPECT_EQ(datmgmt::textTableOf(out, 2).size(), 1u);
}

// Loads the seven cases as an 8-byte file through the data manager, so that the dialogs can be
// driven by queued keys and judged by the bytes they leave in the work file.
class WholeFile : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    fixture = numbers(8);
    TempDir::write("n.zor", fixture.build());
    ASSERT_TRUE(load("n.zor"));
  }
  std::string work() const { return TempDir::read(datmgmt::DM().workName); }
  ZorFixture fixture;
};

TEST_F(WholeFile, ExtendedToStandardShrinksTheWorkFile) {
  type("y");
  EXPECT_EQ(datmgmt::ChangeRepresentation(), 1);
  EXPECT_TRUE(shown(" Change representation to standard?"));
  std::string bytes = work();
  // The header holds little-endian 4-byte numbers: cases at offset 8, variables at 12 and value
  // width at 16. The other tests read the same places.
  EXPECT_EQ(leBytes(bytes, 16, 4), 4u);
  EXPECT_EQ(valueAt(bytes, 3, 1), 7.25);
  EXPECT_EQ(valueAt(bytes, 6, 4), kMd);
  EXPECT_EQ(TempDir::read("n.zor"), fixture.build());
}

TEST_F(WholeFile, SubsetByVariableList) {
  type("v");
  type("3 1\r");
  type("\ry");
  EXPECT_EQ(datmgmt::SubsetFile(), 1);
  EXPECT_TRUE(shown(" Subset "));
  std::string bytes = work();
  EXPECT_EQ(leBytes(bytes, 12, 4), 2u);
  // Case b has 4.0 in both SAME and X.
  EXPECT_EQ(valueAt(bytes, 2, 1), 4.0);
  EXPECT_EQ(valueAt(bytes, 2, 2), 4.0);
}

TEST_F(WholeFile, StandardizeNotesAndWarning) {
  type("\ry");   // every variable, O.K.?
  type("    ");  // warning, box, notes 56 and 58
  EXPECT_EQ(datmgmt::StandardizeFile(2), 1);
  // The two are SAME and T. T also has a text table, and standardizing moves its codes away from
  // the texts assigned to them.
  EXPECT_TRUE(shown("│ Warning:   2 variable(s) with zero     │"));
  EXPECT_TRUE(shown(" Specified variables standardized."));
  EXPECT_TRUE(shown(" Alphanumeric assignment may be changed."));
  EXPECT_NEAR(valueAt(work(), 1, 1), -0.67116990632176743, 1e-14);
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST(Verify, FormatsFitTheValues) {
  ZorFixture f;
  f.vars = {{.name = "A", .columnWidth = 3, .decimals = 3}, {.name = "B"}, {.name = "NONE", .columnWidth = 5, .decimals = 1}};
  f.cases = {{"", {0.1, -1250.0, -9999.0}}, {"", {12.25, 3.0, -9999.0}}, {"", {-9999.0, FixValue::Special(2), -9999.0}}};
  auto file = modelOf(f);
  // Missing codes do not count towards the format: -9999 with two decimals would need eight
  // columns, yet A gets five. The sign does count, so -1250 takes five. A variable with nothing
  // but missing data keeps its format.
  datmgmt::OptimizeFormats(file);
  const std::pair<int, int> want[] = {{5, 2}, {5, 0}, {5, 1}};  // 12.25; -1250; untouched
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(file.variables[static_cast<std::size_t>(j)].columnWidth, want[j].first) << j;
    EXPECT_EQ(file.variables[static_cast<std::size_t>(j)].decimals, want[j].second) << j;
  }
}

// Adds nothing to the fixture; the separate class gives these tests their own suite name.
class VerifyFeature : public WholeFile {};

TEST_F(VerifyFeature, NamesStandardizedInTheWorkFile) {
  type("nt");
  type("pQ\r");
  type("s7\r");
  type("\r ");  // box
  type(" ");    // note 88
  EXPECT_EQ(datmgmt::VerifyFile(), 1);
  EXPECT_TRUE(shown(" Names standardized."));
  std::string bytes = work();
  // The names start after 24 bytes, a stretch of twice the number at offset 20, and 100 bytes
  // more. Each name takes eight bytes, so four variables fill 32.
  std::size_t names = 24 + 2 * leBytes(bytes, 20, 4) + 20 + 80;
  EXPECT_EQ(bytes.substr(names, 32), "      Q7      Q8      Q9     Q10");
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST_F(WholeFile, SelectedCasesWithTheSelectionOffAreAll) {
  type("c\ry");  // selected, O.K.?
  EXPECT_EQ(datmgmt::SubsetFile(), 1);
  EXPECT_EQ(leBytes(work(), 8, 4), 7u);
  // The second run works on the result of the first, so seven cases here also depend on the first
  // having kept them all.
  ZOR().selectionState = 3;  // a selection file named, the selection switched off
  type("c\ry");
  EXPECT_EQ(datmgmt::SubsetFile(), 1);
  EXPECT_EQ(leBytes(work(), 8, 4), 7u);
  EXPECT_FALSE(shown(" This option is not available now."));
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST(VerifyNames, Rules) {
  struct Case {
    const char* name;
    int general, dbase, spss;
  };
  // As the rows show, 0 is no fault, 1 a blank name or a bad first character, 2 a bad character
  // further on and 4 a reserved word, found in lower case as well. The same name can pass one rule
  // set and fail another: @X is accepted only for SPSS.
  const Case cases[] = {
      {"  INCOME", 0, 0, 0}, {"     1ST", 1, 1, 1}, {"    A%B", 0, 2, 2}, {"    with", 0, 0, 4},
      {"    @X", 1, 1, 0},   {"   A.B$", 0, 2, 0}, {"     A_1", 0, 0, 0}, {"        ", 1, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(datmgmt::NameFault(c.name, 'g'), c.general) << c.name;
    EXPECT_EQ(datmgmt::NameFault(c.name, 'b'), c.dbase) << c.name;
    EXPECT_EQ(datmgmt::NameFault(c.name, 's'), c.spss) << c.name;
  }
  zorfil::DataFile f;
  f.variables.resize(3);
  f.variables[0].name = "       A";
  f.variables[1].name = "A       ";
  f.variables[2].name = "       B";
  // Names are compared without regard to where their blanks stand, and the pair gives variable
  // numbers counted from 1.
  EXPECT_EQ(datmgmt::DuplicatedNames(f), (std::vector<std::pair<int, int>>{{1, 2}}));
  datmgmt::StandardizeNames(f, "  VARIABLE", 12);
  // The prefix loses its leading blanks and is cut to five letters; with the number 12 that makes
  // seven characters, set to the right in a field of eight.
  EXPECT_EQ(f.variables[0].name, " VARIA12");
}

class VerifyNameWindows : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    ZorFixture f;
    // One name for each window: AND is a reserved word, 9X starts with a digit, and GOOD occurs
    // twice.
    f.vars = {{.name = "AND"}, {.name = "GOOD"}, {.name = "9X"}, {.name = "GOOD"}};
    f.cases = {{"", {1.0, 2.0, 3.0, 4.0}}};
    TempDir::write("v.zor", f.build());
    ASSERT_TRUE(load("v.zor"));
  }
  std::string namesInWork() const {
    std::string bytes = TempDir::read(datmgmt::DM().workName);
    return bytes.substr(24 + 2 * leBytes(bytes, 20, 4) + 100, 32);
  }
};

TEST_F(VerifyNameWindows, SpssCorrectionsAndDuplicates) {
  // The keys are consumed in the order the windows open: faulty names first, by variable number,
  // then the duplicated pair. An extra or missing window would shift every later answer.
  type("ns");
  type("both\r");   // AND: SPSS reserved word, renamed
  keys({kEsc});     // 9X ignored
  type("sother\r"); // the second GOOD renamed
  type("f");        // the first offered too: its name in place, Esc keeps it
  keys({kEsc, kEnter});
  type("  ");       // box and note 48
  EXPECT_EQ(datmgmt::VerifyFile(), 1);
  EXPECT_TRUE(shown(" WRONG NAME: "));
  EXPECT_TRUE(shown("Variable 1 (SPSS reserved word): "));
  EXPECT_TRUE(shown(" DUPLICATED NAMES: "));
  EXPECT_TRUE(shown(" Names verified."));
  EXPECT_TRUE(shown("│ f - First var:      2 GOOD              │"));
  EXPECT_TRUE(shown("│ s - Second var:     4 OTHER             │"));
  // Typed names are stored in capitals and set to the right of their eight bytes, while GOOD and
  // 9X remain set to the left.
  EXPECT_EQ(namesInWork(), "    BOTHGOOD    9X         OTHER");  // untouched names stay as the file had them
}

TEST_F(VerifyNameWindows, AbortRestoresEveryName) {
  std::string before = TempDir::read(datmgmt::DM().workName);
  type("ns");
  type("both\r");
  // AND has already been renamed when the abort comes, so the unchanged bytes below show that
  // earlier corrections are dropped too, not just the current one.
  keys({0x1E00});  // Alt+A at 9X
  EXPECT_EQ(datmgmt::VerifyFile(), 0);
  EXPECT_EQ(TempDir::read(datmgmt::DM().workName), before);
}

}  // namespace
}  // namespace zor::testing
