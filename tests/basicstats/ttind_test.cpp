// The t-test for independent samples over in-memory sources, against R's t.test (pooled
// variance) and var.test; the grouping, both deletion modes, weights, the counts adjustment and
// its warning line, the title lines, and the table through the result-table browser with F8.
#include "basicstats/ttind.h"

#include <gtest/gtest.h>

#include <cmath>

#include "basicstats/core/marker.h"
#include "tests/basicstats/browser_state.h"
#include "library/filmem.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/report_file.h"
#include "tests/support/tempdir.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;
using Rows = std::vector<std::vector<double>>;

// Grouping variable (codes 1 and 2; 3 is neither; -99 missing), two dependents; cases 3 and 9
// weigh 2.
const Rows kRows = {{1, 10.2, 3.1},  {1, 11.5, kMissing}, {1, 9.8, 2.7},  {1, 12.1, 4.0},  {1, 10.9, 3.3},
                    {2, 13.4, 5.2},  {2, 14.1, 4.8},      {2, 12.8, kMissing}, {2, 15.0, 6.1}, {2, 13.9, 5.5},
                    {2, 14.6, 4.9},  {3, 20, 9},          {kMissing, 30, 9}};
const std::vector<double> kWeights = {1, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1};

// A row of the table as R gives it (t.test(var.equal = TRUE), var.test, sd with divisor n - 1).
struct RRow {
  double t, p, n1, n2, m1, m2, sd1, sd2, F, pF;
};

class Ttind : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    test::browserAtRest();
  }
  // Runs the pass over the rows with the grouping variable first.
  int run(const Rows& rows, const std::vector<double>& weights, bool pairwise, bool ssN1, int width = 8) {
    MemorySource src(width, rows, weights);
    VarList all = src.allVariables();
    split.slot = 0;
    split.mdcode = all.mdcode[0];
    split.code1 = 1;
    split.code2 = 2;
    deps = VarList{};
    for (int v = 1; v < all.size(); ++v) {
      deps.slot.push_back(all.slot[static_cast<std::size_t>(v)]);
      deps.mdcode.push_back(all.mdcode[static_cast<std::size_t>(v)]);
    }
    e = Engine{};
    e.opt.pairwise = pairwise;
    e.opt.ssN1 = ssN1;
    ACCRST(e);
    return TTCMP(e, src, split, deps, t);
  }
  void expectRow(int j, const RRow& r, double rel) {
    SCOPED_TRACE(j);
    // t and its probabilities are 4-byte results; counts, means and SDs 8-byte.
    EXPECT_NEAR(t.at(j, 1), r.t, 2e-6 * std::fabs(r.t));
    EXPECT_NEAR(t.at(j, 2), r.p, 2e-5 * r.p);
    EXPECT_EQ(t.at(j, 3), r.n1);
    EXPECT_EQ(t.at(j, 4), r.n2);
    EXPECT_NEAR(t.at(j, 5), r.m1, rel * r.m1);
    EXPECT_NEAR(t.at(j, 6), r.m2, rel * r.m2);
    EXPECT_NEAR(t.at(j, 7), r.sd1, rel * r.sd1);
    EXPECT_NEAR(t.at(j, 8), r.sd2, rel * r.sd2);
    EXPECT_NEAR(t.at(j, 9), r.F, 2e-6 * r.F);
    EXPECT_NEAR(t.at(j, 10), r.pF, 2e-5);
  }
  // Grouping by variable 1 with codes 1 and 2; variable 2 the one dependent.
  VarList oneDependent(const MemorySource& src) {
    const VarList all = src.allVariables();
    split.slot = 0;
    split.mdcode = all.mdcode[0];
    split.code1 = 1;
    split.code2 = 2;
    VarList dep;
    dep.slot = {1};
    dep.mdcode = {all.mdcode[1]};
    return dep;
  }
  static bool marked(const TtindTable& t, int j) {
    for (int c : {1, 2, 9, 10})
      if (!isMark8(t.at(j, c))) return false;
    return true;
  }

  Engine e;
  TtindSplit split;
  VarList deps;
  TtindTable t;
};

