// The five kernels of the square matrices and the spreading into result layers.
//
// The per-case loops run across the inner index j of a row: each co-moment (and each pair's
// accumulator set) is updated with exactly the operations of the scalar formulas, so lanes
// change nothing but the speed. The pairwise pass keeps its pair weights in 8 bytes; while every
// weight so far is a whole number and the total is at most 2^24 the 4-byte quotients by them are
// the same numbers, and the pass runs on 4-byte copies. The double pairwise second pass keeps
// all its pair accumulators, weights and update factors in 8 bytes.
#include "basicstats/core/square.h"

#include <cmath>
#include <cstring>

#include "basicstats/core/comoment.h"
#include "basicstats/core/marker.h"
#include "basicstats/core/sink.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace zor::basic {
namespace {

using v8f = float __attribute__((vector_size(32)));
using v8i = std::int32_t __attribute__((vector_size(32)));
using v4d = double __attribute__((vector_size(32)));
using v4l = std::int64_t __attribute__((vector_size(32)));

template <class V, class T>
inline void vload(V& v, const T* p) {
  // The copy needs no alignment of p, and it lets pairRows read the same 4-byte reals once as
  // values and once as integers.
  std::memcpy(&v, p, sizeof v);
}
template <class V, class T>
inline void vstore(T* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

// C[base + j] += dx[j] * t for j < n (one row of the casewise co-moments).
template <class T, class V>
inline void axpyRow(T* c, const T* dx, T t, int n) {
  constexpr int L = static_cast<int>(sizeof(V) / sizeof(T));
  int j = 0;
  // Whole blocks first, then the rest one at a time: with 8 lanes and n = 11, one block covers j =
  // 0 to 7 and the scalar loop does 8, 9 and 10.
  for (; j + L <= n; j += L) {
    V cv, dv;
    vload(cv, c + j);
    vload(dv, dx + j);
    cv = cv + dv * t;
    vstore(c + j, cv);
  }
  for (; j < n; ++j) c[j] = c[j] + dx[j] * t;
}

// The casewise co-moments of one case: C[k] += dx[column] * t[row] for every pair.
template <class T, class V>
inline void casewiseRows(T* c, const T* dx, const T* t, const PairShape& sh) {
  // Listed pairs may have their columns in any order, so no run of neighbouring entries can be
  // counted on and they are updated one by one.
  if (!sh.listed.empty()) {
    sh.forPairs([&](int i, int j, int k) { c[k] = c[k] + dx[j] * t[i]; });
    return;
  }
  // With one list the rows stop short of the diagonal, so the diagonal entries are not touched
  // here; casewiseFinish fills them from the SDs.
  for (int i = sh.rowBegin(); i < sh.nv; ++i) axpyRow<T, V>(c + sh.base(i), dx, t[i], sh.length(i));
}

[[gnu::target_clones("avx2", "default")]] void casewiseRows4(float* c, const float* dx,
                                                              const float* t,
                                                              const PairShape& sh) {
  casewiseRows<float, v8f>(c, dx, t, sh);
}

// 32-byte lanes of a width: the value vector and its mask vector.
template <class T>
struct Lanes;
template <>
struct Lanes<float> {
  using V = v8f;
  using I = v8i;
};
template <>
struct Lanes<double> {
  using V = v4d;
  using I = v4l;
};

// The pair accumulators of the pairwise pass, as plain pointers into the packed arrays.
template <class T>
struct PairState {
  T* W;   // pair weights
  T* mx;  // row mean (variable i)
  T* vx;  // row V
  T* my;  // column mean (variable j)
  T* vy;  // column V
  T* c;   // co-moment
};

// One pair step (PMPAR4, or its 8-byte twin) with a weight total of the same width.
template <class T>
inline void pairStep(const PairState<T>& s, int k, T x, T y, T w) {
  const T W = s.W[k];
  const T W1 = W + w;
  // V is a variance with divisor W, not a sum of squares. For x = 1 then 3 with weight 1, the
  // first step has ratio 0 and leaves V = 0; the second has dx = 2, ex = 1, ratio 0.5 and gives V
  // = (0 + 2) * 0.5 = 1 about the mean 2.
  const T ratio = W / W1;
  s.W[k] = W1;
  const T dx = x - s.mx[k];
  const T ex = w * dx / W1;
  s.mx[k] = s.mx[k] + ex;
  s.vx[k] = (s.vx[k] + dx * ex) * ratio;
  const T dy = y - s.my[k];
  const T ey = w * dy / W1;
  // Must stand between the two mean updates: it takes the new row mean and the old column mean.
  // With x = 1, 3 and y = 2, 6 the second step adds (3 - 2) * (6 - 2) = 4, the exact sum of
  // products.
  s.c[k] = (x - s.mx[k]) * (y - s.my[k]) * w + s.c[k];
  s.my[k] = s.my[k] + ey;
  s.vy[k] = (s.vy[k] + dy * ey) * ratio;
}

// Row i of one case: the pairs (i, j) of the row whose z[j] is not the marker, pairStep across
// the lanes.
template <class T>
[[gnu::always_inline]] inline void pairRows(const PairState<T>& state, const T* z,
                                            const unsigned char* valid, const PairShape& sh, T w) {
  const PairState<T> s = state;  // local pointers: the stores cannot move them
  if (!sh.listed.empty()) {
    sh.forPairs([&](int i, int j, int k) {
      if (valid[i] && valid[j]) pairStep(s, k, z[i], z[j], w);
    });
    return;
  }
  using V = typename Lanes<T>::V;
  using I = typename Lanes<T>::I;
  constexpr int L = static_cast<int>(sizeof(V) / sizeof(T));
  for (int i = sh.rowBegin(); i < sh.nv; ++i) {
    // A missing row value rules out each pair of the row, so x needs no mask in the lanes below.
    if (!valid[i]) continue;
    const int base = sh.base(i), n = sh.length(i);
    const T x = z[i];
    int j = 0;
    for (; j + L <= n; j += L) {
      const int k = base + j;
      V y, W, mx, vx, my, vy, c;
      I yb;
      vload(y, z + j);
      vload(yb, z + j);
      // The test is on bits, not on value: a lane is missing when its integer image is -1, so the
      // marker that fetchPairwise stores in z must have all bits set. The scalar paths use valid[]
      // instead, and the two must agree.
      const I ok = yb != -1;
      vload(W, s.W + k);
      vload(mx, s.mx + k);
      vload(vx, s.vx + k);
      vload(my, s.my + k);
      vload(vy, s.vy + k);
      vload(c, s.c + k);
      // These are the steps of pairStep in the same order, with c1 again on the new row mean and
      // the old column mean. A change to one must be made in the other, or results would depend on
      // the column's place in the row.
      const V W1 = W + w;
      const V ratio = W / W1;
      const V dx = x - mx;
      const V ex = w * dx / W1;
      const V mx1 = mx + ex;
      const V vx1 = (vx + dx * ex) * ratio;
      const V dy = y - my;
      const V ey = w * dy / W1;
      const V c1 = (x - mx1) * (y - my) * w + c;
      const V my1 = my + ey;
      const V vy1 = (vy + dy * ey) * ratio;
      // Results are computed for missing lanes too, but those lanes store back what was loaded, so
      // their weight, means, V and co-moment stay as they were.
      vstore(s.W + k, ok ? W1 : W);
      vstore(s.mx + k, ok ? mx1 : mx);
      vstore(s.vx + k, ok ? vx1 : vx);
      vstore(s.my + k, ok ? my1 : my);
      vstore(s.vy + k, ok ? vy1 : vy);
      vstore(s.c + k, ok ? c1 : c);
    }
    for (; j < n; ++j)
      if (valid[j]) pairStep(s, base + j, x, z[j], w);
  }
}

[[gnu::target_clones("avx2", "default")]] void pairRows4(const PairState<float>& s, const float* z,
                                                          const unsigned char* valid,
                                                          const PairShape& sh, float w) {
  pairRows<float>(s, z, valid, sh, w);
}

// Reads the list's values of one case; false when one is missing (casewise).
template <class T>
bool fetchAll(const CaseRecord& rec, const VarList& list, int width, T* x) {
  for (int i = 0; i < list.size(); ++i) {
    const std::uint8_t* p = rec.values + static_cast<std::size_t>(list.slot[i]) * width;
    // Leaves at the first missing value with x only partly filled, so the caller must not use x
    // after false.
    if (ISMISS(p, list.mdcode[i].data(), width)) return false;
    if constexpr (sizeof(T) == 4)
      x[i] = valueAsFloat(p, width);
    else
      x[i] = valueAsDouble(p, width);
  }
  return true;
}

// The casewise pass in 4 bytes; the finishing is the caller's.
template <class T>
int casewisePass(Engine& e, CaseSource& src, const VarList& list, const PairShape& sh, T* mean,
                 T* v, T* como) {
  static_assert(sizeof(T) == 4);
  const int nv = list.size(), width = src.width();
  std::vector<T> x(nv), prev(nv, T(0)), dx(nv), t(nv);
  if (!forEachCase(e, src, [&](const CaseRecord& rec) {
      const T w = sizeof(T) == 4 ? T(rec.w4) : T(rec.w8);
      // Added before the missing-value test, so the total also includes cases that the casewise
      // rule then drops.
      e.jobopt.totalWeight += static_cast<double>(w);
      if (!fetchAll(rec, list, width, x.data())) return;
      double newW;
      // The deviations from the means before this case have to be taken before PMUPD4 runs. Each
      // co-moment grows by this old-mean deviation of the column times the new-mean deviation of
      // the row, which t carries with the weight already in it.
      for (int i = 0; i < nv; ++i) dx[i] = x[i] - prev[i];
      float ratio;
      WADD4(e.wght, e.jobopt.validWeight, newW, ratio);
      for (int i = 0; i < nv; ++i) {
        float newMean;
        PMUPD4(e.wght, x[i], mean[i], v[i], newW, ratio, newMean, true);
        t[i] = (x[i] - newMean) * w;
      }
      casewiseRows4(como, dx.data(), t.data(), sh);
      // Keeps the means as they stand after this case, from which the next accepted case takes its
      // dx.
      for (int i = 0; i < nv; ++i) prev[i] = mean[i];
      }))
    return 2;
  return 0;
}

// Casewise finishing: SDs (or RMS), coefficients, each variable's own entry SD^2 and 1.
template <class T>
void casewiseFinish(Engine& e, const PairShape& sh, const T* mean, T* sd, T* como, T* coef) {
  bool& zero = e.jobopt.zeroFlag;
  const bool cross = e.opt.crossProducts;
  const double W = e.jobopt.validWeight;
  // sd comes in holding V and is turned into SDs or RMS values in place. This has to be complete
  // before the pair loop, which multiplies the SDs of both variables.
  for (int i = 0; i < sh.nv; ++i) {
    if constexpr (sizeof(T) == 4)
      MOMSD4(sd[i], mean[i], zero, cross);
    else
      MOMSD8(sd[i], mean[i], zero, cross);
  }
  sh.forPairs([&](int i, int j, int k) {
    if constexpr (sizeof(T) == 4)
      CORFN4(W, como[k], mean[i] * mean[j], sd[i] * sd[j], coef[k], zero, cross);
    else
      CORFN8(W, como[k], mean[i] * mean[j], sd[i] * sd[j], coef[k], zero, cross);
  });
  // The pair loop does not visit the diagonal, so it is written here. An SD of 2 gives the entry 4
  // and coefficient 1; an SD of 0 gives the entry 0 and the marker as coefficient.
  for (int i = 0; i < sh.nv; ++i) {
    const int kd = sh.diag(i);
    como[kd] = sd[i] * sd[i];
    if (sd[i] > T(0))
      coef[kd] = T(1);
    else
      coef[kd] = sizeof(T) == 4 ? T(MARK4) : T(MARK8);
  }
}

// Count of pair k rounded and tested against the threshold; returns the unrounded weight.
double roundAndTest(Engine& e, SquareArrays& a, int k) {
  const double w = CNTRND(a.weight.data(), a.count.data(), k);
  // The share is taken from the unrounded weight: 45 of a total of 100 under a threshold of 0.5
  // gives 0.45 and sets the flag. The flag is not cleared here, so one thin pair is enough for the
  // whole run.
  if (w / e.jobopt.totalWeight < static_cast<double>(e.jobopt.threshold)) e.jobopt.missingFlag = true;
  return w;
}

template <class T>
inline T clamp1(T r) {
  // Rounding can carry a quotient just past 1 in size. The size is capped and the sign kept, so
  // -1.0000002 becomes -1.
  return std::copysign(std::fabs(r) < T(1) ? std::fabs(r) : T(1), r);
}

// sqrt(V) when V > 0, else 0 with the zero-variance flag (SDFROM in 8 bytes).
inline double sdFrom8(Engine& e, double V) {
  if (V > 0.0) return std::sqrt(V);
  e.jobopt.zeroFlag = true;
  return 0.0;
}

// The values of one case for the pairwise passes: z[i] = value(i), or the marker when missing;
// true when the case forms a pair of the shape (one list: a valid value, its pair with itself).
template <class T, class F>
bool fetchPairwise(const CaseRecord& rec, const VarList& list, const PairShape& sh, int width,
                   T* z, unsigned char* valid, T marker, F value) {
  // Unlike fetchAll this goes on past a missing value, since the other variables of the case can
  // still form pairs. z and valid are set together because the lanes test z and the scalar code
  // tests valid.
  for (int i = 0; i < list.size(); ++i) {
    const std::uint8_t* p = rec.values + static_cast<std::size_t>(list.slot[i]) * width;
    valid[i] = !ISMISS(p, list.mdcode[i].data(), width);
    z[i] = valid[i] ? value(p, width, i) : marker;
  }
  return sh.formsPair(valid);
}

// The pairwise pass on z = (x - mu) / s in 8 bytes (the double pairwise second pass): the blocked
// pairwise moments laid out as the pair arrays of the shape; 1 when the source stopped.
int standardizedPass(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a,
                     const double* mu, const double* s) {
  PairMoments m;
  if (!pairwiseMoments(e, src, list, a.shape, mu, s, false, m)) return 1;
  // Turns a sum of squares into a V with divisor w; a pair without weight gets 0 instead of a
  // division by zero.
  auto perW = [](double ss, double w) { return w > 0.0 ? ss / w : 0.0; };
  auto place = [&](int i, int j, int k) {
    // The moments exist for the lower triangle only. A listed pair may have its row below its
    // column: pair (2, 5) is read at (5, 2), where variable 2 is the column, so means and V change
    // sides. The co-moment is the same both ways.
    const bool lower = j <= i;
    const int p = lower ? packedIndex(i, j) : packedIndex(j, i);
    const double w = m.W[p];
    a.weight[k] = w;
    a.rowMean8[k] = lower ? m.mx[p] : m.my[p];
    a.colMean8[k] = lower ? m.my[p] : m.mx[p];
    a.rowV8[k] = perW(lower ? m.ssx[p] : m.ssy[p], w);
    a.colV8[k] = perW(lower ? m.ssy[p] : m.ssx[p], w);
    a.como8[k] = m.cxy[p];
  };
  a.shape.forPairs(place);
  for (int i = 0; i < list.size(); ++i) place(i, i, a.shape.diag(i));
  return 0;
}

}  // namespace

bool PairShape::formsPair(const unsigned char* valid) const {
  bool formed = false;
  if (!listed.empty()) {
    forPairs([&](int i, int j, int) { formed = formed || (valid[i] && valid[j]); });
    return formed;
  }
  bool inFirst = false, inRest = false;
  // With one list first is 0, so each valid value counts as inRest and one is enough. With first =
  // 2 and five variables, values for 0 and 1 alone form no pair, while values for 1 and 4 do.
  for (int i = 0; i < nv; ++i)
    if (valid[i]) (i < first ? inFirst : inRest) = true;
  return first ? inFirst && inRest : inRest;
}

void SquareArrays::resize(int n, int first) { reshape(PairShape{n, first, {}}); }

void SquareArrays::reshape(PairShape s) {
  nv = s.nv;
  // Taken while s is still whole; the next line moves it into shape, and the sizes are then read
  // from shape.
  const int n = s.nv;
  shape = std::move(s);
  // For two lists with nv = 5 and first = 2 this is 3 * 2 = 6 pairs plus 5 own entries, 11 in all.
  const auto np = static_cast<std::size_t>(shape.size());
  const auto nn = static_cast<std::size_t>(n);
  for (auto* v : {&coef, &como, &colMean, &rowMean, &colSD, &rowSD}) v->assign(np, 0.0f);
  // The pairwise pass adds to whatever weights it finds, so the zeros matter when the arrays are
  // used for another run.
  weight.assign(np, 0.0);
  count.assign(np, 0);
  mean.assign(nn, 0.0f);
  sd.assign(nn, 0.0f);
  for (auto* v : {&mean8, &v8, &sd8, &weight8}) v->assign(nn, 0.0);
  for (auto* v : {&como8, &coef8, &rowMean8, &rowV8, &colMean8, &colV8}) v->assign(np, 0.0);
}

int KCASE4(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a) {
  const int nv = list.size();
  std::vector<float> v(static_cast<std::size_t>(nv), 0.0f);
  if (casewisePass<float>(e, src, list, a.shape, a.mean.data(), v.data(), a.como.data()) == 2)
    return 2;
  ENDPAS(e);
  // Without valid weight the finishing is skipped and the arrays keep their zeros; MATRUN deals
  // with the empty run.
  if (e.jobopt.validWeight > 0.0) {
    // casewiseFinish works in place, so V is copied into sd first.
    a.sd = v;
    casewiseFinish<float>(e, a.shape, a.mean.data(), a.sd.data(), a.como.data(), a.coef.data());
  }
  return WRNCOD(e);
}

int KCASE8(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a) {
  CaseMoments m;
  if (!casewiseMoments(e, src, list, m)) return 2;
  const double W = m.W;
  for (int i = 0; i < list.size(); ++i) {
    a.mean8[i] = m.mean[i];
    // The diagonal co-moment is the variable's own sum of squares, and divided by the weight it
    // becomes V; 0 when no case was valid.
    a.v8[i] = W > 0.0 ? m.C[packedIndex(i, i)] / W : 0.0;
  }
  a.shape.forPairs([&](int i, int j, int k) {
    // Only the lower triangle is stored, so a listed pair with its column above its row is read at
    // the mirrored place.
    a.como8[k] = m.C[j <= i ? packedIndex(i, j) : packedIndex(j, i)];
  });
  ENDPAS(e);
  if (e.jobopt.validWeight > 0.0) {
    a.sd8 = a.v8;
    casewiseFinish<double>(e, a.shape, a.mean8.data(), a.sd8.data(), a.como8.data(),
                           a.coef8.data());
  }
  return WRNCOD(e);
}

int KPASS2(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a, const double* mu,
           const double* s) {
  if (mu && s) return standardizedPass(e, src, list, a, mu, s);
  const int nv = list.size(), width = src.width();
  const auto np = a.weight.size();
  std::vector<float> z(static_cast<std::size_t>(nv)), wf(np);
  std::vector<unsigned char> valid(static_cast<std::size_t>(nv));
  // While exact holds, wf has the current weights and a.weight is out of date. Each way out of
  // that state, the switch below and both returns, must copy wf back.
  for (std::size_t k = 0; k < np; ++k) wf[k] = static_cast<float>(a.weight[k]);
  bool exact = true;  // every pair weight is still a whole number of at most 2^24
  for (std::size_t k = 0; k < np && exact; ++k)
    exact = a.weight[k] == std::floor(a.weight[k]) && a.weight[k] <= 16777216.0;
  const PairState<float> st{wf.data(), a.rowMean.data(), a.rowSD.data(), a.colMean.data(),
                            a.colSD.data(), a.como.data()};
  if (!forEachCase(e, src, [&](const CaseRecord& rec) {
      const float w = rec.w4;
      e.jobopt.totalWeight += static_cast<double>(w);
      // Tested before the case is added. A 4-byte real holds whole numbers without loss up to
      // 2^24, and the running total bounds what this pass adds to a pair. A weight of 1.5 ends the
      // 4-byte path for this case and the rest of the pass.
      if (exact && !(w == std::floor(w) && e.jobopt.totalWeight <= 16777216.0)) {
        exact = false;
        for (std::size_t k = 0; k < np; ++k) a.weight[k] = wf[k];
      }
      const bool paired = fetchPairwise(rec, list, a.shape, width, z.data(), valid.data(), MARK4,
                                        [](const std::uint8_t* p, int w4, int) {
                                          return valueAsFloat(p, w4);
                                        });
      if (exact) {
        pairRows4(st, z.data(), valid.data(), a.shape, w);
        // pairRows4 covers pairs of two different variables only, so each variable's own entry is
        // updated here from its own valid cases. rowSD holds V during the pass, not an SD.
        for (int i = 0; i < nv; ++i) {
          if (!valid[i]) continue;
          const int kd = a.shape.diag(i);
          const float newW = wf[kd] + w;
          const float ratio = wf[kd] / newW;
          wf[kd] = newW;
          float old;
          PMUPD4(e.wght, z[i], a.rowMean[kd], a.rowSD[kd], newW, ratio, old, false);
        }
      } else {
        // The same work with the pair weights in 8 bytes, one pair at a time. The means, V and
        // co-moments carry on from the values the 4-byte path left.
        a.shape.forPairs([&](int i, int j, int k) {
          if (valid[i] && valid[j])
            PMPAR4(e.wght, z[i], z[j], a.weight[k], a.rowMean[k], a.rowSD[k], a.colMean[k],
                   a.colSD[k], a.como[k]);
        });
        for (int i = 0; i < nv; ++i) {
          if (!valid[i]) continue;
          const int kd = a.shape.diag(i);
          double newW;
          float ratio, old;
          WADD4(e.wght, a.weight[kd], newW, ratio);
          PMUPD4(e.wght, z[i], a.rowMean[kd], a.rowSD[kd], newW, ratio, old, false);
        }
      }
      // A case counts as valid when it formed at least one pair of the shape, however many of its
      // values are missing.
      if (paired) e.jobopt.validWeight += static_cast<double>(w);
      })) {
    if (exact)
      for (std::size_t k = 0; k < np; ++k) a.weight[k] = wf[k];
    return 1;
  }
  if (exact)
    for (std::size_t k = 0; k < np; ++k) a.weight[k] = wf[k];
  return 0;
}

int KPAIR4(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a) {
  // The pass reports a stop as 1, but for a kernel 1 means warnings, so it becomes 2 here.
  if (KPASS2(e, src, list, a, nullptr, nullptr) == 1) return 2;
  ENDPAS(e);
  if (!(e.jobopt.validWeight > 0.0)) return WRNCOD(e);
  const bool cross = e.opt.crossProducts;
  bool& zero = e.jobopt.zeroFlag;
  a.shape.forPairs([&](int, int, int k) {
    // Rounds the count for the layers, but hands the unrounded weight on to CORPR4.
    const double w = roundAndTest(e, a, k);
    CORPR4(a.rowMean[k], a.rowSD[k], a.colMean[k], a.colSD[k], w, a.como[k], a.coef[k], zero, cross);
  });
  for (int i = 0; i < list.size(); ++i) {
    const int kd = a.shape.diag(i);
    roundAndTest(e, a, kd);
    const float m = a.rowMean[kd];
    a.colMean[kd] = m;
    a.mean[i] = m;
    float s = a.rowSD[kd];
    // rowSD still holds V here. With V = 9 and mean 4 the SD is 3, and with cross products the RMS
    // is sqrt(9 + 16) = 5, which makes the entry below 25.
    s = cross ? std::sqrt(s + m * m) : std::sqrt(s);
    a.rowSD[kd] = a.colSD[kd] = a.sd[i] = s;
    a.como[kd] = s * s;
    if (s > 0.0f) {
      a.coef[kd] = 1.0f;
    } else {
      a.coef[kd] = MARK4;
      zero = true;
    }
  }
  return WRNCOD(e);
}

int KPASS1(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a) {
  const int nv = list.size();
  e.wght.doublePrecision = true;
  {
    PairMoments m;
    // Means of 0 and divisors of 1 leave the values as they are, so this pass yields plain means
    // and V. Only the diagonal moments are kept, and the block frees the rest before the second
    // pass.
    const std::vector<double> zero(static_cast<std::size_t>(nv), 0.0), one(zero.size(), 1.0);
    if (!pairwiseMoments(e, src, list, a.shape, zero.data(), one.data(), true, m)) return 2;
    for (int i = 0; i < nv; ++i) {
      const int d = packedIndex(i, i);
      a.weight8[i] = m.W[d];
      a.mean8[i] = m.mx[d];
      a.v8[i] = m.W[d] > 0.0 ? m.ssx[d] / m.W[d] : 0.0;
    }
  }
  // Both calls have to come before KPAIR8, which reads the same cases again.
  src.BEGPRG();  // the second pass shows its own progress
  src.DATRWD();
  ENDPAS(e);
  std::vector<std::int32_t> rounded(static_cast<std::size_t>(nv));
  for (int i = 0; i < nv; ++i) {
    a.mean[i] = static_cast<float>(a.mean8[i]);
    a.sd8[i] = std::sqrt(a.v8[i]);
    a.sd[i] = static_cast<float>(a.sd8[i]);
    // The second pass divides by these SDs, so a zero one has to stop the run. A variable without
    // any value has V = 0 and ends here as well.
    if (a.sd[i] < 1.0e-16f) e.jobopt.zeroFlag = true;
    CNTRND(a.weight8.data(), rounded.data(), i);
    if (rounded[i] == 0) e.jobopt.missingFlag = true;
  }
  // Tested after the loop, so the means, SDs and missing flag of all variables are set even when
  // the run is refused.
  if (e.jobopt.zeroFlag) return 1;
  e.wght.doublePrecision = false;
  ACCRST(e);
  return 0;
}

int KPAIR8(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a) {
  // The second pass runs in 8 bytes on z standardized by the first pass's 8-byte means and SDs;
  // the conversion back is formed in 8 bytes and each result rounded once into its 4-byte entry.
  if (KPASS2(e, src, list, a, a.mean8.data(), a.sd8.data()) == 1) return 2;
  ENDPAS(e);
  const bool cross = e.opt.crossProducts;
  bool& zero = e.jobopt.zeroFlag;
  a.shape.forPairs([&](int i, int j, int k) {
    const double mui = a.mean8[i], si = a.sd8[i];
    const double muj = a.mean8[j], sj = a.sd8[j];
    const double w = roundAndTest(e, a, k);
    // No case had both values. The coefficient becomes the marker, while the pair's 4-byte means,
    // SDs and co-moment keep the 0 from reshape.
    if (!(w > 0.0)) {
      zero = true;
      a.coef[k] = MARK4;
      return;
    }
    const double mi = a.rowMean8[k], vi = a.rowV8[k], mj = a.colMean8[k], vj = a.colV8[k];
    const double c = a.como8[k] / w;
    // Undoes z = (x - mu) / s: a pair mean of 0.5 with s = 4 and mu = 10 goes back to 12.
    a.rowMean[k] = static_cast<float>(mi * si + mui);
    a.colMean[k] = static_cast<float>(mj * sj + muj);
    double q, r = 0.0, cm = 0.0;
    if (!cross) {
      const double ri = sdFrom8(e, vi), rj = sdFrom8(e, vj);
      a.rowSD[k] = static_cast<float>(ri * si);
      a.colSD[k] = static_cast<float>(rj * sj);
      q = ri * rj;
      if (q > 0.0) {
        // Scaling does not change a correlation, so it is formed on z directly. The covariance is
        // then rebuilt from the capped r, which keeps the two entries consistent.
        r = clamp1(c / q);
        cm = r * q * si * sj;
      }
    } else {
      // The mean square of x, expanded from x = z * s + mu. With mi = 0.5, vi = 1, si = 4 and mui
      // = 10 it is (1.25 * 4 + 10) * 4 + 100 = 160, which equals 12^2 + 16.
      const double Qi = ((mi * mi + vi) * si + 2.0 * mui * mi) * si + mui * mui;
      const double Qj = ((mj * mj + vj) * sj + 2.0 * muj * mj) * sj + muj * muj;
      const double ri = sdFrom8(e, Qi), rj = sdFrom8(e, Qj);
      a.rowSD[k] = static_cast<float>(ri);
      a.colSD[k] = static_cast<float>(rj);
      q = ri * rj;
      // The mean product of the two variables in their own units, expanded the same way; c + mi *
      // mj is the mean product of the z values.
      const double P = si * sj * (c + mi * mj) + si * muj * mi + sj * mui * mj + mui * muj;
      if (q > 0.0) {
        r = clamp1(P / q);
        cm = P;
      }
    }
    if (q > 0.0) {
      a.coef[k] = static_cast<float>(r);
      a.como[k] = static_cast<float>(cm);
    } else {
      zero = true;
      a.coef[k] = a.como[k] = MARK4;
    }
  });
  // The diagonal takes mean and SD from the first pass, which saw each variable unstandardized;
  // only its weight comes from the second.
  for (int i = 0; i < list.size(); ++i) {
    const double mui = a.mean8[i], si = a.sd8[i];
    const int kd = a.shape.diag(i);
    CNTRND(a.weight.data(), a.count.data(), kd);
    a.rowMean[kd] = a.colMean[kd] = static_cast<float>(mui);
    double sdi = si;
    if (cross) sdi = std::sqrt(si * si + mui * mui);
    if (!(sdi > 0.0)) zero = true;
    a.rowSD[kd] = a.colSD[kd] = static_cast<float>(sdi);
    a.como[kd] = static_cast<float>(sdi * sdi);
    a.coef[kd] = sdi > 0.0 ? 1.0f : MARK4;
    // Without cross products KPASS1 has already stored this SD, so only the RMS replaces it.
    if (cross) a.sd[i] = static_cast<float>(sdi);
  }
  return WRNCOD(e);
}

int MATCMP(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a, int first) {
  // Lets the once-a-run warnings show again, so it comes before any kernel can raise one.
  beginRun();
  a.resize(list.size(), first);
  int rc;
  if (e.opt.pairwise && !e.opt.doublePrecision) {
    rc = KPAIR4(e, src, list, a);
  } else if (e.opt.pairwise) {
    rc = KPASS1(e, src, list, a);
    // KPASS1 uses 1 for zero variance, not for warnings, so its codes are translated here and do
    // not reach the mapping at the end.
    if (rc == 1) return 1;
    if (rc == 2) return 3;
    rc = KPAIR8(e, src, list, a);
  } else if (!e.opt.doublePrecision) {
    rc = KCASE4(e, src, list, a);
  } else {
    rc = KCASE8(e, src, list, a);
    if (rc != 2) {
      for (int i = 0; i < a.nv; ++i) {
        a.mean[i] = static_cast<float>(a.mean8[i]);
        a.sd[i] = static_cast<float>(a.sd8[i]);
      }
      for (std::size_t k = 0; k < a.coef.size(); ++k) {
        // A coefficient can be the 8-byte marker, so these entries go through narrow and not
        // through the plain cast used for means and SDs.
        a.coef[k] = narrow(a.coef8[k]);
        a.como[k] = narrow(a.como8[k]);
      }
    }
  }
  // Kernel codes become the codes of this function: 1 (warnings) to 2, 2 (stopped) to 3, 0 stays
  // 0.
  return rc == 1 ? 2 : rc == 2 ? 3 : 0;
}

void SQRLAY(const Engine& e, SquareKind kind, const SquareArrays& a, SquareLayers& out) {
  const int nv = a.nv;
  const auto nn = static_cast<std::size_t>(nv) * static_cast<std::size_t>(nv);
  out.nv = nv;
  const bool pairwise = e.opt.pairwise, ssN1 = e.opt.ssN1, ttest = kind == SquareKind::TTests;
  for (auto* v : {&out.coef, &out.colMean, &out.rowMean, &out.colSD, &out.rowSD}) v->assign(nn, 0.0f);
  for (auto* v : {&out.ttMeanRow, &out.ttMeanCol, &out.ttSDRow, &out.ttSDCol}) v->assign(ttest ? nn : 0, 0.0f);
  out.count.assign(nn, 0);
  const std::int32_t valid = e.jobopt.validCases;
  auto cell = [nv](int r, int c) { return static_cast<std::size_t>(r) * static_cast<std::size_t>(nv) + static_cast<std::size_t>(c); };
  for (int i = nv - 1; i >= 0; --i) {
    for (int j = i; j >= 0; --j) {
      // Reads the packed lower triangle, so the arrays must come from a run with one list; the
      // other shapes keep their pairs elsewhere.
      const int k = packedIndex(i, j);
      const std::size_t c = cell(i, j);
      const std::int32_t n = pairwise ? a.count[k] : valid;
      out.count[c] = n;
      float cm, rm, cs, rs;
      // Pairwise, a variable's mean and SD differ from pair to pair because the cases differ.
      // Casewise, one set per variable serves all cells.
      if (pairwise) {
        cm = a.colMean[k], rm = a.rowMean[k], cs = a.colSD[k], rs = a.rowSD[k];
      } else {
        cm = a.mean[j], rm = a.mean[i], cs = a.sd[j], rs = a.sd[i];
      }
      if (ttest) {
        float t = a.coef[k], D, SDD, p;
        // t goes in as the correlation and comes out as the test value. For t-tests the layers are
        // reused: coef holds t, rowMean D, rowSD SDD and colMean p. The SDs go in before SDN1F4
        // adapts them for display.
        DEPTT4(n, cm, rm, cs, rs, t, D, SDD, p, ssN1);
        out.coef[c] = t;
        out.rowMean[c] = D;
        out.rowSD[c] = SDD;
        out.colMean[c] = p;
        out.colSD[c] = cs;
        out.ttMeanCol[c] = cm;
        out.ttMeanRow[c] = rm;
        out.ttSDCol[c] = SDN1F4(cs, n, ssN1);
        out.ttSDRow[c] = SDN1F4(rs, n, ssN1);
      } else {
        out.coef[c] = a.coef[k];
        if (pairwise) {
          out.colMean[c] = cm;
          out.rowMean[c] = rm;
          out.colSD[c] = SDN1F4(cs, n, ssN1);
          out.rowSD[c] = SDN1F4(rs, n, ssN1);
        }
      }
    }
  }
  for (int i = 0; i < nv; ++i) {
    for (int j = i + 1; j < nv; ++j) {
      const std::size_t up = cell(i, j), lo = cell(j, i);
      out.count[up] = out.count[lo];
      if (ttest) {
        // Swapping row and column reverses the difference, so t = 2.5 becomes -2.5 and D changes
        // sign too, while p and SDD stay. The marker is copied as it is, since negating it would
        // change its sign bit.
        out.coef[up] = isMark4(out.coef[lo]) ? MARK4 : -out.coef[lo];
        out.colMean[up] = out.colMean[lo];
        out.rowMean[up] = isMark4(out.rowMean[lo]) ? MARK4 : -out.rowMean[lo];
        out.rowSD[up] = out.rowSD[lo];
        // The mirror cell has its variables the other way round.
        out.ttMeanCol[up] = out.ttMeanRow[lo];
        out.ttMeanRow[up] = out.ttMeanCol[lo];
        out.ttSDCol[up] = out.ttSDRow[lo];
        out.ttSDRow[up] = out.ttSDCol[lo];
      } else {
        out.coef[up] = out.coef[lo];
        // The row variable of the mirror cell is the column variable of the lower one.
        out.rowMean[up] = out.colMean[lo];
        out.rowSD[up] = out.colSD[lo];
      }
    }
  }
  out.vcount.assign(static_cast<std::size_t>(nv), valid);
  if (pairwise)
    for (int i = 0; i < nv; ++i) out.vcount[i] = a.count[packedIndex(i, i)];
  out.sd = a.sd;
  out.sdN.assign(static_cast<std::size_t>(nv), 0.0f);
  SDFMT4(nv, out.sd.data(), out.sdN.data(), out.vcount.data(), valid, pairwise, true, ssN1);
}

int MATRUN(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a) {
  const int rc = MATCMP(e, src, list, a);
  if (rc == 3) return 1;
  // A zero-variance refusal outranks the missing flag. Kernel warnings (rc 2) do not set a status
  // of their own.
  e.jobopt.status = static_cast<std::int16_t>(rc == 1 ? 4 : e.jobopt.missingFlag ? 1 : 0);
  // Comes before the status test because a double pairwise run without data also ends as zero
  // variance; message 31 then names the real cause.
  if (e.jobopt.validCases == 0) {
    currentSink().message(31);
    return 4;
  }
  if (e.jobopt.status == 4) {
    currentSink().message(32);
    return 4;
  }
  return 0;
}

int SQRCMP(Engine& e, SquareKind kind, CaseSource& src, const VarList& list, SquareArrays& a,
           SquareLayers& out) {
  const int rc = MATRUN(e, src, list, a);
  // On any refusal or stop, out is left as the caller passed it.
  if (rc != 0) return rc;
  SQRLAY(e, kind, a, out);
  return 0;
}

}  // namespace zor::basic
