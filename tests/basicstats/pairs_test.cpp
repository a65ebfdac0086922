// Single correlations and t-tests for pairs: every kernel against R (cor, cor.test, paired
// t.test, lm) on a small fixture, the probability of r at its edges, cross-products
// regression, and the tables PAIRTB shows through the browser and the results panel.
#include "basicstats/pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basicstats/core/marker.h"
#include "tests/basicstats/kernel_cases.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/panel_fixture.h"
#include "tests/basicstats/recording_sink.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;
constexpr double NA = kMissing;

const std::vector<std::vector<double>> kRows = {
    {1, 2.5, 10, 1.2}, {2, 3.1, 8, 2.2}, {3, NA, 9, 2.9}, {4, 4.8, NA, 4.4}, {5, 5.2, 6, NA},
    {6, 7.9, 5, 6.3},  {7, 6.1, 3, 7.1}, {8, 9.0, 2, 8.5}, {9, NA, 4, NA}};
const char kNames[] = "v0      v1      v2      v3      ";

// Pairs (v0,v3), (v1,v2), (v2,v0), (v1,v1), (v3,v1).
PairJob job(const MemorySource& s) {
  return PairJob{s.allVariables(), {{0, 3}, {1, 2}, {2, 0}, {1, 1}, {3, 1}}};
}

// R, per pair: n, r, p of r, mean and SD (divisor n) of X and Y, paired t and p, E(X-Y), and
// the lines a(X|Y), b(X|Y), a(Y|X), b(Y|X).
struct RPair {
  int n;
  double r, pr, mx, my, sx, sy, t, pt, E, axy, bxy, ayx, byx;
};
const RPair kPairwise[5] = {
    {7, 0.9978342511, 4.18764688e-07, 4.428571429, 4.657142857, 2.441143927, 2.523521996,
     -3.060368223, 0.02221451467, -0.2285714286, -0.06678630945, 0.965260864, 0.08904109589,
     1.031506849},
    {6, -0.89647088, 0.01552259106, 5.633333333, 5.666666667, 2.349231553, 2.748737084,
     -0.01501190165, 0.9886032771, -0.03333333333, 9.975, -0.7661764706, 11.57559895,
     -1.048922891},
    {8, -0.932059448, 0.0007446129206, 5.875, 5.125, 2.712816802, 2.712816802, 0.3721042038,
     0.7208245033, 0.75, 10.65180467, -0.932059448, 10.60084926, -0.932059448},
    {7, 1, 0, 5.514285714, 5.514285714, 2.194427079, 2.194427079, 0, 0, 0, 0, 1, 0, 1},
    {6, 0.9484910475, 0.003911427226, 4.95, 5.566666667, 2.613267431, 2.366197137,
     -1.650404815, 0.1597723684, -0.6166666667, -0.881246279, 1.047529272, 1.315525727,
     0.8588163514},
};
const RPair kCasewise[5] = {
    {5, 0.9991016089, 3.232016129e-05, 4.8, 5.06, 2.785677655, 2.849982456, -3.83349086,
     0.0185625645, -0.26, -0.1413867822, 0.9765586526, 0.1536082474, 1.022164948},
    {5, -0.8963668453, 0.03941967544, 5.72, 5.6, 2.564683216, 3.006659276, 0.04423138492,
     0.9668399755, 0.12, 10.00176991, -0.7646017699, 11.61080029, -1.050839212},
    {5, -0.9885878326, 0.001460969752, 5.6, 4.8, 3.006659276, 2.785677655, 0.2770173444,
     0.7954929813, 0.8, 10.72164948, -1.067010309, 9.92920354, -0.9159292035},
    {5, 1, 0, 5.72, 5.72, 2.564683216, 2.564683216, 0, 0, 0, 0, 1, 0, 1},
    {5, 0.9490372455, 0.01370456137, 5.06, 5.72, 2.849982456, 2.564683216, -1.452040658,
     0.2201311613, -0.66, -0.9723668207, 1.054609584, 1.398591549, 0.8540332907},
};

using test::KernelCase;

class PairKernels : public ::testing::TestWithParam<KernelCase> {};

double cell(const PairColumns& c, int column, int row) {
  return c.table[static_cast<std::size_t>((column - 1) * c.rows + row)];
}

void near(double got, double want, double tol, const std::string& what) {
  EXPECT_NEAR(got, want, tol * (std::fabs(want) + 1e-3)) << what;
}

