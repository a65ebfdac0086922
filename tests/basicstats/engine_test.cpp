// The engine's edge cases: weights, the missing-data and zero-variance warnings, the clamp, the
// dependent t, the 8-byte weight totals, and the vectorised passes against the scalar formulas.
#include "basicstats/core/engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "basicstats/core/marker.h"
#include "basicstats/core/square.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/recording_sink.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;
using Rows = std::vector<std::vector<double>>;

// Keeps the engine beside the arrays it filled, because the warnings and case totals stay in the
// engine while the coefficients, means and deviations are in the arrays.
struct Computed {
  Engine e;
  SquareArrays a;
  int rc = 0;
};

// Runs one whole matrix computation on a new engine, so no total or warning carries over from an
// earlier run. The result code is stored, not checked: a constant variable gives 2 and the arrays
// are still worth reading.
Computed compute(MemorySource& src, Options opt) {
  Computed r;
  r.e.opt = opt;
  ACCRST(r.e);
  r.rc = MATCMP(r.e, src, src.allVariables(), r.a);
  return r;
}

// The flags are double precision, pairwise deletion, cross-products and t-tests, in that order.
// The first four rows cover both precisions with both deletion rules; the last two add
// cross-products to the single casewise and the double pairwise pass.
const Options kAllKernels[] = {{false, false, false, false}, {true, false, false, false},
                               {false, true, false, false},  {true, true, false, false},
                               {false, false, true, false},  {true, true, true, false}};

// A weight of 2 on the third case must equal a second copy of it. Both sources read 1+1+2+1+1 = 6
// cases; casewise, the two incomplete rows drop out and 4 remain valid.
TEST(Engine, WeightTwoCountsTwice) {
  const Rows rows = {{1, 4, 2}, {2, kMissing, 3}, {3.5, 7, 1}, {5, 6, kMissing}, {6, 9, 8}};
  Rows twice = rows;
  twice.push_back(rows[2]);
  MemorySource weighted(8, rows, {1, 1, 2, 1, 1});
  MemorySource replicated(8, twice);
  for (const Options& o : kAllKernels) {
    const Computed w = compute(weighted, o), d = compute(replicated, o);
    // The copy is appended at the end, so the two runs add in a different order and may round
    // differently. The tight bound is kept for double casewise; the other passes get 1e-5.
    const double tol = o.doublePrecision && !o.pairwise ? 1e-7 : 1e-5;
    for (std::size_t k = 0; k < w.a.coef.size(); ++k) {
      EXPECT_NEAR(w.a.coef[k], d.a.coef[k], tol) << k;
      EXPECT_NEAR(w.a.como[k], d.a.como[k], tol * 10) << k;
      EXPECT_EQ(w.a.count[k], d.a.count[k]) << k;
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(w.a.mean[i], d.a.mean[i], tol * 10);
      EXPECT_NEAR(w.a.sd[i], d.a.sd[i], tol * 10);
    }
    EXPECT_EQ(w.e.jobopt.validCases, d.e.jobopt.validCases);
    EXPECT_EQ(w.e.jobopt.casesRead, d.e.jobopt.casesRead);
  }
}

TEST(Engine, MissingDataWarningNeedsLessThanHalf) {
  struct C {
    Rows rows;
    bool pairwise;
    bool warned;
  };
  // The casewise rows have 2 of 4 valid cases, then 2 of 5. In the pairwise rows the second
  // variable is present in 2 of 5 cases, then in 3 of 5, while the first is never missing.
  const C cases[] = {
      // casewise: exactly half the weight valid is no warning, less is
      {{{1, 2}, {2, kMissing}, {3, 1}, {kMissing, 5}}, false, false},
      {{{1, 2}, {2, kMissing}, {3, 1}, {kMissing, 5}, {4, kMissing}}, false, true},
      // pairwise: one variable missing in most cases warns though most cases have some value
      {{{1, 2}, {2, kMissing}, {3, 1}, {4, kMissing}, {5, kMissing}}, true, true},
      {{{1, 2}, {2, kMissing}, {3, 1}, {4, 3}, {5, kMissing}}, true, false},
  };
  for (const C& c : cases) {
    MemorySource src(8, c.rows);
    Computed r = compute(src, {false, c.pairwise, false, false});
    EXPECT_EQ(r.e.jobopt.missingFlag, c.warned);
    // The missing-data warning is bit 1 of the code. The mask leaves out the zero-variance
    // warning, which has the value 2.
    EXPECT_EQ(r.e.warningCode & 1, c.warned ? 1 : 0);
  }
  // Casewise: a case with one missing value is absent from every pair.
  MemorySource src(8, {{1, 2, 3}, {2, 1, kMissing}, {3, 5, 4}, {4, 4, 6}});
  // The third row lacks its last value, so its 1 must not enter the second variable's mean: (2 + 5
  // + 4) / 3 = 11/3. Had it counted, the mean would be 3.
  Computed r = compute(src, {true, false, false, false});
  EXPECT_EQ(r.e.jobopt.validCases, 3);
  EXPECT_EQ(r.e.jobopt.casesRead, 4);
  EXPECT_DOUBLE_EQ(r.a.mean8[1], 11.0 / 3.0);
}

