// Two-list matrices: a small fixture against R (cor, paired t.test) in every kernel, the cells
// against the square matrix of the same variables, the pairwise count of valid cases, a
// variable in both lists, and the results loop.
#include "basicstats/twolst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basicstats/core/marker.h"
#include "basicstats/sigmark.h"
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
using Rows = std::vector<std::vector<double>>;
constexpr double NA = kMissing;

// v0..v3; the last case has values in the first list only (v1 and v3 missing).
const Rows kSmall = {{1, 2.5, 10, 1.2}, {2, 3.1, 8, 2.2}, {3, NA, 9, 2.9}, {4, 4.8, NA, 4.4},
                     {5, 5.2, 6, NA},   {6, 7.9, 5, 6.3}, {7, 6.1, 3, 7.1}, {8, 9.0, 2, 8.5},
                     {9, NA, 4, NA}};

// First list v0, v1, v2; second list v3, v1.
VarList lists(const MemorySource& s, const std::vector<int>& first,
              const std::vector<int>& second) {
  const VarList all = s.allVariables();
  VarList l;
  for (const auto* part : {&first, &second})
    for (int v : *part) {
      l.slot.push_back(all.slot[static_cast<std::size_t>(v)]);
      l.mdcode.push_back(all.mdcode[static_cast<std::size_t>(v)]);
    }
  return l;
}

struct RCell {
  double r, t, p, D;  // R: cor, t.test(paired = TRUE)
  int n;
};

// Cell (i, j) at j * 3 + i. The pair of v1 with itself has r = 1 and no t-test.
const RCell kPairwise[6] = {
    {0.9978342511, -3.060368223, 0.02221451467, -0.2285714286, 7},
    {0.9484910475, 1.650404815, 0.1597723684, 0.6166666667, 6},
    {-0.9798126279, 0.5736095119, 0.5910674029, 1.466666667, 6},
    {0.9334004853, -2.300290978, 0.06107609947, -0.8, 7},
    {1.0, 0, 0, 0, 7},
    {-0.8964708800, 0.01501190165, 0.9886032771, 0.03333333333, 6},
};
const RCell kCasewise[6] = {
    {0.9991016089, -3.83349086, 0.0185625645, -0.26, 5},
    {0.9490372455, 1.452040658, 0.2201311613, 0.66, 5},
    {-0.9868214308, 0.1850161531, 0.8622186496, 0.54, 5},
    {0.9383598459, -1.908401571, 0.1289833016, -0.92, 5},
    {1.0, 0, 0, 0, 5},
    {-0.8963668453, -0.04423138492, 0.9668399755, -0.12, 5},
};

using test::KernelCase;

class TwoListKernels : public ::testing::TestWithParam<KernelCase> {};

