// The parallel passes of the descriptive statistics, the breakdowns and the t-test: against a long-double
// two-pass reference (1e-12 relative in the 8-byte accumulators), with case weights, missing
// data and values far from 0; the same bits whatever the thread count and whether the chunks
// are read by one thread or by the workers; and a pass stopped by its source.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "basicstats/core/breakdown.h"
#include "basicstats/core/casepass.h"
#include "basicstats/core/describe.h"
#include "basicstats/core/ttest.h"
#include "tests/basicstats/breakdown_job.h"
#include "tests/basicstats/kernel_settings.h"
#include "tests/basicstats/memory_source.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;
using test::near12;
using Rows = std::vector<std::vector<double>>;

// Two grouping variables (codes 1-3 and 1-2, a share missing), then four skewed variables far
// from 0 with a share missing; weights 0 (skipped), 1, 2.5 and 3.
struct Data {
  Rows rows;
  std::vector<double> weights;
};

Data data(int n) {
  Data d;
  unsigned s = 777;
  auto uniform = [&s] {
    s = s * 1664525u + 1013904223u;
    return (static_cast<double>(s >> 8) + 0.5) / 16777216.0;
  };
  for (int c = 0; c < n; ++c) {
    std::vector<double> row = {1.0 + std::floor(3.0 * uniform()), uniform() < 0.03 ? kMissing : 1.0 + std::floor(2.0 * uniform())};
    for (int v = 0; v < 4; ++v) {
      const double x = 1.0e6 * (v + 1) + row[0] * 3.0 - std::log(uniform()) * (v + 1);
      row.push_back(uniform() < 0.05 ? kMissing : x);
    }
    d.rows.push_back(row);
    const double w[3] = {1, 2.5, 3};
    d.weights.push_back(c % 13 == 4 ? 0 : w[c % 3]);
  }
  return d;
}

// Weight, mean and the central moments (sums of powers of deviations over W) in long double.
struct Ref {
  long double W = 0, mean = 0, m2 = 0, m3 = 0, m4 = 0;
};

template <class Take>
Ref reference(const MemorySource& src, int v, Take take) {
  // Sums of the values less the first one (exact in long double), so that the mean carries
  // the digits the third moment needs.
  Ref r;
  long double s = 0, x0 = 0;
  bool first = true;
  for (std::size_t c = 0; c < src.rows(); ++c) {
    if (!(src.weight(c) > 0) || src.missing(c, v) || !take(c)) continue;
    if (first) x0 = src.stored(c, v), first = false;
    r.W += src.weight(c);
    s += src.weight(c) * (static_cast<long double>(src.stored(c, v)) - x0);
  }
  const long double m = s / r.W;
  r.mean = x0 + m;
  for (std::size_t c = 0; c < src.rows(); ++c) {
    if (!(src.weight(c) > 0) || src.missing(c, v) || !take(c)) continue;
    const long double d = (src.stored(c, v) - x0) - m, w = src.weight(c);
    r.m2 += w * d * d;
    r.m3 += w * d * d * d;
    r.m4 += w * d * d * d * d;
  }
  r.m2 /= r.W, r.m3 /= r.W, r.m4 /= r.W;
  return r;
}

