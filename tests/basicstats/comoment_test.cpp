// The blocked double-precision matrix kernels: against a long-double two-pass reference (1e-12
// relative in the 8-byte results, the stored 4-byte coefficients correctly rounded from it),
// the same bits whatever the thread count, and a pass stopped by its source.
#include "basicstats/core/comoment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "basicstats/core/square.h"
#include "tests/basicstats/kernel_settings.h"
#include "tests/basicstats/memory_source.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;
using test::near12;
using Rows = std::vector<std::vector<double>>;

constexpr int kVars = 7;

// Correlated values far from 0 (so that a one-pass formula would lose them), with weights of
// 0 (skipped), 1, 2.5 and 3, and a share of the values missing.
struct Fixture {
  Rows rows;
  std::vector<double> weights;
};

Fixture fixture(int n, double missingRate) {
  Fixture f;
  unsigned s = 12345;
  auto uniform = [&s] {
    s = s * 1664525u + 1013904223u;
    return (static_cast<double>(s >> 8) + 0.5) / 16777216.0;
  };
  for (int c = 0; c < n; ++c) {
    const double common = uniform() - 0.5;
    std::vector<double> row;
    for (int v = 0; v < kVars; ++v) {
      const double x = 1.0e6 * (v + 1) + (v % 3 - 1 + 0.3) * common + 0.4 * (uniform() - 0.5);
      row.push_back(uniform() < missingRate ? kMissing : x);
    }
    f.rows.push_back(row);
    const double w[4] = {1, 2.5, 3, 0};
    f.weights.push_back(c % 17 == 5 ? 0 : w[c % 3]);
  }
  return f;
}

// Weighted two-pass moments of i and j in long double over the cases the deletion takes.
struct Ref {
  long double W = 0, mi = 0, mj = 0, r = 0;
};

Ref reference(const MemorySource& src, int i, int j, bool casewise) {
  auto use = [&](std::size_t c) {
    if (!(src.weight(c) > 0)) return false;
    if (!casewise) return !src.missing(c, i) && !src.missing(c, j);
    for (int v = 0; v < kVars; ++v)
      if (src.missing(c, v)) return false;
    return true;
  };
  Ref p;
  long double si = 0, sj = 0;
  for (std::size_t c = 0; c < src.rows(); ++c) {
    if (!use(c)) continue;
    p.W += src.weight(c);
    si += src.weight(c) * static_cast<long double>(src.stored(c, i));
    sj += src.weight(c) * static_cast<long double>(src.stored(c, j));
  }
  p.mi = si / p.W;
  p.mj = sj / p.W;
  long double xx = 0, yy = 0, xy = 0;
  for (std::size_t c = 0; c < src.rows(); ++c) {
    if (!use(c)) continue;
    const long double w = src.weight(c), dx = src.stored(c, i) - p.mi, dy = src.stored(c, j) - p.mj;
    xx += w * dx * dx;
    yy += w * dy * dy;
    xy += w * dx * dy;
  }
  p.r = xy / std::sqrt(xx * yy);
  return p;
}

// The stored 4-byte value is the reference rounded, unless the reference lies within 1e-12 of
// a rounding boundary.
bool correctlyRounded(long double ref, float got) {
  return got == static_cast<float>(ref) || got == static_cast<float>(ref * (1 + 1e-12L)) ||
         got == static_cast<float>(ref * (1 - 1e-12L));
}

// Runs the kernels with a thread count and small chunks (many blocks and chunks).
class Blocked : public test::KernelSettings {
 protected:
  Blocked() : KernelSettings(1000) {}
  SquareArrays run(MemorySource& src, bool pairwise, int n, int* rc = nullptr) {
    threads(n);
    Engine e;
    e.opt = {true, pairwise, false, false};
    ACCRST(e);
    SquareArrays a;
    const int r = MATCMP(e, src, src.allVariables(), a);
    if (rc) *rc = r;
    validWeight = e.jobopt.validWeight;
    return a;
  }
  double validWeight = 0;
};

TEST_F(Blocked, CasewiseAgreesWithTheTwoPassReference) {
  for (int width : {8, 4}) {
    const Fixture f = fixture(5000, 0.03);
    MemorySource src(width, f.rows, f.weights);
    int rc = -1;
    const SquareArrays a = run(src, false, 3, &rc);
    ASSERT_EQ(rc, 0);
    for (int i = 0; i < kVars; ++i)
      for (int j = 0; j < i; ++j) {
        const Ref ref = reference(src, i, j, true);
        const int k = packedIndex(i, j);
        EXPECT_TRUE(near12(ref.r, a.coef8[k])) << width << " " << i << "," << j;
        EXPECT_TRUE(correctlyRounded(ref.r, a.coef[k])) << width << " " << i << "," << j;
        EXPECT_TRUE(near12(ref.mi, a.mean8[i]));
        if (j == 0) {
          EXPECT_DOUBLE_EQ(validWeight, static_cast<double>(ref.W));
        }
      }
  }
}

