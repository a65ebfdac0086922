// The square-matrix kernels over in-memory sources, against a long-double two-pass reference
// (itself checked against R's cor and t.test on a small fixture), with missing data, weights,
// both modes and both widths.
#include "basicstats/core/square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "basicstats/core/marker.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/recording_sink.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;
using Rows = std::vector<std::vector<double>>;

// Two-pass moments of variables i and j over the cases valid for the set `need`.
struct PairRef {
  // The variances and the covariance divide by the weight sum W, not W - 1, to match the default
  // divisor-N SDs of the kernels.
  long double W = 0, mi = 0, mj = 0, vi = 0, vj = 0, cov = 0, r = 0;
  long double rmsi = 0, rmsj = 0, mcp = 0, rraw = 0;  // cross-products mode
};

// The first pass gives the weight sum and the means, and the second sums products of deviations
// from those means, so no large raw sums are subtracted. Passing i == j gives the mean and
// variance of a single variable. At least one case with positive weight must be usable, since W is
// a divisor.
PairRef reference(const MemorySource& s, int i, int j, bool casewise, int nv) {
  // Casewise deletion drops a case if any of the nv variables is missing; pairwise looks only at i
  // and j, so each pair can rest on a different set of cases.
  auto use = [&](std::size_t r) {
    if (casewise) {
      for (int v = 0; v < nv; ++v)
        if (s.missing(r, v)) return false;
      return true;
    }
    return !s.missing(r, i) && !s.missing(r, j);
  };
  PairRef p;
  long double sx = 0, sy = 0;
  for (std::size_t r = 0; r < s.rows(); ++r) {
    if (!use(r) || !(s.weight(r) > 0)) continue;
    const long double w = s.weight(r);
    p.W += w;
    sx += w * s.stored(r, i);
    sy += w * s.stored(r, j);
  }
  p.mi = sx / p.W;
  p.mj = sy / p.W;
  long double sxx = 0, syy = 0, sxy = 0, rxx = 0, ryy = 0, rxy = 0;
  for (std::size_t r = 0; r < s.rows(); ++r) {
    if (!use(r) || !(s.weight(r) > 0)) continue;
    const long double w = s.weight(r), x = s.stored(r, i), y = s.stored(r, j);
    sxx += w * (x - p.mi) * (x - p.mi);
    syy += w * (y - p.mj) * (y - p.mj);
    sxy += w * (x - p.mi) * (y - p.mj);
    rxx += w * x * x;
    ryy += w * y * y;
    rxy += w * x * y;
  }
  p.vi = sxx / p.W;
  p.vj = syy / p.W;
  p.cov = sxy / p.W;
  // The divisor W cancels here, so r comes straight from the sums; the same holds for rraw below.
  p.r = sxy / std::sqrt(sxx * syy);
  // In cross-products mode the root mean square about zero takes the place of the SD.
  p.rmsi = std::sqrt(rxx / p.W);
  p.rmsj = std::sqrt(ryy / p.W);
  p.mcp = rxy / p.W;
  p.rraw = rxy / std::sqrt(rxx * ryy);
  return p;
}

// A fixture of n cases and 6 variables, about 10 % missing, means about 1..5 SDs from zero.
Rows fixture(int n, unsigned seed, double missingShare) {
  unsigned s = seed;
  auto uni = [&s] {
    // Unsigned arithmetic wraps without undefined behaviour, so a seed gives the same data on each
    // run. The lowest 8 bits, the least random of such a generator, are dropped; the next 24
    // divided by 2^24 give a value in [0, 1).
    s = s * 1103515245u + 12345u;
    return static_cast<double>((s >> 8) & 0xFFFFFF) / 16777216.0;
  };
  Rows rows;
  for (int c = 0; c < n; ++c) {
    // The columns are built from these three shared draws, which makes many pairs correlated, some
    // strongly and some negatively, while columns 0 and 5 share none.
    const double a = uni(), b = uni(), d = uni();
    std::vector<double> row = {10 + 4 * a,           3 * a + 2 * b - 1,  50 - 20 * a + 5 * d,
                               0.01 * (b + d) + 0.02, -7 + 3 * d * d,     100 + 30 * b};
    // One draw is spent on every cell whether or not it goes missing, so the share does not shift
    // the sequence: with one seed, the cells missing at 0.04 are also missing at 0.1 and the other
    // values are unchanged.
    for (double& v : row)
      if (uni() < missingShare) v = kMissing;
    rows.push_back(row);
  }
  return rows;
}