TEST_P(PairKernels, AgreeWithR) {
  const KernelCase& kc = GetParam();
  MemorySource src(kc.doublePrecision ? 8 : 4, kRows);
  const RPair* want = kc.pairwise ? kPairwise : kCasewise;
  for (bool tTests : {false, true}) {
    Engine e;
    e.opt = {kc.doublePrecision, kc.pairwise, false, false};
    ACCRST(e);
    SquareArrays a;
    PairColumns c;
    const PairJob j = job(src);
    ASSERT_EQ(PAIRCP(e, src, j, a), 0) << kc.name;
    PAIRRS(e, tTests, a, j, kNames, c);
    EXPECT_EQ(e.jobopt.validCases, kc.pairwise ? 9 : 5) << kc.name;
    if (!tTests) PAIRSW(e, c, true);
    for (int k = 0; k < 5; ++k) {
      const RPair& w = want[k];
      const std::string at =
          std::string(kc.name) + (tTests ? " t" : " r") + " pair " + std::to_string(k);
      EXPECT_EQ(cell(c, 3, k), w.n) << at;
      if (tTests) {
        if (k == 3) {
          EXPECT_TRUE(isMark8(cell(c, 1, k))) << at;
          continue;
        }
        // Formed from r and the SDs; r = 0.999 costs digits of the SD of the differences.
        near(cell(c, 1, k), w.t, kc.doublePrecision ? 1e-6 : 1e-4, at + " t");
        near(cell(c, 2, k), w.pt, kc.doublePrecision ? 1e-4 : 5e-4, at + " p");
        near(cell(c, 4, k), w.E, kc.tol * 10, at + " E");
        continue;
      }
      near(cell(c, 1, k), w.r, kc.tol, at + " r");
      if (k == 3) {
        EXPECT_EQ(cell(c, 1, k), 1.0) << at;
        EXPECT_EQ(cell(c, 2, k), 0.0) << at;
      } else {
        near(cell(c, 2, k), w.pr, 1e-4, at + " p");
      }
      near(c.means[static_cast<std::size_t>(k)], w.mx, kc.tol, at + " mean X");
      near(c.means[static_cast<std::size_t>(5 + k)], w.my, kc.tol, at + " mean Y");
      near(c.means[static_cast<std::size_t>(10 + k)], w.sx, kc.tol, at + " SD X");
      near(c.means[static_cast<std::size_t>(15 + k)], w.sy, kc.tol, at + " SD Y");
      near(cell(c, 4, k), w.axy, 10 * kc.tol, at + " a(X|Y)");
      near(cell(c, 5, k), w.bxy, 10 * kc.tol, at + " b(X|Y)");
      near(cell(c, 6, k), w.ayx, 10 * kc.tol, at + " a(Y|X)");
      near(cell(c, 7, k), w.byx, 10 * kc.tol, at + " b(Y|X)");
    }
    // v0 has 9 valid values of its own, but only 7 in its pair with v3.
    EXPECT_EQ(c.vcount[0], kc.pairwise ? 9 : 5) << kc.name;
  }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, PairKernels,
                         test::fourKernels("PCASE4", "PCASE8", "PPAIR4", "PPAIR8", 2e-6, 1e-9),
                         test::KernelName());

TEST(Pairs, ProbabilityOfR) {
  struct Case {
    double r;
    std::int32_t n;
    double p;  // -1: the marker
  } cases[] = {
      {0.5, 10, 0.1411132813},    // R: 2 pt(-t, 8)
      {-0.3, 100, 0.002425733463},
      {0.5, 3, -1},               // n = 3
      {1.0, 4, 0},                // |r| = 1, n = 4
      {0.999995, 50, 0},          // |r| >= 0.99999 as a 4-byte value
      {MARK8, 50, -1},
  };
  for (const auto& c : cases) {
    const double p = PRBOFR(c.r, c.n);
    if (c.p < 0)
      EXPECT_TRUE(isMark8(p)) << c.r << " " << c.n;
    else
      EXPECT_NEAR(p, c.p, 2e-5 * c.p + 1e-12) << c.r << " " << c.n;
  }
}

// A full list: 500 pairs in single precision, 250 in double, each row its pair's result.
TEST(Pairs, FullListsFillTheColumns) {
  for (bool dbl : {false, true}) {
    MemorySource src(dbl ? 8 : 4, kRows);
    Engine e;
    e.opt = {dbl, true, false, false};
    ACCRST(e);
    PairJob j{src.allVariables(), {}};
    const int n = dbl ? kMaxPairs8 : kMaxPairs4;
    for (int k = 0; k < n; ++k) j.pairs.push_back(k % 2 ? std::pair{3, 1} : std::pair{0, 3});
    SquareArrays a;
    PairColumns c;
    ASSERT_EQ(PAIRCP(e, src, j, a), 0);
    PAIRRS(e, false, a, j, kNames, c);
    ASSERT_EQ(c.rows, n);
    EXPECT_EQ(c.table.size(), static_cast<std::size_t>(7 * n));
    EXPECT_NEAR(cell(c, 1, n - 2), 0.9978342511, 2e-6);
    EXPECT_NEAR(cell(c, 1, n - 1), 0.9484910475, 2e-6);
    EXPECT_EQ(c.rowHeads.substr(static_cast<std::size_t>(17 * (n - 1)), 17), "v3      -v1      ");
  }
}

