// The probability calculator: results of every option against R, the window driven by key
// scripts (fields refused by their limits, Esc, the result line) and the report line.
#include "basicstats/probcal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/filmem.h"
#include "tests/basicstats/report_file.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor::basic {
namespace {

struct ResultCase {
  int option;
  double values[4];
  double want;  // R: pf, pt, pchisq, atanh, cor.test (lower.tail = FALSE)
  double rel;   // the 4-byte distributions' own precision, growing with df
};

// Relative tolerance as the distributions allow it, or 2e-7 absolute.
TEST(ProbCalc, ResultsAgreeWithR) {
  const ResultCase cases[] = {
      {1, {2.5, 3, 10}, 0.1190395627, 2e-5},            // pf(2.5, 3, 10)
      {1, {0.0, 3, 10}, 1.0, 2e-5},                     // F = 0
      {2, {2.1, 15}, 0.02652762808, 2e-5},              // pt(-2.1, 15)
      {2, {2.0, 50000}, 0.02275283152, 2e-6},           // SciPy t.sf(2, 50000): no cap
      {3, {1.96}, 0.02513659248, 5e-4},                 // pt(-1.96, 1000)
      {4, {7.8, 3}, 0.05033109786, 2e-5},               // pchisq(7.8, 3)
      {5, {0.45, 20}, 0.04649620273, 2e-5},             // 2 pt(-t, 18)
      {5, {0.0, 20}, 1.0, 2e-5},                        // r = 0
      {5, {-0.45, 20}, 0.04649620273, 2e-5},            // the sign does not matter
      {6, {0.5}, 0.5493061443, 2e-7},                   // atanh(0.5)
      {7, {0.5, 50, 0.2, 60}, 0.07888378727, 5e-4},     // Fisher z difference
      {8, {0.4, 100, 0.3, 120}, 0.1218440688, 2e-5},    // pooled proportions, df 217
      {8, {0.3, 100, 0.3, 120}, 1.0, 2e-5},             // p1 = p2
      {9, {10.5, 2.0, 25, 10.0}, 0.2325569806, 2e-5},   // 2 pt(-t, 24)
  };
  for (const auto& c : cases) {
    const double got = PRBRES(c.option, c.values);
    EXPECT_NEAR(got, c.want, std::max(c.rel * c.want, 2e-7)) << "option " << c.option;
  }
}

class Calculator : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    prbEntry() = {};
    ZOR().outputDest = 1;
  }
  void keys(std::string_view script) { zor::testing::pushScript(console, script); }
  // Row r of the screen at the last key wait.
  std::string last(int r) const { return console->shots.back().row(r); }
  std::string shotRow(std::size_t k, int r) const { return console->shots.at(k).row(r); }
};

// 25 lines: the window from row 13; option 6 has 2 rows inside: title, separator, field, result.
TEST_F(Calculator, FisherZWindow) {
  keys("0.5<Enter> ");
  PRBCAL(6);
  EXPECT_TRUE(console->keys.empty());
  std::string window;
  for (int r = 13; r <= 18; ++r) window += zor::testing::cells(last(r), 20, 26) + "\n";
  EXPECT_EQ(window,
            "┌────────────────────────┐\n"
            "│  r → z transformation  │\n"
            "├────────────────────────┤\n"
            "│    r   = .5            │\n"
            "│    z  = .549306        │\n"
            "└───────────────── <esc> ┘\n");
  // The background comes back.
  EXPECT_EQ(rowText(console, 14), "");
}