// Whole weights cycle through 1, 2, 3 and fractional ones through 0.25, 0.75, 1.25, 1.75, 2.25. n
// must be at least 4 because case 3 is overwritten.
std::vector<double> weights(int n, bool fractional) {
  std::vector<double> w;
  for (int c = 0; c < n; ++c) w.push_back(fractional ? 0.25 + (c % 5) * 0.5 : 1 + c % 3);
  w[3] = 0;  // a case of weight 0 is skipped
  return w;
}

// The tolerance scales with the reference: 50 with tol 2e-5 allows 0.001. The tiny addend keeps
// the bound above zero for a reference of 0, which then has to be met almost exactly.
void expectRel(double got, long double ref, double tol, const std::string& what) {
  const double r = static_cast<double>(ref);
  EXPECT_NEAR(got, r, tol * (std::fabs(r) + 1e-300)) << what;
}

// The width of the stored data and the precision of the arithmetic vary independently, so a 4-byte
// kernel can read 8-byte data and the reverse.
struct KernelCase {
  const char* name;
  bool doublePrecision, pairwise, cross;
  int width;
  int weighting;  // 0 none, 1 whole, 2 fractional
  double tol;     // relative: the 4-byte results, or the 4-byte arithmetic
};

class Kernels : public ::testing::TestWithParam<KernelCase> {};

TEST_P(Kernels, AgreeWithTwoPassReference) {
  const KernelCase& kc = GetParam();
  const int n = 200, nv = 6;
  // A case is complete over six variables with chance 0.96^6, about 0.78, but only 0.53 at a share
  // of 0.1. The lower share leaves casewise runs about as many cases as a pair keeps in pairwise
  // runs (0.81).
  Rows rows = fixture(n, 7, kc.pairwise ? 0.1 : 0.04);
  MemorySource src(kc.width, rows, kc.weighting ? weights(n, kc.weighting == 2) : std::vector<double>{});
  Engine e;
  // The last option stays false for SDs with divisor N, as the reference has them. Options are set
  // before ACCRST, and ACCRST runs before the pass.
  e.opt = {kc.doublePrecision, kc.pairwise, kc.cross, false};
  ACCRST(e);
  SquareArrays a;
  const int rc = MATCMP(e, src, src.allVariables(), a);
  EXPECT_EQ(rc, 0);
  const bool casewise = !kc.pairwise;
  for (int i = 0; i < nv; ++i) {
    // Only pairs below the diagonal are stored, so i, the larger index, is the row variable and j
    // the column variable.
    for (int j = 0; j < i; ++j) {
      const int k = packedIndex(i, j);
      const PairRef p = reference(src, i, j, casewise, nv);
      const std::string at = std::string(kc.name) + " pair " + std::to_string(i) + "," + std::to_string(j);
      if (kc.cross) {
        // An absolute tolerance suits a coefficient within -1 to 1; a relative one would be too
        // strict for r near 0.
        EXPECT_NEAR(a.coef[k], static_cast<double>(p.rraw), kc.tol) << at;
        expectRel(a.como[k], p.mcp, kc.tol, at + " mean cross-product");
      } else {
        EXPECT_NEAR(a.coef[k], static_cast<double>(p.r), kc.tol) << at;
        // expectRel multiplies by the covariance again, which leaves an absolute bound of 10 * tol
        // * SDi * SDj. With SDs 1 and 2 and tol 2e-5 that is 4e-4, however small the covariance
        // is.
        expectRel(a.como[k], p.cov, static_cast<double>(10 * kc.tol * std::sqrt(p.vi * p.vj) / std::fabs(p.cov)),
                  at + " cov");
      }
      // Casewise, all pairs share the same cases, so the per-variable means and SDs checked after
      // this loop are enough.
      if (kc.pairwise) {
        expectRel(a.rowMean[k], p.mi, kc.tol, at + " row mean");
        expectRel(a.colMean[k], p.mj, kc.tol, at + " column mean");
        expectRel(a.rowSD[k], kc.cross ? p.rmsi : std::sqrt(p.vi), kc.tol, at + " row SD");
        expectRel(a.colSD[k], kc.cross ? p.rmsj : std::sqrt(p.vj), kc.tol, at + " column SD");
        // The pair count is the weight sum rounded half up, so 161.5 becomes 162.
        EXPECT_EQ(a.count[k], static_cast<std::int32_t>(std::floor(p.W + 0.5L))) << at;
      }
    }
    const PairRef d = reference(src, i, i, casewise, nv);
    expectRel(a.mean[i], d.mi, kc.tol, std::string(kc.name) + " mean");
    expectRel(a.sd[i], kc.cross ? d.rmsi : std::sqrt(d.vi), kc.tol, std::string(kc.name) + " SD");
  }
  if (casewise) {
    // The cast truncates, unlike the rounding of the pair counts: a W of 156.75 expects 156.
    EXPECT_EQ(e.jobopt.validCases, static_cast<std::int32_t>(reference(src, 0, 0, true, nv).W));
  }
}

