#include "basicstats/core/ttest.h"

#include <algorithm>
#include <cmath>

#include "basicstats/core/casepass.h"
#include "basicstats/core/marker.h"
#include "basicstats/core/moments.h"
#include "basicstats/core/probdist.h"

namespace zor::basic {
namespace {

// Rounds halves away from zero.
std::int32_t nint(double w) {
  return static_cast<std::int32_t>(w < 0.0 ? -std::floor(-w + 0.5) : std::floor(w + 0.5));
}

// The two tests of one variable from the group weights, means and variances (divisor W); the
// working values are 4-byte reals. Columns 1, 2, 9 and 10 of the row.
void tests(TtindTable& t, int j, double W1, double W2, double M1, double M2, double V1, double V2) {
  const float w1 = static_cast<float>(W1), w2 = static_cast<float>(W2);
  const float w1p = w1 - 1.0f, w2p = w2 - 1.0f;
  const std::int32_t df1 = static_cast<std::int32_t>(w1p), df2 = static_cast<std::int32_t>(w2p);
  // Fractional weights can leave a group of two with less than one degree of freedom.
  if (df1 < 1 || df2 < 1) return;
  const float s1 = w1 * static_cast<float>(V1) / w1p;
  const float s2 = w2 * static_cast<float>(V2) / w2p;
  // A spread beyond the 4-byte range would give an infinite or undefined t and F.
  if (!(s1 > 0.0f && s2 > 0.0f && std::isfinite(s1) && std::isfinite(s2))) return;
  float F;
  std::int32_t dfn, dfd;
  if (s1 > s2) {
    F = s1 / s2;
    dfn = df1;
    dfd = df2;
  } else {
    F = s2 / s1;
    dfn = df2;
    dfd = df1;
  }
  t.at(j, 9) = F;
  float p = FPROB(F, dfn, dfd);
  if (p > 0.5f) p = 1.0f - p;
  t.at(j, 10) = 2.0f * p;
  const float pooled = (w1p * s1 + w2p * s2) / (w1p + w2p);
  const float diff = static_cast<float>(M1 - M2);
  const float tv = diff / std::sqrt(pooled / w1 + pooled / w2);
  t.at(j, 1) = tv;
  t.at(j, 2) = 2.0f * PROBT(std::fabs(tv), dfn + dfd);
}

}  // namespace

namespace {

// A chunk's moments of each dependent in each group (column 2 j + g), less the column's first
// value in the chunk, and its weights; a worker's columns of the chunk.
struct TtTotals {
  std::vector<Moments4> m;
  std::vector<double> origin;
  double Wc[2] = {0.0, 0.0};
  double totalWeight = 0.0, validWeight = 0.0;
};
struct TtScratch {
  std::vector<double> x, w;
  std::vector<int> count;
};

}  // namespace

bool TTPASS(Engine& e, CaseSource& src, const TtindSplit& split, const VarList& deps, TtindTable& t,
            TtindWeights& tw) {
  const int nv = std::min(deps.size(), kTtRows), width = src.width();
  const auto columns = static_cast<std::size_t>(2 * nv);
  t.nv = nv;
  std::fill(t.v.begin(), t.v.end(), 0.0);
  for (int j = 1; j <= nv; ++j)
    for (int c : {1, 2, 9, 10}) t.at(j, c) = MARK8;
  tw.W.assign(columns, 0.0);
  tw.Wc[0] = tw.Wc[1] = 0.0;
  e.wght.doublePrecision = true;
  const bool pairwise = e.opt.pairwise;
  const PassShape shape = passShape();
  std::vector<TtTotals> slots(static_cast<std::size_t>(shape.slots));
  for (auto& s : slots) s.m.assign(columns, Moments4{}), s.origin.assign(columns, 0.0);
  std::vector<TtScratch> scratch(static_cast<std::size_t>(shape.threads));
  auto value = [&](const std::uint8_t* rec, int j) {
    return rec + static_cast<std::size_t>(deps.slot[static_cast<std::size_t>(j)]) * static_cast<std::size_t>(width);
  };
  auto missing = [&](const std::uint8_t* rec, int j) {
    return ISMISS(value(rec, j), deps.mdcode[static_cast<std::size_t>(j)].data(), width);
  };
  // A chunk: each case of either group into the columns of its group (casewise only the cases
  // complete in every dependent), each column's moments in two passes.
  auto work = [&](int slot, int worker, const CaseRun& run) {
    TtTotals& tt = slots[static_cast<std::size_t>(slot)];
    TtScratch& sc = scratch[static_cast<std::size_t>(worker)];
    const auto cap = static_cast<std::size_t>((run.n + 3) / 4 * 4);
    sc.x.resize(columns * cap);
    sc.w.resize(columns * cap);
    sc.count.assign(columns, 0);
    for (int r = 0; r < run.n; ++r) {
      if (!run.use[static_cast<std::size_t>(r)]) continue;
      const double w = run.w8[static_cast<std::size_t>(r)];
      tt.totalWeight += w;
      const std::uint8_t* rec = run.record(r);
      const std::uint8_t* gp = rec + static_cast<std::size_t>(split.slot) * static_cast<std::size_t>(width);
      if (ISMISS(gp, split.mdcode.data(), width)) continue;
      const float gv = valueAsFloat(gp, width);
      const int g = gv == split.code1 ? 0 : gv == split.code2 ? 1 : -1;
      if (g < 0) continue;
      bool anyValid = false;
      if (!pairwise) {
        bool complete = true;
        for (int j = 0; j < nv && complete; ++j) complete = !missing(rec, j);
        if (!complete) continue;
        tt.Wc[g] += w;
      }
      for (int j = 0; j < nv; ++j) {
        if (pairwise && missing(rec, j)) continue;
        const auto c = static_cast<std::size_t>(2 * j + g);
        const double x = valueAsDouble(value(rec, j), width);
        if (sc.count[c] == 0) tt.origin[c] = x;
        const std::size_t at = c * cap + static_cast<std::size_t>(sc.count[c]++);
        sc.x[at] = x - tt.origin[c];
        sc.w[at] = w;
        anyValid = true;
      }
      if (anyValid || !pairwise) tt.validWeight += w;
    }
    for (std::size_t c = 0; c < columns; ++c) {
      const int n = sc.count[c], padded = (n + 3) / 4 * 4;
      for (int z = n; z < padded; ++z) sc.x[c * cap + static_cast<std::size_t>(z)] = sc.w[c * cap + static_cast<std::size_t>(z)] = 0.0;
      tt.m[c] = momentsOf(sc.x.data() + c * cap, sc.w.data() + c * cap, padded, false);
    }
  };
  std::vector<Moments4> total(columns);
  std::vector<double> origin(columns, 0.0);
  std::vector<unsigned char> seen(columns, 0);
  auto merge = [&](int slot) {
    TtTotals& tt = slots[static_cast<std::size_t>(slot)];
    e.jobopt.totalWeight += tt.totalWeight;
    e.jobopt.validWeight += tt.validWeight;
    tw.Wc[0] += tt.Wc[0];
    tw.Wc[1] += tt.Wc[1];
    mergeChunk(total, origin, seen, tt.m, tt.origin, false);
    tt.totalWeight = tt.validWeight = tt.Wc[0] = tt.Wc[1] = 0.0;
  };
  src.DATRWD();
  if (!forEachChunk(src, shape, work, merge)) return false;
  for (int j = 0; j < nv; ++j)
    for (int g = 0; g < 2; ++g) {
      const auto c = static_cast<std::size_t>(2 * j + g);
      if (pairwise) tw.W[c] = total[c].W;
      if (!(total[c].W > 0.0)) continue;
      t.at(j + 1, 5 + g) = total[c].mean + origin[c];
      t.at(j + 1, 7 + g) = total[c].M2 / total[c].W;
    }
  return true;
}

bool TTCNTS(std::int32_t& n1, std::int32_t& n2, double W1, double W2) {
  n1 = nint(W1);
  n2 = nint(W2);
  const std::int32_t d = n1 + n2 - nint(W1 + W2);
  if (d == 0) return false;
  if (static_cast<double>(n1) - W1 > static_cast<double>(n2) - W2)
    n1 -= d;
  else
    n2 -= d;
  return true;
}

void TTROW(const Engine& e, TtindTable& t, int j, double W1, double W2, std::int32_t n1, std::int32_t n2) {
  const double V1 = W1 > 0.0 ? t.at(j, 7) : 0.0, V2 = W2 > 0.0 ? t.at(j, 8) : 0.0;
  if (W1 > 0.0) t.at(j, 7) = std::sqrt(V1);
  if (W2 > 0.0) t.at(j, 8) = std::sqrt(V2);
  if (n1 >= 2 && n2 >= 2 && V1 > 0.0 && V2 > 0.0) tests(t, j, W1, W2, t.at(j, 5), t.at(j, 6), V1, V2);
  t.at(j, 7) = SDN1F8(t.at(j, 7), static_cast<std::int32_t>(W1 + 0.5), e.opt.ssN1);
  t.at(j, 8) = SDN1F8(t.at(j, 8), static_cast<std::int32_t>(W2 + 0.5), e.opt.ssN1);
  t.at(j, 3) = n1;
  t.at(j, 4) = n2;
}

}  // namespace zor::basic