// The middle variable is 5 in every case. Each coefficient that involves it becomes a marker, its
// own diagonal included, while the other pair keeps a number and the diagonal of a varying
// variable is exactly 1.
TEST(Engine, ConstantVariableGivesMarkersOrMessage32) {
  const Rows rows = {{1, 5, 2}, {2, 5, 1}, {3, 5, 4}, {4, 5, 3}};
  for (const Options& o : {Options{false, false, false, false}, Options{true, false, false, false},
                           Options{false, true, false, false}}) {
    MemorySource src(8, rows);
    Computed r = compute(src, o);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.e.warningCode, 2);
    EXPECT_TRUE(isMark4(r.a.coef[packedIndex(1, 0)]));
    EXPECT_TRUE(isMark4(r.a.coef[packedIndex(2, 1)]));
    EXPECT_TRUE(isMark4(r.a.coef[packedIndex(1, 1)]));
    EXPECT_FALSE(isMark4(r.a.coef[packedIndex(2, 0)]));
    EXPECT_EQ(r.a.coef[packedIndex(2, 2)], 1.0f);
  }
  // Cross-products mode: the constant's root mean square is 5 and its coefficients exist.
  {
    // Deviations are taken from 0 here, so the sd slot holds sqrt(25) = 5 and there is no zero
    // variance to divide by.
    MemorySource src(8, rows);
    Computed r = compute(src, {false, false, true, false});
    EXPECT_FLOAT_EQ(r.a.sd[1], 5.0f);
    EXPECT_FALSE(isMark4(r.a.coef[packedIndex(1, 0)]));
  }
  // Double pairwise stops at the first pass: message 32 and back to the job panel.
  test::RecordingSink sink;
  MemorySource src(8, rows);
  Engine e;
  e.opt = {true, true, false, false};
  ACCRST(e);
  SquareArrays a;
  SquareLayers l;
  EXPECT_EQ(SQRCMP(e, SquareKind::Correlations, src, src.allVariables(), a, l), 4);
  EXPECT_EQ(e.jobopt.status, 4);
  ASSERT_EQ(sink.messages, std::vector<int>{32});
  // No valid case at all: message 31.
  MemorySource empty(8, {{kMissing, 1}, {2, kMissing}});
  Engine e2;
  ACCRST(e2);
  EXPECT_EQ(SQRCMP(e2, SquareKind::Correlations, empty, empty.allVariables(), a, l), 4);
  EXPECT_EQ(sink.messages, (std::vector<int>{32, 31}));
}