// The double kernels get 1.2e-7, about 2^-23, the relative spacing of 4-byte floats, so little
// beyond the final rounding is tolerated; 2e-5 leaves room for error built up in 4-byte
// arithmetic. The names become test name suffixes and must be unique.
INSTANTIATE_TEST_SUITE_P(
    AllKernels, Kernels,
    ::testing::Values(
        KernelCase{"KCASE4", false, false, false, 4, 0, 2e-5}, KernelCase{"KCASE4w", false, false, false, 8, 1, 2e-5},
        KernelCase{"KCASE4x", false, false, true, 4, 1, 2e-5}, KernelCase{"KCASE4f", false, false, false, 4, 2, 2e-5},
        KernelCase{"KCASE8", true, false, false, 8, 0, 1.2e-7}, KernelCase{"KCASE8w", true, false, false, 8, 1, 1.2e-7},
        KernelCase{"KCASE8x", true, false, true, 8, 2, 1.2e-7}, KernelCase{"KCASE8s", true, false, false, 4, 1, 1.2e-7},
        KernelCase{"KPAIR4", false, true, false, 4, 0, 2e-5}, KernelCase{"KPAIR4w", false, true, false, 8, 1, 2e-5},
        KernelCase{"KPAIR4x", false, true, true, 4, 1, 2e-5}, KernelCase{"KPAIR4f", false, true, false, 8, 2, 2e-5},
        KernelCase{"KPAIR8", true, true, false, 8, 0, 1.2e-7}, KernelCase{"KPAIR8w", true, true, false, 8, 1, 1.2e-7},
        KernelCase{"KPAIR8x", true, true, true, 8, 1, 1.2e-7}, KernelCase{"KPAIR8f", true, true, true, 8, 2, 1.2e-7},
        KernelCase{"KPAIR8s", true, true, false, 4, 1, 1.2e-7}),
    [](const ::testing::TestParamInfo<KernelCase>& c) { return std::string(c.param.name); });

TEST(Kernels, DoubleCasewiseAccumulatorsAndTheirRounding) {
  const int n = 300, nv = 6;
  MemorySource src(8, fixture(n, 11, 0.03), weights(n, true));
  Engine e;
  // The other options keep their defaults, and the reference calls below rely on those being
  // casewise deletion and deviations from the mean.
  e.opt.doublePrecision = true;
  ACCRST(e);
  SquareArrays a;
  ASSERT_EQ(MATCMP(e, src, src.allVariables(), a), 0);
  for (int i = 0; i < nv; ++i) {
    const PairRef d = reference(src, i, i, true, nv);
    expectRel(a.mean8[i], d.mi, 1e-12, "mean8");
    expectRel(a.v8[i], d.vi, 1e-12, "V8");
    // Exact equality holds only if the 4-byte result is the 8-byte one rounded once; a separate
    // 4-byte computation would fail.
    EXPECT_EQ(a.mean[i], static_cast<float>(a.mean8[i]));
    EXPECT_EQ(a.sd[i], static_cast<float>(a.sd8[i]));
    for (int j = 0; j < i; ++j) {
      const int k = packedIndex(i, j);
      const PairRef p = reference(src, i, j, true, nv);
      expectRel(a.como8[k], p.cov, 1e-12, "covariance");
      expectRel(a.coef8[k], p.r, 1e-12, "r8");
      EXPECT_EQ(a.coef[k], static_cast<float>(a.coef8[k])) << "r is the 8-byte r correctly rounded";
    }
  }
}

