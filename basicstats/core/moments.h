// Moments of one variable over a set of weighted values, kept as the exact pairwise update for
// two sets merges them (Chan, Golub and LeVeque; Pebay for the third and fourth): weight, mean,
// and the sums of the 2nd, 3rd and 4th powers of the deviations from the mean; with the
// smallest and largest value.
#pragma once

#include <limits>
#include <vector>

namespace zor::basic {

struct Moments4 {
  double W = 0.0, mean = 0.0, M2 = 0.0, M3 = 0.0, M4 = 0.0;
  double min = std::numeric_limits<double>::max(), max = -std::numeric_limits<double>::max();
};

// Merges b into a (a then holds the moments of both sets); higher: the 3rd and 4th as well.
inline void mergeMoments(Moments4& a, const Moments4& b, bool higher) {
  if (!(b.W != 0.0)) return;
  if (b.min < a.min) a.min = b.min;
  if (b.max > a.max) a.max = b.max;
  if (!(a.W != 0.0)) {
    const double lo = a.min, hi = a.max;
    a = b;
    a.min = lo, a.max = hi;
    return;
  }
  const double na = a.W, nb = b.W, n = na + nb;
  const double d = b.mean - a.mean, dn = d / n;
  const double t = d * dn * na * nb;  // d^2 na nb / n
  if (higher) {
    const double dn2 = dn * dn;
    a.M4 += b.M4 + t * dn2 * (na * na - na * nb + nb * nb) + 6.0 * dn2 * (na * na * b.M2 + nb * nb * a.M2) +
            4.0 * dn * (na * b.M3 - nb * a.M3);
    a.M3 += b.M3 + t * dn * (na - nb) + 3.0 * dn * (na * b.M2 - nb * a.M2);
  }
  a.M2 += b.M2 + t;
  a.mean += nb * dn;
  a.W = n;
}

// Merges a chunk's moments (means less the chunk's origins, one set a variable) into the
// run's (means less the run's origins: the first chunk's with values) and clears them.
inline void mergeChunk(std::vector<Moments4>& run, std::vector<double>& origin, std::vector<unsigned char>& seen,
                       std::vector<Moments4>& chunk, const std::vector<double>& chunkOrigin, bool higher) {
  for (std::size_t j = 0; j < chunk.size(); ++j) {
    Moments4& m = chunk[j];
    if (m.W != 0.0) {
      if (!seen[j]) seen[j] = 1, origin[j] = chunkOrigin[j];
      m.mean += chunkOrigin[j] - origin[j];
      mergeMoments(run[j], m, higher);
    }
    m = Moments4{};
  }
}

// The moments of n weighted values x[r] (weights w[r], 0 leaves a value out; n a multiple of
// 4, padded with weight 0) in two passes about their mean, the first pass's error of the mean
// taken out; higher: the 3rd and 4th as well. The sums run in four lanes. The smallest and
// largest value are the caller's.
inline Moments4 momentsOf(const double* x, const double* w, int n, bool higher) {
  Moments4 m;
  double W4[4] = {}, s4[4] = {};
  for (int r = 0; r < n; r += 4)
    for (int u = 0; u < 4; ++u) {
      W4[u] += w[r + u];
      s4[u] += w[r + u] * x[r + u];
    }
  const double W = (W4[0] + W4[1]) + (W4[2] + W4[3]);
  if (!(W != 0.0)) return m;
  const double mean = ((s4[0] + s4[1]) + (s4[2] + s4[3])) / W;
  double e4[4] = {}, q4[4] = {}, c4[4] = {}, f4[4] = {};
  if (higher) {
    for (int r = 0; r < n; r += 4)
      for (int u = 0; u < 4; ++u) {
        const double dv = x[r + u] - mean, wd = w[r + u] * dv, wq = wd * dv, wc = wq * dv;
        e4[u] += wd;
        q4[u] += wq;
        c4[u] += wc;
        f4[u] += wc * dv;
      }
  } else {
    for (int r = 0; r < n; r += 4)
      for (int u = 0; u < 4; ++u) {
        const double dv = x[r + u] - mean, wd = w[r + u] * dv;
        e4[u] += wd;
        q4[u] += wd * dv;
      }
  }
  auto sum = [](const double* v) { return (v[0] + v[1]) + (v[2] + v[3]); };
  // e / W is what the first pass left of the mean: moments about the exact mean.
  const double e = sum(e4), q = sum(q4), c = sum(c4), f = sum(f4);
  const double de = e / W;
  m.W = W;
  m.mean = mean + de;
  m.M2 = q - e * de;
  if (higher) {
    m.M3 = c - 3.0 * de * q + 2.0 * e * de * de;
    m.M4 = f - 4.0 * de * c + 6.0 * de * de * q - 3.0 * e * de * de * de;
  }
  return m;
}

}  // namespace zor::basic