TEST_F(Blocked, PairwiseAgreesWithTheTwoPassReference) {
  const Fixture f = fixture(5000, 0.1);
  MemorySource src(8, f.rows, f.weights);
  int rc = -1;
  const SquareArrays a = run(src, true, 3, &rc);
  ASSERT_EQ(rc, 0);
  for (int i = 0; i < kVars; ++i)
    for (int j = 0; j < i; ++j) {
      const Ref ref = reference(src, i, j, false);
      const int k = packedIndex(i, j);
      // The 8-byte second-pass accumulators on standardized values give the pair's r and means.
      const double c = a.como8[k] / a.weight[k];
      EXPECT_TRUE(near12(ref.r, c / (std::sqrt(a.rowV8[k]) * std::sqrt(a.colV8[k])))) << i << "," << j;
      EXPECT_TRUE(near12(ref.mi, a.rowMean8[k] * a.sd8[i] + a.mean8[i])) << i << "," << j;
      EXPECT_TRUE(near12(ref.mj, a.colMean8[k] * a.sd8[j] + a.mean8[j])) << i << "," << j;
      EXPECT_EQ(a.weight[k], static_cast<double>(ref.W));
      EXPECT_TRUE(correctlyRounded(ref.r, a.coef[k])) << i << "," << j;
    }
}

// Whether the chunks are read by one thread or by the workers themselves, with any number of
// them, the results keep their bits.
TEST_F(Blocked, ResultsDoNotDependOnTheThreadCountOrWhoReads) {
  for (bool pairwise : {false, true}) {
    const Fixture f = fixture(7000, pairwise ? 0.1 : 0.0);
    MemorySource src(8, f.rows, f.weights);
    const SquareArrays one = run(src, pairwise, 1);
    for (bool bulk : {false, true})
      for (int threads : {2, 5, 16}) {
        src.bulk = bulk;
        const SquareArrays many = run(src, pairwise, threads);
        for (std::size_t k = 0; k < one.coef.size(); ++k) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(one.como8[k]), std::bit_cast<std::uint64_t>(many.como8[k]))
              << k << " " << bulk << " " << threads;
          EXPECT_EQ(std::bit_cast<std::uint32_t>(one.coef[k]), std::bit_cast<std::uint32_t>(many.coef[k])) << k;
        }
      }
  }
}

// A source that stops (a read error or a confirmed break) at a given case.
class StoppingSource : public MemorySource {
 public:
  StoppingSource(Rows rows, std::int32_t stopAt) : MemorySource(8, std::move(rows)), stopAt_(stopAt) {}
  int RDCASE(std::int32_t caseno, CaseRecord& rec) override {
    return caseno == stopAt_ ? 2 : MemorySource::RDCASE(caseno, rec);
  }

 private:
  std::int32_t stopAt_;
};

TEST_F(Blocked, AStoppedPassEndsTheComputation) {
  for (bool pairwise : {false, true})
    for (std::int32_t at : {1, 2500}) {
      StoppingSource src(fixture(4000, 0.05).rows, at);
      int rc = -1;
      run(src, pairwise, 4, &rc);
      EXPECT_EQ(rc, 3) << pairwise << " " << at;
    }
}

// Read in bulk: a run that fails is reported once, a break at a poll stops the pass.
TEST_F(Blocked, ABulkReadErrorOrBreakEndsTheComputation) {
  for (bool pairwise : {false, true})
    for (bool fails : {true, false}) {
      MemorySource src(8, fixture(8000, 0.05).rows);
      src.bulk = true;
      if (fails)
        src.failRunAt = 6500;
      else
        src.breakAtPoll = 1;
      int rc = -1;
      run(src, pairwise, 4, &rc);
      EXPECT_EQ(rc, 3) << pairwise << " " << fails;
      EXPECT_EQ(src.failures, fails ? 1 : 0);
    }
}

TEST(KernelThreads, TheEnvironmentSettingOverridesTheMachine) {
  const char* before = std::getenv("ZOR_THREADS");
  const std::string saved = before ? before : "";
  unsetenv("ZOR_THREADS");
  const int machine = kernelThreads();
  EXPECT_GE(machine, 1);
  setenv("ZOR_THREADS", "3", 1);
  EXPECT_EQ(kernelThreads(), 3);
  for (const char* bad : {"0", "x", "-2", "3x", ""}) {
    setenv("ZOR_THREADS", bad, 1);
    EXPECT_EQ(kernelThreads(), machine) << bad;
  }
  if (before)
    setenv("ZOR_THREADS", saved.c_str(), 1);
  else
    unsetenv("ZOR_THREADS");
}

}  // namespace
}  // namespace zor::basic