// 8-byte data far from zero: double pairwise standardizes before narrowing to 4 bytes, so the
// offset costs no digits (narrowing first would leave about one).
TEST(Kernels, DoublePairwiseKeepsDigitsOfOffsetData) {
  Rows rows;
  unsigned s = 5;
  for (int c = 0; c < 400; ++c) {
    s = s * 1103515245u + 12345u;
    const double u = static_cast<double>((s >> 8) & 0xFFFF) / 65536.0;
    s = s * 1103515245u + 12345u;
    const double v = static_cast<double>((s >> 8) & 0xFFFF) / 65536.0;
    // Near 1e5 neighbouring 4-byte floats are 2^-7, about 0.0078, apart, so the 0.01 spread of the
    // first variable covers barely one step. Every seventh case lacks the second variable, leaving
    // 342 of 400 for the pair.
    rows.push_back({1e5 + 0.01 * u, c % 7 == 0 ? kMissing : 1e5 + 0.01 * (u + v)});
  }
  MemorySource src(8, rows);
  Engine e;
  e.opt = {true, true, false, false};
  ACCRST(e);
  SquareArrays a;
  ASSERT_EQ(MATCMP(e, src, src.allVariables(), a), 0);
  const PairRef p = reference(src, 1, 0, false, 2);
  EXPECT_NEAR(a.coef[packedIndex(1, 0)], static_cast<double>(p.r), 1e-5);
  expectRel(a.rowSD[packedIndex(1, 0)], std::sqrt(p.vi), 1e-5, "row SD");
  // At 1e5 this allows 0.01, just over one step of a 4-byte float.
  expectRel(a.rowMean[packedIndex(1, 0)], p.mi, 1e-7, "row mean");
}

// Many cases: the double pairwise second pass keeps its provisional updates in 8 bytes, so its
// results are the reference rounded to 4 bytes. Updating in 4 bytes drifts with the number of
// cases (about 1e-4 here) and fails this.
TEST(Kernels, DoublePairwiseHoldsItsDigitsOverManyCases) {
  const int n = 200000, nv = 6;
  MemorySource src(8, fixture(n, 3, 0.1));
  for (const bool cross : {false, true}) {
    Engine e;
    e.opt = {true, true, cross, false};
    ACCRST(e);
    SquareArrays a;
    ASSERT_EQ(MATCMP(e, src, src.allVariables(), a), 0);
    for (int i = 0; i < nv; ++i)
      for (int j = 0; j < i; ++j) {
        const int k = packedIndex(i, j);
        const PairRef p = reference(src, i, j, false, nv);
        const std::string at = (cross ? "cross " : "") + std::to_string(i) + "," + std::to_string(j);
        // The tolerance is relative even for r, so a coefficient near 0 must keep its digits too:
        // r = 0.002 may be off by only 2.4e-10.
        expectRel(a.coef[k], cross ? p.rraw : p.r, 1.2e-7, at + " r");
        expectRel(a.como[k], cross ? p.mcp : p.cov, 3e-7, at + " covariance");
        expectRel(a.rowMean[k], p.mi, 1.2e-7, at + " row mean");
        expectRel(a.colSD[k], cross ? p.rmsj : std::sqrt(p.vj), 1.2e-7, at + " column SD");
      }
  }
}