// Cross-products mode: the lines go through the origin; a pair with an empty overlap gives
// markers and the warning.
TEST(Pairs, CrossProductsAndEmptyPairs) {
  MemorySource src(4, {{1, 2, NA}, {2, 4.5, NA}, {3, 5.5, NA}, {NA, 8, 1}, {5, 9, NA}});
  Engine e;
  e.opt = {false, true, true, false};
  ACCRST(e);
  SquareArrays a;
  PairColumns c;
  const PairJob j{src.allVariables(), {{0, 1}, {0, 2}}};
  EXPECT_EQ(PAIRCP(e, src, j, a), 1);
  PAIRRS(e, false, a, j, "x       y       z       ", c);
  PAIRSW(e, c, true);
  EXPECT_EQ(cell(c, 4, 0), 0.0);
  EXPECT_EQ(cell(c, 6, 0), 0.0);
  // sum xy / sqrt(sum x^2 sum y^2) over the four cases of the pair.
  EXPECT_NEAR(cell(c, 1, 0), 72.5 / std::sqrt(39.0 * 135.5), 2e-6);
  EXPECT_NEAR(cell(c, 5, 0), 72.5 / 135.5, 2e-6);  // b(X|Y) = sum xy / sum y^2
  EXPECT_TRUE(isMark8(cell(c, 1, 1)));
  EXPECT_TRUE(isMark8(cell(c, 2, 1)));
  EXPECT_TRUE(isMark8(cell(c, 5, 1)));
  EXPECT_EQ(c.rowHeads.substr(0, 34), "x       -y       x       -z       ");
}

// The tables as the browser receives them, and the results loop.
struct Shown {
  int columns, cellWidth, rowHeadLength, options;
  std::string upper, lower, title1, title2;
  float first;  // cell (1, 1) in single precision
};
std::vector<Shown> shown;
std::vector<int> browseKeys;  // the keys that end the browses, in turn (27 when none left)

int graphRow = 0;             // the row the graph key is pressed on in every browse (0 none)

std::int16_t recordBrowse(ResTable& t) {
  if (graphRow && t.graph && t.graphMode == 32000) {
    int a = graphRow, b = 1, selector = t.graphMode, kind = 0;
    t.graph(t.values, t.ld, t.ld2, a, b, selector, kind);
  }
  const auto heads = static_cast<std::size_t>(t.columns * 8);
  shown.push_back({t.columns, t.cellWidth, t.rowHeadLength, t.options,
                   std::string(t.upperHeads, heads), std::string(t.lowerHeads, heads),
                   std::string(t.titles, 62), std::string(t.titles + 62, 62),
                   (t.options & 0x400) ? 0.0f : *static_cast<const float*>(t.values)});
  t.key = browseKeys.empty() ? 27 : browseKeys.front();
  if (!browseKeys.empty()) browseKeys.erase(browseKeys.begin());
  return t.key == 27 ? 1 : 0;
}

int msdShown = 0;
int recordMsd(MsdTable&) {
  ++msdShown;
  return 27;
}

class PairDriver : public test::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    shown.clear();
    browseKeys.clear();
    graphRow = 0;
    msdShown = 0;
    saved_ = pairBrowser();
    savedMsd_ = msdBrowser();
    pairBrowser() = recordBrowse;
    msdBrowser() = recordMsd;
  }
  void TearDown() override {
    pairBrowser() = saved_;
    msdBrowser() = savedMsd_;
    PanelFixture::TearDown();
  }
  std::string trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }
  PairBrowser saved_ = nullptr;
  MsdBrowser savedMsd_ = nullptr;
};

TEST_F(PairDriver, TTestTableFirstThenReviewedWithF8SwitchingTheDigits) {
  e.opt = {true, false, false, false};
  MemorySource src(8, kRows);
  SquareArrays a;
  PairColumns c;
  browseKeys = {66};  // F8 in the first browse, Esc after it
  zor::testing::pushScript(console, "r<Esc>");
  EXPECT_EQ(PAIRTB(2, p, src, job(src), kNames, a, c), 1);
  EXPECT_TRUE(console->keys.empty());
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].upper, "    t       p        n   E(X-Y)  D(X-Y) ");
  EXPECT_EQ(shown[0].columns, 5);
  EXPECT_EQ(shown[0].rowHeadLength, 17);
  EXPECT_EQ(trim(shown[0].title1), "Single t-Tests");
  EXPECT_EQ(trim(shown[0].title2), "N. of Cases = 5 [from 9]  (MD casewise deleted)");
  EXPECT_EQ(shown[0].cellWidth, 16);
  EXPECT_EQ(shown[0].options, 0x2400);
  EXPECT_EQ(shown[1].cellWidth, 8);  // F8
  EXPECT_EQ(shown[2].cellWidth, 8);  // the review keeps the display
}