// Limits refuse a value with the message on the result row and edit the field again.
TEST_F(Calculator, OutOfRangeValuesAreEditedAgain) {
  struct Case {
    int option;
    std::string script;
    int resultRow;
    std::string message;
  } cases[] = {
      {1, "-1<Enter>", 19, " too small "},
      {2, "1<Enter>0<Enter>", 19, " TOO  SMALL "},
      {5, "0.2<Enter>3<Enter>", 19, " TOO  SMALL "},
      {5, "0.999<Enter>", 19, " too large "},
      {8, "1<Enter>", 21, " too large "},
      {4, "0<Enter>", 18, " too small "},
      {9, "x<Enter>", 21, " Correct it "},
      // A number with an exponent is read whole, then checked; a cut one is refused.
      {4, "5.764049e+19<Enter>", 18, " too large "},
      {4, "3.5e<Enter>", 18, " Correct it "},
      {1, "2.5 3<Enter>", 19, " Correct it "},
  };
  for (const auto& c : cases) {
    console->shots.clear();
    keys(c.script + "<Esc>");
    PRBCAL(c.option);
    EXPECT_TRUE(console->keys.empty()) << c.script;
    EXPECT_EQ(zor::testing::cells(last(c.resultRow), 30, static_cast<int>(c.message.size())),
              c.message)
        << c.option << " " << c.script;
  }
}

TEST_F(Calculator, EscLeavesWithoutReportLine) {
  zor::testing::TempDir dir;
  test::openReportFile("calc.d");
  keys("2.5<Enter><Esc>");
  PRBCAL(1);
  ENDFIL(6);
  ZOR().outputDest = 1;
  EXPECT_TRUE(console->keys.empty());
  EXPECT_EQ(zor::testing::TempDir::read("calc.d"), "");
  EXPECT_EQ(rowText(console, 14), "");
}

// The report line: entries and result, runs of blanks cut to one, the sidedness after it.
TEST_F(Calculator, ReportLines) {
  struct Case {
    int option;
    std::string script, line;
  } cases[] = {
      {1, "2.5<Enter>3<Enter>10<Enter> ", "F =2.500; df1 =3; df2 =10; p = .119040\r\n"},
      {2, "2.1<Enter>15<Enter> ", "t =2.100; df =15; p = .026528 (1-sided test)\r\n"},
      {4, "1.5e1<Enter>3<Enter> ", "Chi\xFD=15.000; df =3; p = .001817\r\n"},
      {9, "10.5<Enter>2<Enter>25<Enter>10<Enter> ",
       "sample mean =10.500; SD =2.000; N =25; pop.mean =10.000; p = .232556 2-sided\r\n"},
  };
  for (const auto& c : cases) {
    zor::testing::TempDir dir;
    test::openReportFile("calc.d");
    keys(c.script);
    PRBCAL(c.option);
    ENDFIL(6);
    ZOR().outputDest = 1;
    EXPECT_TRUE(console->keys.empty());
    EXPECT_EQ(zor::testing::TempDir::read("calc.d"), c.line);
  }
}

// Option 9's labels of 12 characters from column 22.
TEST_F(Calculator, SingleMeanWindow) {
  keys("10.5<Enter>2<Enter>25<Enter>10<Enter> ");
  PRBCAL(9);
  std::string window;
  for (int r = 16; r <= 22; ++r) window += zor::testing::cells(last(r), 20, 26) + "\n";
  EXPECT_EQ(window,
            "│ sample mean = 10.5     │\n"
            "│ SD          = 2        │\n"
            "│ N           = 25       │\n"
            "│ pop.mean    = 10       │\n"
            "│                        │\n"
            "│ p  = .232556           │\n"
            "└─(2-sided test)── <esc> ┘\n");
}

// A field starts from the last value accepted in a field of its kind.
TEST_F(Calculator, FieldsStartFromTheLastValueOfTheirKind) {
  keys("0.25<Enter>30<Enter> ");
  PRBCAL(5);
  keys("<Enter><Enter> ");
  PRBCAL(2);
  EXPECT_EQ(zor::testing::cells(console->shots.back().row(16), 25, 14), "t   = .25     ");
  EXPECT_EQ(zor::testing::cells(console->shots.back().row(17), 25, 14), "df  = 30      ");
}

}  // namespace
}  // namespace zor::basic