// Rounding can carry a coefficient a hair past 1, so CORFN4 cuts it back on both sides. The zero
// flag must stay false through both cuts; a first argument of 0 then raises it and yields a marker
// in place of a quotient.
TEST(Engine, CoefficientIsClampedToOne) {
  bool zero = false;
  float r, c = 1.0000001f;
  CORFN4(1.0, c, 0.0f, 1.0f, r, zero, false);
  EXPECT_EQ(r, 1.0f);
  c = -1.0000001f;
  CORFN4(1.0, c, 0.0f, 1.0f, r, zero, false);
  EXPECT_EQ(r, -1.0f);
  EXPECT_FALSE(zero);
  c = 1.0f;
  CORFN4(0.0, c, 0.0f, 1.0f, r, zero, false);
  EXPECT_TRUE(isMark4(r));
  EXPECT_TRUE(zero);
  // Proportional variables in cross-products mode: r = 1 though the means are not 0, and the
  // regression line goes through the origin.
  MemorySource src(8, {{1, 3}, {2, 6}, {4, 12}, {7, 21}});
  for (const Options& o : {Options{false, false, true, false}, Options{true, true, true, false},
                           Options{false, true, true, false}}) {
    Computed run = compute(src, o);
    // A tolerance alone would let 1.0000001 through, so the next line also requires that the
    // magnitude does not pass 1.
    EXPECT_NEAR(run.a.coef[packedIndex(1, 0)], 1.0f, 1e-6f);
    EXPECT_LE(std::fabs(run.a.coef[packedIndex(1, 0)]), 1.0f);
  }
  float a, b;
  // The slope is 1 x 6 / 2 = 3. The last argument forces the line through the origin, so the
  // intercept is 0 although 3 x 4 is not 8. A marker in place of the coefficient makes both
  // results markers.
  REGLN4(1.0f, 8.0f, 4.0f, 6.0f, 2.0f, a, b, true);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 3.0f);
  REGLN4(MARK4, 8.0f, 4.0f, 6.0f, 2.0f, a, b, false);
  EXPECT_TRUE(isMark4(a) && isMark4(b));
}

TEST(Engine, DependentT) {
  struct C {
    std::int32_t n;
    float mx, my, sx, sy, r;
    bool marker;
    float t, p;
  };
  // With V = sx² + sy² - 2 r sx sy, the second row has 4 + 1 - 2 = 3 and the third 1 + 1 - 2 = 0.
  // In the last row a marker for r counts as no correlation: V = 5, D = 2, and t = 2 x sqrt(5 - 1)
  // / sqrt(5), about 1.789. A p of 0 in the table means that p is not compared.
  const C cases[] = {
      {1, 3, 1, 2, 1, 0.5f, true, 0, 0},        // n = 1: markers
      {10, 2, 2, 2, 1, 0.5f, false, 0.0f, 1.0f},  // D = 0, V > 0: t = 0, p = 1
      {10, 2, 2, 1, 1, 1.0f, true, 0, 0},       // V = 0
      {5, 3, 1, 2, 1, MARK4, false, 2.0f * std::sqrt(4.0f) / std::sqrt(5.0f), 0},
  };
  for (const C& c : cases) {
    // The variable t goes in holding the correlation and comes out holding the t value, so it has
    // to be loaded again for each case.
    float t = c.r, D, SDD, p;
    DEPTT4(c.n, c.mx, c.my, c.sx, c.sy, t, D, SDD, p, false);
    EXPECT_EQ(D, c.mx - c.my);
    if (c.marker) {
      EXPECT_TRUE(isMark4(t) && isMark4(p));
      EXPECT_EQ(SDD, 0.0f);
    } else {
      EXPECT_NEAR(t, c.t, 1e-6f);
      if (c.p > 0) {
        EXPECT_EQ(p, c.p);
      }
    }
  }
  // Layers: t(a, b) = -t(b, a), D(a, b) = mean b - mean a, p symmetric, the diagonal markers.
  MemorySource src(8, {{1, 2, 5}, {2, 2.5, 3}, {3, 5, 4}, {4, 4, 8}, {6, 7.5, 6}, {kMissing, 1, 2}});
  for (bool pairwise : {false, true}) {
    Engine e;
    e.opt = {true, pairwise, false, true};
    ACCRST(e);
    SquareArrays a;
    SquareLayers l;
    ASSERT_EQ(SQRCMP(e, SquareKind::TTests, src, src.allVariables(), a, l), 0);
    // The layers are full 3 x 3 matrices indexed row x 3 + column, unlike the packed triangle of
    // the arrays. Comparing with EXPECT_EQ demands that the two halves mirror each other exactly,
    // not just within rounding.
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(isMark4(l.coef[i * 3 + i]));
      for (int j = 0; j < 3; ++j) {
        if (i == j) continue;
        EXPECT_EQ(l.coef[i * 3 + j], -l.coef[j * 3 + i]);
        EXPECT_EQ(l.rowMean[i * 3 + j], -l.rowMean[j * 3 + i]);
        EXPECT_EQ(l.colMean[i * 3 + j], l.colMean[j * 3 + i]);
        EXPECT_EQ(l.rowSD[i * 3 + j], l.rowSD[j * 3 + i]);
      }
    }
    // Casewise, all pairs share the same five complete cases, so the difference can be checked
    // against the overall means. Pairwise, each pair has its own cases: the last row counts for
    // the second and third variables but not for the first.
    if (!pairwise) {
      EXPECT_FLOAT_EQ(l.rowMean[0 * 3 + 1], a.mean[1] - a.mean[0]);
    }
  }
}