TEST_F(PairDriver, CorrelationTablesAndTheMeansTable) {
  e.opt = {false, true, false, false};
  MemorySource src(4, kRows);
  SquareArrays a;
  PairColumns c;
  // c: the means set (Esc back to the panel); r: the regression set; m: the means table;
  // c again: the means set is put back; Esc.
  zor::testing::pushScript(console, "crmc<Esc>");
  EXPECT_EQ(PAIRTB(1, p, src, job(src), kNames, a, c), 1);
  EXPECT_TRUE(console->keys.empty());
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].upper, " R(X,Y)     p        n  Mean (X)Mean (Y)StDv.(X)StDv.(Y)");
  EXPECT_EQ(trim(shown[0].title1), "Single Correlations");
  EXPECT_EQ(trim(shown[0].title2), "Means and Standard Deviations");
  EXPECT_EQ(shown[1].upper, "                         const.  slope   const.  slope  ");
  EXPECT_EQ(shown[1].lower, " R(X,Y)     p        n   a(X|Y)  b(X|Y)  a(Y|X)  b(Y|X) ");
  EXPECT_EQ(trim(shown[1].title2), "and Regression Functions");
  EXPECT_EQ(msdShown, 1);
  EXPECT_NEAR(shown[2].first, 0.9978342511, 2e-6);
  EXPECT_FALSE(c.regressionShown);
  EXPECT_NEAR(cell(c, 4, 0), 4.428571429, 1e-5);
}

// A browse that ends other than by Esc or F8 ends the procedure.
TEST_F(PairDriver, OtherKeyInACorrelationTableEndsTheProcedure) {
  e.opt = {false, false, false, false};
  MemorySource src(4, kRows);
  SquareArrays a;
  PairColumns c;
  browseKeys = {13};
  zor::testing::pushScript(console, "c");
  EXPECT_EQ(PAIRTB(1, p, src, job(src), kNames, a, c), 1);
  EXPECT_TRUE(console->keys.empty());
  EXPECT_EQ(shown.size(), 1u);
}

std::vector<PairPlot> plots;
void recordPlot(const PairPlot& plot) { plots.push_back(plot); }
std::vector<std::string> scatters;
void recordScatter(int x, int y, const std::string& nx, const std::string& ny) {
  scatters.push_back(std::to_string(x) + "," + std::to_string(y) + " " + nx + ny);
}

// The graph keys: the t-test plot gets the pair's means and their standard errors, the
// scattergram the pair's two file variables.
TEST_F(PairDriver, GraphKeysHandThePairToThePlots) {
  plots.clear();
  scatters.clear();
  tTestPlot() = recordPlot;
  scattergram() = recordScatter;
  MemorySource src(4, kRows);
  SquareArrays a;
  PairColumns c;
  graphRow = 5;
  e.opt = {false, true, false, false};
  zor::testing::pushScript(console, "<Esc>");
  PAIRTB(2, p, src, job(src), kNames, a, c);
  zor::testing::pushScript(console, "c<Esc>");
  PAIRTB(1, p, src, job(src), kNames, a, c);
  tTestPlot() = nullptr;
  scattergram() = nullptr;
  ASSERT_EQ(plots.size(), 1u);
  const PairPlot& t = plots[0];
  EXPECT_EQ(t.nameX + t.nameY, "v3      v1      ");
  EXPECT_EQ(t.n, 6);
  EXPECT_NEAR(t.t, -1.650404815, 1e-4);
  EXPECT_NEAR(t.meanX, 4.95, 1e-6);
  EXPECT_NEAR(t.seX, 2.613267431 / std::sqrt(6.0), 1e-6);
  EXPECT_NEAR(t.seY, 2.366197137 / std::sqrt(6.0), 1e-6);
  EXPECT_EQ(scatters, std::vector<std::string>{"4,2 v3      v1      "});
}

TEST_F(PairDriver, NoValidCaseGivesMessage31) {
  e.opt = {false, false, false, false};
  MemorySource src(4, {{1, NA}, {NA, 2}});
  SquareArrays a;
  PairColumns c;
  test::RecordingSink sink;
  EXPECT_EQ(PAIRTB(2, p, src, PairJob{src.allVariables(), {{0, 1}}}, "a       b       ", a, c), 1);
  EXPECT_EQ(sink.messages, std::vector<int>{31});
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace zor::basic
