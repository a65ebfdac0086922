#include "basicstats/core/ttest.h"

#include <algorithm>
#include <cmath>

#include "basicstats/core/marker.h"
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

bool TTPASS(Engine& e, CaseSource& src, const TtindSplit& split, const VarList& deps, TtindTable& t,
            TtindWeights& tw) {
  const int nv = std::min(deps.size(), kTtRows), width = src.width();
  t.nv = nv;
  std::fill(t.v.begin(), t.v.end(), 0.0);
  for (int j = 1; j <= nv; ++j)
    for (int c : {1, 2, 9, 10}) t.at(j, c) = MARK8;
  // Group weights: per variable (pairwise) or one pair for the run (casewise).
  tw.W.assign(static_cast<std::size_t>(2 * nv), 0.0);
  std::vector<double>& W = tw.W;
  double* Wc = tw.Wc;
  Wc[0] = Wc[1] = 0.0;
  e.wght.doublePrecision = true;
  const bool pairwise = e.opt.pairwise;
  if (!forEachCase(e, src, [&](const CaseRecord& rec) {
      e.jobopt.totalWeight += rec.w8;
      const std::uint8_t* gp = rec.values + static_cast<std::size_t>(split.slot) * static_cast<std::size_t>(width);
      if (ISMISS(gp, split.mdcode.data(), width)) return;
      const float gv = valueAsFloat(gp, width);
      const int g = gv == split.code1 ? 0 : gv == split.code2 ? 1 : -1;
      if (g < 0) return;
      auto value = [&](int j) { return rec.values + static_cast<std::size_t>(deps.slot[static_cast<std::size_t>(j)]) * static_cast<std::size_t>(width); };
      auto missing = [&](int j) { return ISMISS(value(j), deps.mdcode[static_cast<std::size_t>(j)].data(), width); };
      bool anyValid = false;
      double newW = 0.0, ratio = 0.0;
      if (!pairwise) {
        bool complete = true;
        for (int j = 0; j < nv && complete; ++j) complete = !missing(j);
        if (!complete) return;
        WADD48(e.wght, Wc[g], newW, ratio);
        anyValid = true;
      }
      for (int j = 0; j < nv; ++j) {
        if (pairwise) {
          if (missing(j)) continue;
          WADD48(e.wght, W[static_cast<std::size_t>(2 * j + g)], newW, ratio);
          anyValid = true;
        }
        double old;
        PMUPD8(e.wght, valueAsDouble(value(j), width), t.at(j + 1, 5 + g), t.at(j + 1, 7 + g), newW, ratio, old, false);
      }
      if (anyValid) e.jobopt.validWeight += rec.w8;
      }))
    return false;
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