// A 4-byte real has 24 significant bits, so at 2^24 = 16,777,216 adding 1 no longer changes it.
// The loop runs past that point one unit at a time.
TEST(Engine, WeightTotalsAreKeptInEightBytes) {
  CaseWeight g;
  double W = 0, newW;
  float ratio;
  for (int i = 0; i < 17000000; ++i) WADD4(g, W, newW, ratio);
  EXPECT_EQ(W, 17000000.0);  // a 4-byte total stops at 16,777,216
  // The first case alone brings the total to that limit, at value 0. The two unit weights that
  // follow must still count, giving 16777218 cases and a mean of 2 / 16777218.
  MemorySource src(4, {{0.0}, {1.0}, {1.0}}, {16777216.0, 1.0, 1.0});
  for (const Options& o : kAllKernels) {
    Computed r = compute(src, o);
    EXPECT_EQ(r.e.jobopt.validCases, 16777218);
    EXPECT_EQ(r.e.jobopt.casesRead, 16777218);
    EXPECT_NEAR(r.a.mean[0], 2.0 / 16777218.0, 1e-13);
  }
  std::int32_t counts[3];
  const double w[3] = {2.5, -2.5, 2.4999};
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, while 2.4999 falls to 2.
  for (int k = 0; k < 3; ++k) CNTRND(w, counts, k);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], -3);
  EXPECT_EQ(counts[2], 2);
  // A packed triangle with its diagonal takes n(n + 1) / 2 cells: 50 x 51 / 2 = 1275.
  EXPECT_EQ(TRISIZ(50), 1275);
  EXPECT_EQ(TRISIZ(100), 5050);
}

// The vectorised single-precision pairwise pass does, lane by lane, what the scalar formulas
// do: same bits.
TEST(Engine, SinglePairwisePassMatchesTheScalarFormulasBitForBit) {
  // Nineteen variables do not divide evenly into lanes of 4 or 8, so the leftover lanes are
  // exercised as well as the full ones.
  const int nv = 19, n = 150;
  Rows rows;
  unsigned s = 3;
  for (int c = 0; c < n; ++c) {
    std::vector<double> row;
    for (int v = 0; v < nv; ++v) {
      // A fixed seed makes each run see the same data. The upper 24 bits divided by 2^24 give a
      // number from 0 up to but not including 1, and values under 0.08 become missing.
      s = s * 1664525u + 1013904223u;
      const double u = static_cast<double>(s >> 8) / 16777216.0;
      row.push_back(u < 0.08 ? kMissing : 3 * u + v + 0.1 * c);
    }
    rows.push_back(row);
  }
  for (bool weighted : {false, true}) {
    std::vector<double> w;
    for (int c = 0; c < n; ++c) w.push_back(weighted ? 1 + c % 4 : 1);
    MemorySource src(4, rows, w);
    Computed run = compute(src, {false, true, false, false});
    // Scalar reference: PMPAR4 for each pair, WADD4 + PMUPD4 on the diagonal.
    SquareArrays ref;
    ref.resize(nv);
    CaseWeight g;
    for (int c = 0; c < n; ++c) {
      // The weight applies to every update of this case, so it is set before the first pair. Each
      // pair then tests its own two values for missing data and keeps its own total in the packed
      // triangle.
      g.w4 = static_cast<float>(w[c]);
      for (int i = 0; i < nv; ++i) {
        if (src.missing(c, i)) continue;
        const float x = static_cast<float>(src.stored(c, i));
        for (int j = 0; j < i; ++j) {
          if (src.missing(c, j)) continue;
          const int k = packedIndex(i, j);
          PMPAR4(g, x, static_cast<float>(src.stored(c, j)), ref.weight[k], ref.rowMean[k], ref.rowSD[k],
                 ref.colMean[k], ref.colSD[k], ref.como[k]);
        }
        const int kd = packedIndex(i, i);
        double newW;
        float ratio, old;
        // WADD4 comes first because PMUPD4 needs the new total and the ratio it returns. PMPAR4
        // above is handed the pair's total itself, so it has no such step before it.
        WADD4(g, ref.weight[kd], newW, ratio);
        PMUPD4(g, x, ref.rowMean[kd], ref.rowSD[kd], newW, ratio, old, false);
      }
    }
    Engine e;
    ACCRST(e);
    SquareArrays pass;
    pass.resize(nv);
    // KPASS2 is called directly on empty arrays, so the comparison is with the running means and
    // sums as the pass leaves them.
    ASSERT_EQ(KPASS2(e, src, src.allVariables(), pass, nullptr, nullptr), 0);
    for (std::size_t k = 0; k < ref.coef.size(); ++k) {
      // Comparing bit patterns is stricter than comparing reals, where 0.0 equals -0.0. One
      // operation done in another order inside the vector pass could already fail here.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(pass.rowMean[k]), std::bit_cast<std::uint32_t>(ref.rowMean[k])) << k;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(pass.colMean[k]), std::bit_cast<std::uint32_t>(ref.colMean[k])) << k;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(pass.rowSD[k]), std::bit_cast<std::uint32_t>(ref.rowSD[k])) << k;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(pass.colSD[k]), std::bit_cast<std::uint32_t>(ref.colSD[k])) << k;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(pass.como[k]), std::bit_cast<std::uint32_t>(ref.como[k])) << k;
      EXPECT_EQ(pass.weight[k], ref.weight[k]) << k;
    }
  }
}

}  // namespace
}  // namespace zor::basic