TEST_F(Ttind, BothDeletionModesAgreeWithR) {
  // R 4.2 on the rows replicated by their weights.
  const RRow pairwise[2] = {
      {-6.908009666, 2.560414568e-05, 6, 7, 10.7166666666667, 14.1142857142857, 0.949561302216274,
       0.825486869325352, 1.323200559, 0.7339847296},
      {-6.748543803, 8.378700649e-05, 5, 6, 3.16, 5.43333333333333, 0.536656314599949, 0.571547606649408,
       1.134259259, 0.9287954503}};
  const RRow casewise[2] = {
      {-7.732253264, 2.902255883e-05, 5, 6, 10.56, 14.3333333333333, 0.971081870904817, 0.643946167522306,
       2.274115756, 0.391616543},
      pairwise[1]};
  for (int width : {8, 4}) {
    SCOPED_TRACE(width);
    // 4-byte data are the decimals rounded to 4 bytes.
    const double rel = width == 8 ? 1e-12 : 1e-6;
    ASSERT_EQ(run(kRows, kWeights, true, true, width), 0);
    expectRow(1, pairwise[0], rel);
    expectRow(2, pairwise[1], rel);
    // The other code and the missing grouping value count only in the total weight.
    EXPECT_EQ(e.jobopt.totalWeight, 15.0);
    EXPECT_EQ(e.jobopt.validWeight, 13.0);
    ASSERT_EQ(run(kRows, kWeights, false, true, width), 0);
    expectRow(1, casewise[0], rel);
    expectRow(2, casewise[1], rel);
    EXPECT_EQ(e.jobopt.validWeight, 11.0);
    EXPECT_EQ(e.jobopt.validCases, 11);
  }
}

TEST_F(Ttind, ExampleWithBothStandardDeviations) {
  // {1,2,3} against {4,5,6}: t = -3.674235 with 4 df, p = .0213116; F = 1, p = 1.
  const Rows rows = {{1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}};
  ASSERT_EQ(run(rows, {}, false, false), 0);
  expectRow(1, {-3.674234614, 0.02131164113, 3, 3, 2, 5, 0.816496580927726, 0.816496580927726, 1, 1}, 1e-12);
  ASSERT_EQ(run(rows, {}, false, true), 0);
  EXPECT_DOUBLE_EQ(t.at(1, 7), 1.0);
  // The larger variance is the second group's: F = 7.62 with 4 and 3 df (var.test p = .1269).
  ASSERT_EQ(run({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 6}, {2, 9}, {2, 1}, {2, 8}}, {}, true, true), 0);
  expectRow(1, {-1.42557289, 0.1970220722, 4, 5, 2.5, 5.2, 1.29099444873581, 3.56370593624109, 7.62, 0.1269034521}, 1e-12);
}

TEST_F(Ttind, TestsNeedTwoCasesAndSpreadInEachGroup) {
  // Dependent 1: group 1 has one case for it; dependent 2 is constant in group 2.
  const Rows rows = {{1, 5, 1}, {1, kMissing, 2}, {1, kMissing, 4}, {2, 3, 7}, {2, 4, 7}, {2, 8, 7}};
  ASSERT_EQ(run(rows, {}, true, true), 0);
  EXPECT_TRUE(marked(t, 1));
  EXPECT_EQ(t.at(1, 3), 1);
  EXPECT_EQ(t.at(1, 5), 5);
  EXPECT_EQ(t.at(1, 7), 0);  // SS/(N-1) of a single case
  EXPECT_TRUE(marked(t, 2));
  EXPECT_EQ(t.at(2, 6), 7);
  EXPECT_EQ(t.at(2, 8), 0);
  // Spreads of 1e-26 are 8-byte variances but 0 in 4 bytes: no t rather than an infinite one.
  ASSERT_EQ(run({{1, 0}, {1, 1e-26}, {2, 1}, {2, 1 + 1e-15}}, {}, false, true), 0);
  EXPECT_GT(t.at(1, 7), 0.0);
  EXPECT_TRUE(marked(t, 1));
  // Weights of 1.8 round to two cases a group but leave less than one degree of freedom.
  ASSERT_EQ(run({{1, 1}, {1, 2}, {2, 4}, {2, 6}}, {0.9, 0.9, 0.9, 0.9}, false, true), 0);
  EXPECT_EQ(t.at(1, 3), 2);
  EXPECT_TRUE(marked(t, 1));
}