TEST_P(TwoListKernels, AgreeWithR) {
  const KernelCase& kc = GetParam();
  MemorySource src(kc.doublePrecision ? 8 : 4, kSmall);
  const VarList list = lists(src, {0, 1, 2}, {3, 1});
  const RCell* want = kc.pairwise ? kPairwise : kCasewise;
  for (SquareKind kind : {SquareKind::Correlations, SquareKind::TTests}) {
    Engine e;
    e.opt = {kc.doublePrecision, kc.pairwise, false, false};
    ACCRST(e);
    SquareArrays a;
    TwoLayers l;
    ASSERT_EQ(TWOCMP(e, src, list, 3, a), 0);
    EXPECT_EQ(e.jobopt.validCases, kc.pairwise ? 8 : 5) << kc.name;  // the last case forms no pair
    TWOLAY(e, kind, a, 3, l);
    ASSERT_EQ(l.m, 3);
    ASSERT_EQ(l.q, 2);
    for (int c = 0; c < 6; ++c) {
      const std::string at = std::string(kc.name) + " cell " + std::to_string(c);
      const RCell& w = want[c];
      EXPECT_EQ(l.count[c], w.n) << at;
      if (kind == SquareKind::Correlations) {
        EXPECT_NEAR(l.coef[c], w.r, kc.tol) << at;
        continue;
      }
      if (c == 4) {  // v1 with itself
        if (!kc.doublePrecision || kc.pairwise) {
          EXPECT_TRUE(isMark4(l.coef[c])) << at;
        }
        continue;
      }
      // The t-test is formed in 4 bytes from r and the SDs: with r near 1 the SD of the
      // differences loses digits (cell 0 has r = 0.999), in both precisions.
      EXPECT_NEAR(l.coef[c], w.t, 1e-4 * std::fabs(w.t)) << at;
      EXPECT_NEAR(l.firstMean[c], w.p, 2e-5 + 1e-4 * w.p) << at;
      EXPECT_NEAR(l.secondMean[c], w.D, kc.tol * 10) << at;
    }
    if (!kc.doublePrecision || kc.pairwise) {
      EXPECT_EQ(a.coef[4], 1.0f) << kc.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, TwoListKernels,
                         test::fourKernels("TCASE4", "TCASE8", "TPAIR4", "TPAIR8", 2e-6, 1e-7),
                         test::KernelName());

// SS/(N-1): the pair SDs of correlations as R's sd over the pair's cases.
TEST(TwoLists, SdOptionOnThePairSds) {
  for (bool pairwise : {true, false}) {
    MemorySource src(4, kSmall);
    Engine e;
    e.opt = {false, pairwise, false, true};
    ACCRST(e);
    SquareArrays a;
    TwoLayers l;
    ASSERT_EQ(TWOCMP(e, src, lists(src, {0, 1, 2}, {3, 1}), 3, a), 0);
    TWOLAY(e, SquareKind::Correlations, a, 3, l);
    // R: sd(v0), sd(v3) over the 7 cases of the pair; casewise over the 5 complete cases.
    EXPECT_NEAR(l.firstSD[0], pairwise ? 2.6367368 : 3.114482300, 2e-6) << pairwise;
    EXPECT_NEAR(l.secondSD[0], pairwise ? 2.725715284 : 3.186377253, 2e-6) << pairwise;
  }
}

// A larger fixture: each cell equals the square matrix's cell of the same two variables.
Rows fixture(int n) {
  unsigned s = 3;
  auto uni = [&s] {
    s = s * 1103515245u + 12345u;
    return static_cast<double>((s >> 8) & 0xFFFFFF) / 16777216.0;
  };
  Rows rows;
  for (int c = 0; c < n; ++c) {
    const double a = uni(), b = uni();
    std::vector<double> row = {10 + 4 * a, 3 * a + 2 * b - 1, 50 - 20 * a + 5 * uni(),
                               100 + 30 * b};
    for (double& v : row)
      if (uni() < 0.08) v = kMissing;
    rows.push_back(row);
  }
  return rows;
}

TEST(TwoLists, CellsEqualTheSquareMatrixOfTheSameVariables) {
  struct Case {
    bool doublePrecision, pairwise, cross;
    std::vector<int> first, second;
  } cases[] = {
      {false, false, false, {0, 1}, {2, 3}}, {true, false, false, {2}, {0, 1, 3}},
      {false, true, false, {0, 1, 2}, {3}},  {true, true, false, {3, 1}, {0, 2}},
      {false, true, true, {0, 1}, {2, 3}},   {true, true, true, {0}, {3}},
  };
  for (const auto& c : cases) {
    MemorySource src(c.doublePrecision ? 8 : 4, fixture(300));
    Engine e2, e1;
    e2.opt = e1.opt = {c.doublePrecision, c.pairwise, c.cross, false};
    ACCRST(e2);
    ACCRST(e1);
    SquareArrays two, sq;
    const int m = static_cast<int>(c.first.size());
    ASSERT_EQ(TWOCMP(e2, src, lists(src, c.first, c.second), m, two), 0);
    ASSERT_EQ(MATCMP(e1, src, src.allVariables(), sq), 0);
    TwoLayers l;
    TWOLAY(e2, SquareKind::Correlations, two, m, l);
    const double tol = c.doublePrecision ? 1e-7 : 2e-5;
    for (int j = 0; j < l.q; ++j)
      for (int i = 0; i < m; ++i) {
        const int vi = c.first[static_cast<std::size_t>(i)];
        const int vj = c.second[static_cast<std::size_t>(j)];
        const int k = packedIndex(std::max(vi, vj), std::min(vi, vj));
        const auto cell = static_cast<std::size_t>(j * m + i);
        const std::string at = "cell " + std::to_string(vi) + "," + std::to_string(vj);
        EXPECT_NEAR(l.coef[cell], sq.coef[static_cast<std::size_t>(k)], tol) << at;
        if (c.pairwise) {
          EXPECT_EQ(l.count[cell], sq.count[static_cast<std::size_t>(k)]) << at;
          const auto sk = static_cast<std::size_t>(k);
          const float mi = vi > vj ? sq.rowMean[sk] : sq.colMean[sk];
          EXPECT_NEAR(l.firstMean[cell], mi, tol * std::fabs(mi)) << at;
        }
      }
  }
}

// The results loop: the t-test matrix screen first, then the panel's choices; no valid case
// gives message 31 and back to the job panel.
using TwoMat = test::PanelFixture;

int matrixShown = 0;
void countMatrix(SquareKind, const TwoLayers&) { ++matrixShown; }

TEST_F(TwoMat, TTestsShowTheMatrixFirstAndMarkSignificance) {
  MemorySource src(4, kSmall);
  SquareArrays a;
  TwoLayers l;
  matrixShown = 0;
  zor::testing::pushScript(console, "<Esc>");
  const char* names = "v0      v1      v2      v3      v1      ";
  EXPECT_EQ(TWOMAT(2, p, src, lists(src, {0, 1, 2}, {3, 1}), 3, names, 8, a, l,
                   TwoScreens{countMatrix, nullptr}),
            1);
  EXPECT_EQ(matrixShown, 1);
  EXPECT_TRUE(console->keys.empty());
  EXPECT_EQ(SIGSRC().rows, 3);
  EXPECT_EQ(SIGSRC().columns, 2);
  EXPECT_TRUE(SIGBIT(1, 1));   // p = 0.019
  EXPECT_FALSE(SIGBIT(2, 1));  // p = 0.22
  EXPECT_TRUE(console->shots.back().text.find("t-Test Matrix") != std::string::npos);
}

TEST_F(TwoMat, NoValidCaseGivesMessage31) {
  MemorySource src(4, {{1, NA}, {NA, 2}});
  SquareArrays a;
  TwoLayers l;
  test::RecordingSink sink;
  EXPECT_EQ(TWOMAT(1, p, src, lists(src, {0}, {1}), 1, "a       b       ", 8, a, l, TwoScreens{}),
            1);
  EXPECT_EQ(sink.messages, std::vector<int>{31});
}

}  // namespace
}  // namespace zor::basic