namespace zor::basic {
namespace {

// Codes count from 1 and the last factor moves fastest, so sizes 2, 3 and 4 give strides of 12, 4
// and 1. Cell (2,3,1) is therefore number 1 + 12 + 8 + 0 = 21.
TEST(CellOdometer, WalksAndPools) {
  const std::int16_t sizes[3] = {2, 3, 4};
  std::int16_t index[3] = {2, 3, 1};
  EXPECT_EQ(CELIDX(3, index, sizes), 1 + 1 * 12 + 2 * 4 + 0);
  // Hold the middle factor at code 2: cells (1,2,1..4), (2,2,1..4).
  const std::int16_t held[3] = {0, 2, 0};
  // A 0 in the held list leaves a factor free. The caller puts the held code into the start
  // position itself, and the loop visits before it steps because the start is already one of the
  // cells.
  std::int16_t at[3] = {1, 2, 1};
  std::vector<int> visited;
  do visited.push_back(CELIDX(3, at, sizes));
  while (CELNXT(3, at, held, sizes));
  EXPECT_EQ(visited, (std::vector<int>{5, 6, 7, 8, 17, 18, 19, 20}));
  // CELNX2 reports the position that advanced.
  const std::int16_t map[2] = {2, 0};
  std::int16_t ix[2] = {1, 2};
  int pos;
  EXPECT_EQ(CELNX2(2, ix, map, sizes, pos), 1);
  EXPECT_EQ(ix[0], 2);
  EXPECT_EQ(ix[1], 1);
  EXPECT_EQ(CELNX2(2, ix, map, sizes, pos), 2);
  int steps = 0;
  while (CELNX2(2, ix, map, sizes, pos) != 0) ++steps;
  EXPECT_EQ(steps, 4);  // (3,1) (3,2) (4,1) (4,2)
  EXPECT_EQ(pos, 0);
  // Pooling three cells of one factor (one empty): {1,2,3}, {}, {10, 14}.
  const std::int16_t one[1] = {3};
  const std::int16_t none[1] = {0};
  const double counts[3] = {3, 0, 2}, means[3] = {2, 0, 12}, vars[3] = {2.0 / 3, 0, 4};
  std::int32_t n;
  double m, v;
  CaseWeight g;
  // The pooled mean is (3 x 2 + 2 x 12) / 5 = 6. The sum of squares is 2 + 8 within the cells plus
  // 3 x 16 + 2 x 36 between them, 130 in all, and 130 / 5 = 26. The empty cell adds nothing, and
  // the case weight is 1 afterwards.
  CELPOL(n, m, v, counts, means, vars, 1, one, none, g);
  EXPECT_EQ(n, 5);
  EXPECT_DOUBLE_EQ(m, 6.0);
  // Divisor-N variance of {1,2,3,10,14}: mean 6, SS = 25+16+9+16+64 = 130.
  EXPECT_DOUBLE_EQ(v, 26.0);
  EXPECT_EQ(g.w4, 1.0f);
}

}  // namespace
}  // namespace zor::basic