TEST_F(Ttind, CountersAdjustedWithTheirWarning) {
  struct Case {
    double W1, W2;
    std::int32_t n1, n2;
    bool adjusted;
  } cases[] = {
      {1.5, 1.5, 2, 1, true},    // the second count gives way when both rounded up alike
      {2.5, 1.6, 2, 2, true},    // n = nint(4.1) = 4: the first rounded up more
      {2.4, 1.4, 2, 2, true},    // n = nint(3.8) = 4: both rounded down alike
      {2.2, 1.2, 2, 1, false},
      {3.0, 5.0, 3, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.W1);
    zor::testing::resetScreenState();
    std::int32_t n1, n2;
    EXPECT_EQ(CNTADJ(n1, n2, c.W1, c.W2), c.adjusted);
    EXPECT_EQ(n1, c.n1);
    EXPECT_EQ(n2, c.n2);
    EXPECT_EQ(screen->text(25, 25), c.adjusted ? std::string(52, ' ') + " WARNING: counters adjusted\n" : "\n");
  }
  // The pass with weights 0.5 on three cases a group: W1 = W2 = 1.5, n1 = 2, n2 = 1.
  const int bells = console->bells;
  ASSERT_EQ(run({{1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}}, std::vector<double>(6, 0.5), false, true), 0);
  EXPECT_EQ(t.at(1, 3), 2);
  EXPECT_EQ(t.at(1, 4), 1);
  EXPECT_EQ(console->bells, bells + 1);
}

// A source that breaks off at its third case.
class Broken : public MemorySource {
 public:
  using MemorySource::MemorySource;
  int RDCASE(std::int32_t caseno, CaseRecord& rec) override {
    return caseno == 3 ? 2 : MemorySource::RDCASE(caseno, rec);
  }
};

TEST_F(Ttind, StoppedPassGivesNoTable) {
  Broken src(8, kRows, kWeights);
  e = Engine{};
  ACCRST(e);
  VarList deps1;
  deps1.slot = {1};
  deps1.mdcode = {src.allVariables().mdcode[1]};
  TtindJob job;
  job.independent = 1;
  const std::string names = "group   y1      y2      ";
  EXPECT_EQ(TTIND(e, src, job, deps1, split, names, false), 1);
  EXPECT_TRUE(console->shots.empty());  // no browse
}

TEST_F(Ttind, TitleLines) {
  ASSERT_EQ(run(kRows, kWeights, true, false), 0);
  TtindJob job;
  job.code1 = 1;
  job.code2 = 2.5f;
  std::memcpy(job.label1, " male   ", 8);
  TtindTitles tt = TTTITL(e, true, " group  ", job);
  EXPECT_EQ(tt.line[0], std::string("T-test; indep.var: group; SD=[SS/N]").append(27, ' '));
  EXPECT_EQ(tt.line[1].substr(0, 30), "[1 gr.= male] [2 gr.= 2.5]    ");
  EXPECT_EQ(tt.line[2].substr(0, 49), "N. of (w) Cases = 13 [from 15](MD p-w del)       ");
  EXPECT_EQ(tt.width, 42);
  e.opt.ssN1 = true;
  e.opt.pairwise = false;
  e.jobopt.casesRead = e.jobopt.validCases;
  tt = TTTITL(e, false, "group   ", job);
  EXPECT_EQ(tt.line[0].substr(0, 25), "T-test; indep.var: group ");
  EXPECT_EQ(tt.line[2].substr(0, 32), "N. of Cases = 13  (MD c-w del)  ");
}