// Small chunks (many of them) and a thread count of the test's choosing.
class CorePasses : public test::KernelSettings {
 protected:
  CorePasses() : KernelSettings(700) {}
  DescTable describe(MemorySource& src, int n, Engine* out = nullptr) {
    threads(n);
    Engine e;
    DescTable t;
    DescOptions o;
    o.skewKurt = true;
    EXPECT_TRUE(DESPAS(e, src, src.allVariables(), o, t));
    if (out) *out = e;
    return t;
  }
  // The t-test of variables 3-6 by the codes 1 and 3 of variable 1.
  TtindTable ttest(MemorySource& src, int n, bool pairwise, TtindWeights& w) {
    threads(n);
    Engine e;
    e.opt.pairwise = pairwise;
    const VarList all = src.allVariables();
    TtindSplit split{all.slot[0], all.mdcode[0], 1.0f, 3.0f};
    VarList deps;
    for (int v = 2; v < 6; ++v) {
      deps.slot.push_back(all.slot[static_cast<std::size_t>(v)]);
      deps.mdcode.push_back(all.mdcode[static_cast<std::size_t>(v)]);
    }
    TtindTable t;
    EXPECT_TRUE(TTPASS(e, src, split, deps, t, w));
    return t;
  }
  BdData breakdown(MemorySource& src, int n) {
    threads(n);
    BdData d = test::breakdownJob(src, {1, 2}, 3);
    for (int v = 4; v <= 6; ++v) {
      const VarList all = src.allVariables();
      d.dep.slot.push_back(all.slot[static_cast<std::size_t>(v - 1)]);
      d.dep.mdcode.push_back(all.mdcode[static_cast<std::size_t>(v - 1)]);
      d.depNumbers.push_back(static_cast<std::int16_t>(v));
    }
    EXPECT_EQ(BDPAS1(src, d), 0);
    EXPECT_EQ(BDPAS2(src, d), 0);
    return d;
  }
};

TEST_F(CorePasses, DescriptiveMomentsAgreeWithTheTwoPassReference) {
  for (int width : {8, 4}) {
    const Data d = data(9000);
    MemorySource src(width, d.rows, d.weights);
    src.bulk = width == 8;
    Engine e;
    const DescTable t = describe(src, 3, &e);
    long double total = 0;
    for (std::size_t c = 0; c < src.rows(); ++c) total += src.weight(c) > 0 ? src.weight(c) : 0;
    EXPECT_EQ(e.jobopt.totalWeight, static_cast<double>(total));
    for (int v = 0; v < 6; ++v) {
      SCOPED_TRACE(std::to_string(width) + " var " + std::to_string(v));
      const Ref r = reference(src, v, [](std::size_t) { return true; });
      const int j = v + 1;
      EXPECT_EQ(t.at(j, kDescN), static_cast<double>(r.W));
      EXPECT_TRUE(near12(r.mean, t.at(j, kDescMean)));
      EXPECT_TRUE(near12(r.m2, t.at(j, kDescSD)));
      if (v >= 2) {  // the skewed ones: the grouping codes have a 3rd moment near 0
        EXPECT_TRUE(near12(r.m3, t.at(j, kDescSkew)));
        EXPECT_TRUE(near12(r.m4, t.at(j, kDescKurt)));
      }
      double lo = 1e300, hi = -1e300;
      for (std::size_t c = 0; c < src.rows(); ++c)
        if (src.weight(c) > 0 && !src.missing(c, v)) lo = std::min(lo, src.stored(c, v)), hi = std::max(hi, src.stored(c, v));
      EXPECT_EQ(t.at(j, kDescMin), lo);
      EXPECT_EQ(t.at(j, kDescMax), hi);
    }
  }
}

TEST_F(CorePasses, BreakdownCellsAgreeWithTheTwoPassReference) {
  const Data d = data(9000);
  MemorySource src(8, d.rows, d.weights);
  src.bulk = true;
  const BdData b = breakdown(src, 4);
  ASSERT_EQ(b.cells, 6);
  for (int dep = 0; dep < 4; ++dep)
    for (int g1 = 1; g1 <= 3; ++g1)
      for (int g2 = 1; g2 <= 2; ++g2) {
        SCOPED_TRACE(std::to_string(dep) + " cell " + std::to_string(g1) + "," + std::to_string(g2));
        const Ref r = reference(src, 2 + dep, [&](std::size_t c) {
          return d.rows[c][0] == g1 && d.rows[c][1] == g2;
        });
        const auto e = static_cast<std::size_t>((g1 - 1) * 2 + g2 - 1 + dep * b.cells);
        EXPECT_EQ(b.W[e], static_cast<double>(r.W));
        EXPECT_TRUE(near12(r.mean, b.M[e] + b.origin[static_cast<std::size_t>(dep)]));
        EXPECT_TRUE(near12(r.m2, b.V[e]));
      }
}