// Published values: R 4.2.2 on the tiny fixture below (cor with both deletions, cor of the
// replicated cases for whole weights, crossprod for raw moments, t.test paired).
TEST(Kernels, TinyFixtureAgainstR) {
  const Rows rows = {{1.5, 2, 10},   {2.25, 1, 9.5}, {kMissing, 4.5, 8}, {4, 3.25, 8.25},
                     {5.5, 6, kMissing}, {6, kMissing, 5}, {7.75, 8.5, 4.5}, {9, 7, 2}};
  // The five complete cases (0, 1, 3, 6, 7) weigh 1, 2, 3, 1 and 1, together 8. Each pair has six
  // valid cases under pairwise deletion.
  const std::vector<double> w = {1, 2, 1, 3, 1, 2, 1, 1};
  struct Run {
    bool dbl, pair, cross, weighted;
    // Expected r for the pairs (1,0), (2,0) and (2,1), in that order.
    double r[3];
  };
  const Run runs[] = {
      {true, true, false, false, {0.928798341722627, -0.985016874206052, -0.885159479991523}},
      {false, true, false, false, {0.928798341722627, -0.985016874206052, -0.885159479991523}},
      {true, false, false, false, {0.937584158650209, -0.988571303364518, -0.898668454921213}},
      {false, false, false, true, {0.943080133065379, -0.986776444979382, -0.907384942863829}},
      {true, false, false, true, {0.943080133065379, -0.986776444979382, -0.907384942863829}},
      {true, true, false, true, {0.935693120766587, -0.981130000480581, -0.893808321391689}},
      {false, true, false, true, {0.935693120766587, -0.981130000480581, -0.893808321391689}},
      {true, false, true, false, {0.981082893969807, 0.567248978771521, 0.552153315295996}},
  };
  for (const Run& run : runs) {
    MemorySource src(8, rows, run.weighted ? w : std::vector<double>{});
    Engine e;
    e.opt = {run.dbl, run.pair, run.cross, false};
    ACCRST(e);
    SquareArrays a;
    MATCMP(e, src, src.allVariables(), a);
    // Only double casewise results are held to the rounding of a 4-byte value; double pairwise
    // gets the wider bound because its data are narrowed on the way.
    const double tol = run.dbl && !run.pair ? 1e-7 : 2e-6;  // 4-byte results
    EXPECT_NEAR(a.coef[packedIndex(1, 0)], run.r[0], tol);
    EXPECT_NEAR(a.coef[packedIndex(2, 0)], run.r[1], tol);
    EXPECT_NEAR(a.coef[packedIndex(2, 1)], run.r[2], tol);
  }
  // Weighted casewise means and divisor-N SDs of the replicated cases.
  MemorySource src(8, rows, w);
  Engine e;
  e.opt.doublePrecision = true;
  ACCRST(e);
  SquareArrays a;
  MATCMP(e, src, src.allVariables(), a);
  // By hand: (1.5 + 2 * 2.25 + 3 * 4 + 7.75 + 9) / 8 = 34.75 / 8, exact in binary.
  EXPECT_DOUBLE_EQ(a.mean8[0], 4.34375);
  EXPECT_DOUBLE_EQ(a.mean8[2], 7.53125);
  EXPECT_NEAR(a.sd8[1], 2.54931822993913, 1e-13);
  // Paired t, casewise: cell (a, b) tests mean of b minus mean of a.
  MemorySource plain(8, rows);
  Engine t;
  t.opt.doublePrecision = true;
  ACCRST(t);
  SquareLayers l;
  ASSERT_EQ(SQRCMP(t, SquareKind::TTests, plain, plain.allVariables(), a, l), 0);
  // The layers are full 3 by 3 arrays, row times 3 plus column. Here the differences of the five
  // complete cases are 0.5, -1.25, -0.75, 0.75 and -2: mean -0.55 over standard error 0.5208 gives
  // -1.056.
  EXPECT_NEAR(l.coef[0 * 3 + 1], -1.0560337936221, 2e-6);
  EXPECT_NEAR(l.coef[1 * 3 + 2], 0.854981960070962, 2e-6);
  EXPECT_NEAR(l.coef[0 * 3 + 2], 0.643902847004105, 2e-6);
  // For t-tests the colMean layer holds the two-tailed p. The next check reads cell (2, 1), the
  // mirror of the t at (1, 2), because p is the same on both sides of the diagonal.
  EXPECT_NEAR(l.colMean[0 * 3 + 1], 0.350512928120135, 2e-6);
  EXPECT_NEAR(l.colMean[2 * 3 + 1], 0.440747997659285, 2e-6);
  EXPECT_NEAR(l.colMean[0 * 3 + 2], 0.554700694061705, 2e-6);
}

}  // namespace
}  // namespace zor::basic