TEST(TtindHeads, EightCharactersAColumnAsTheTableHasThem) {
  // Column by column: t, p-level, N1, N2, the two means, the two SDs, F, p-level.
  const TtindHeads h = TTHEAD(true);
  EXPECT_EQ(h.upper, std::string("2-TAILED  TEST  ") + "1 group " + "2 group " + "1 group " + "2 group " + "1 group " +
                         "2 group " + "    H0 : SD1=SD2");
  EXPECT_EQ(h.lower, std::string("   t    ") + " p-level" + "    N1  " + "    N2  " + "  Mean  " + "  Mean  " +
                         "St. Dev." + "St. Dev." + "    F   " + " p-level");
  EXPECT_EQ(TTHEAD(false).lower.substr(48, 16), "st. dev.st. dev.");
}

TEST_F(Ttind, TableThroughTheBrowserAndF8) {
  MemorySource src(8, {{1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}});
  const VarList dep = oneDependent(src);
  TtindJob job;
  job.independent = 1;
  job.code1 = 1;
  job.code2 = 2;
  e = Engine{};
  e.opt.ssN1 = false;
  ACCRST(e);
  console->keys.push_back(0x4200);  // F8
  zor::testing::pushScript(console, "<Esc>");
  EXPECT_EQ(TTIND(e, src, job, dep, split, "group   score   ", false), 1);
  ASSERT_EQ(console->shots.size(), 2u);
  // SS/N: the heading reads "st. dev." and the title carries the note.
  const std::string& narrow = console->shots[0].text;
  EXPECT_NE(narrow.find("║               T-test; indep.var: group; SD=[SS/N]               ║"), std::string::npos);
  EXPECT_NE(narrow.find("║               [1 gr.= 1] [2 gr.= 2]                             ║"), std::string::npos);
  EXPECT_NE(narrow.find("║ score    ║   -3.674 │     .021 │      3   │      3   │ 2.000000 │ 5.000000 ║"), std::string::npos)
      << narrow;
  // After F8 the cells are 16 wide with the longer formats.
  const std::string& wide = console->shots[1].text;
  EXPECT_NE(wide.find("║ score    ║        -3.674234 │          .021312 │            3     ║"), std::string::npos) << wide;
  EXPECT_TRUE(console->keys.empty());
}

TEST_F(Ttind, FirstTitleLineIntoTheReport) {
  zor::testing::TempDir dir;
  test::openReportFile("tt.d");
  MemorySource src(4, {{1, 1}, {1, 2}, {2, 4}, {2, 6}});
  const VarList dep = oneDependent(src);
  TtindJob job;
  job.independent = 1;
  e = Engine{};
  ACCRST(e);
  zor::testing::pushScript(console, "<Esc>");
  EXPECT_EQ(TTIND(e, src, job, dep, split, "group   score   ", false), 1);
  ENDFIL(6);
  EXPECT_EQ(zor::testing::TempDir::read("tt.d"), "T-test; indep.var: group; SD=[SS/N]\r\n\r\n");
  ZOR().outputDest = 1;
}

// From the job the report gets the results header under the title: file, cases, precision and
// deletion (a t-test has no correlation mode).
TEST_F(Ttind, ResultsHeaderIntoTheReport) {
  zor::testing::TempDir dir;
  test::openReportFile("tt.d");
  MemorySource src(4, {{1, 1}, {1, 2}, {2, 4}, {2, 6}, {3, 9}});
  const VarList dep = oneDependent(src);
  TtindJob job;
  job.independent = 1;
  e = Engine{};
  e.opt.doublePrecision = true;
  ACCRST(e);
  ResPanel header;
  header.fileName = "groups.zor";
  header.fileCases = 5;
  zor::testing::pushScript(console, "<Esc>");
  EXPECT_EQ(TTIND(e, src, job, dep, split, "group   score   ", false, &header), 1);
  ENDFIL(6);
  EXPECT_EQ(zor::testing::TempDir::read("tt.d"),
            "T-test; indep.var: group; SD=[SS/N]\r\n"
            "file name:                 groups.zor      precision:   double\r\n"
            "No. of cases in data file: 5               MD deletion: casewise\r\n"
            "No. of valid cases:        4\r\n"
            "\r\n");
  ZOR().outputDest = 1;
}

}  // namespace
}  // namespace zor::basic