TEST_F(CorePasses, TtestGroupsAgreeWithTheTwoPassReference) {
  const Data d = data(9000);
  MemorySource src(8, d.rows, d.weights);
  src.bulk = true;
  for (bool pairwise : {true, false}) {
    TtindWeights w;
    const TtindTable t = ttest(src, 4, pairwise, w);
    auto complete = [&](std::size_t c) {
      for (int v = 2; v < 6; ++v)
        if (src.missing(c, v)) return false;
      return true;
    };
    for (int j = 0; j < 4; ++j)
      for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(std::to_string(pairwise) + " dep " + std::to_string(j) + " group " + std::to_string(g));
        const Ref r = reference(src, 2 + j, [&](std::size_t c) {
          return d.rows[c][0] == (g == 0 ? 1.0 : 3.0) && (pairwise || complete(c));
        });
        EXPECT_EQ(pairwise ? w.W[static_cast<std::size_t>(2 * j + g)] : w.Wc[g], static_cast<double>(r.W));
        EXPECT_TRUE(near12(r.mean, t.at(j + 1, 5 + g)));
        EXPECT_TRUE(near12(r.m2, t.at(j + 1, 7 + g)));
      }
  }
}

TEST_F(CorePasses, ResultsDoNotDependOnTheThreadCountOrWhoReads) {
  const Data d = data(6000);
  MemorySource src(8, d.rows, d.weights);
  const DescTable one = describe(src, 1);
  const BdData bOne = breakdown(src, 1);
  TtindWeights w;
  const TtindTable tOne = ttest(src, 1, true, w);
  for (bool bulk : {false, true})
    for (int n : {2, 7, 16}) {
      SCOPED_TRACE(std::to_string(bulk) + " " + std::to_string(n));
      src.bulk = bulk;
      const DescTable many = describe(src, n);
      for (std::size_t k = 0; k < one.v.size(); ++k)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(one.v[k]), std::bit_cast<std::uint64_t>(many.v[k])) << k;
      const BdData bMany = breakdown(src, n);
      for (std::size_t k = 0; k < bOne.W.size(); ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(bOne.M[k]), std::bit_cast<std::uint64_t>(bMany.M[k])) << k;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(bOne.V[k]), std::bit_cast<std::uint64_t>(bMany.V[k])) << k;
      }
      const TtindTable tMany = ttest(src, n, true, w);
      for (std::size_t k = 0; k < tOne.v.size(); ++k)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(tOne.v[k]), std::bit_cast<std::uint64_t>(tMany.v[k])) << k;
    }
}

TEST_F(CorePasses, AStoppedSourceStopsThePass) {
  for (bool bulk : {false, true}) {
    const Data d = data(3000);
    MemorySource src(8, d.rows, d.weights);
    src.bulk = bulk;
    src.failRunAt = 2222;
    struct Stopping : MemorySource {
      using MemorySource::MemorySource;
      int RDCASE(std::int32_t caseno, CaseRecord& rec) override {
        return caseno == 2222 ? 2 : MemorySource::RDCASE(caseno, rec);
      }
    } serial(8, d.rows, d.weights);
    CaseSource& s = bulk ? static_cast<CaseSource&>(src) : serial;
    threads(3);
    Engine e;
    DescTable t;
    EXPECT_FALSE(DESPAS(e, s, src.allVariables(), DescOptions{}, t)) << bulk;
    BdData b = test::breakdownJob(src, {1}, 3);
    EXPECT_EQ(BDPAS1(s, b), 1) << bulk;
    EXPECT_EQ(src.failures, bulk ? 2 : 0);
  }
}

}  // namespace
}  // namespace zor::basic
