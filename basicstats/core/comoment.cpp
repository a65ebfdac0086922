#include "basicstats/core/comoment.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "basicstats/core/casepass.h"
#include "basicstats/core/square.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace zor::basic {

namespace {

constexpr int kBlock = 256;  // cases of a block

using v4d = double __attribute__((vector_size(32)));

template <class V>
[[gnu::always_inline]] inline double laneSum(const V& v) {
  constexpr int L = static_cast<int>(sizeof(V) / sizeof(double));
  double h[L];
  std::memcpy(h, &v, sizeof v);
  for (int w = L / 2; w >= 1; w /= 2)
    for (int u = 0; u < w; ++u) h[u] += h[u + w];
  return h[0];
}

// Tiles of 4 rows of a by TJ rows of b, lanes of V across the cases.
template <bool Lower, class V, int TJ>
[[gnu::always_inline]] inline void productsOf(const double* a, const double* b, int n, double* P) {
  constexpr int L = static_cast<int>(sizeof(V) / sizeof(double));
  for (int i0 = 0; i0 < n; i0 += 4) {
    const int jEnd = Lower ? i0 + 4 : n;
    for (int j0 = 0; j0 < jEnd; j0 += TJ) {
      V acc[4][TJ] = {};
      for (int r = 0; r < kBlock; r += L) {
        V av[4], bv[TJ];
        for (int u = 0; u < 4; ++u) std::memcpy(&av[u], a + (i0 + u) * kBlock + r, sizeof(V));
        for (int q = 0; q < TJ; ++q) std::memcpy(&bv[q], b + (j0 + q) * kBlock + r, sizeof(V));
        for (int u = 0; u < 4; ++u)
          for (int q = 0; q < TJ; ++q) acc[u][q] += av[u] * bv[q];
      }
      for (int u = 0; u < 4; ++u)
        for (int q = 0; q < TJ; ++q) P[(i0 + u) * n + j0 + q] = laneSum(acc[u][q]);
    }
  }
}

using v8d = double __attribute__((vector_size(64)));

[[gnu::target("avx512f")]] void productsWide(const double* a, const double* b, int n, double* P,
                                             bool lower) {
  if (lower) return productsOf<true, v8d, 4>(a, b, n, P);
  productsOf<false, v8d, 4>(a, b, n, P);
}
[[gnu::target("avx2,fma")]] void productsFma(const double* a, const double* b, int n, double* P,
                                             bool lower) {
  if (lower) return productsOf<true, v4d, 2>(a, b, n, P);
  productsOf<false, v4d, 2>(a, b, n, P);
}
void productsBase(const double* a, const double* b, int n, double* P, bool lower) {
  if (lower) return productsOf<true, v4d, 2>(a, b, n, P);
  productsOf<false, v4d, 2>(a, b, n, P);
}

using ProductsFn = void (*)(const double*, const double*, int, double*, bool);
ProductsFn productsFn() {
  static const ProductsFn fn = __builtin_cpu_supports("avx512f")                   ? productsWide
                               : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? productsFma
                                                                                   : productsBase;
  return fn;
}

// P[i * n + j] = sum over r < kBlock of a[i * kBlock + r] * b[j * kBlock + r], for every j (full)
// or j below the end of i's tile of four (lower); n is a multiple of 4.
void lowerProducts(const double* a, const double* b, int n, double* P) { productsFn()(a, b, n, P, true); }
void fullProducts(const double* a, const double* b, int n, double* P) { productsFn()(a, b, n, P, false); }

// Merges the moments of a second set (n, means ax, ay, sums of squares and co-moment) into a
// first; the exact update for two sets.
struct Moments {
  double* W;
  double* mx;
  double* my;
  double* ssx;
  double* ssy;
  double* cxy;
};

inline void mergeInto(const Moments& t, int k, double n, double ax, double ay, double sx,
                      double sy, double c) {
  if (!(n != 0.0)) return;
  const double n0 = t.W[k];
  if (n0 == 0.0) {
    t.W[k] = n, t.mx[k] = ax, t.my[k] = ay, t.ssx[k] = sx, t.ssy[k] = sy, t.cxy[k] = c;
    return;
  }
  const double N = n0 + n, f = n / N, g = n0 * f;
  const double dx = ax - t.mx[k], dy = ay - t.my[k];
  t.ssx[k] += sx + dx * dx * g;
  t.ssy[k] += sy + dy * dy * g;
  t.cxy[k] += c + dx * dy * g;
  t.mx[k] += dx * f;
  t.my[k] += dy * f;
  t.W[k] = N;
}

Moments movesOf(PairMoments& m) {
  return {m.W.data(), m.mx.data(), m.my.data(), m.ssx.data(), m.ssy.data(), m.cxy.data()};
}

void resizeMoments(PairMoments& m, std::size_t n) {
  for (auto* v : {&m.W, &m.mx, &m.my, &m.ssx, &m.ssy, &m.cxy}) v->assign(n, 0.0);
}

// Sizes a scratch array once: the padding rows stay 0 from then on.
void ensure(std::vector<double>& v, std::size_t n) {
  if (v.size() != n) v.assign(n, 0.0);
}

// Casewise: the totals of a chunk (or of the run), the weights of its cases, and a worker's
// scratch with the chunk's cases gathered.
struct CaseTotals {
  double W = 0.0;
  std::vector<double> mean, C, delta, shift;  // means less the chunk's shift
  double totalWeight = 0.0, validWeight = 0.0;
};
struct CaseScratch {
  std::vector<double> d, wd, P, bm, s, bc, x, w;
};

// Merges one set of casewise moments (n, means, packed co-moments) into another.
void mergeCases(double& W, double* mean, double* C, int nv, double n, const double* bm,
                const double* bc, std::vector<double>& delta) {
  if (!(n != 0.0)) return;
  if (W == 0.0) {
    W = n;
    std::copy(bm, bm + nv, mean);
    std::copy(bc, bc + TRISIZ(nv), C);
    return;
  }
  const double N = W + n, f = n / N, g = W * f;
  delta.resize(static_cast<std::size_t>(nv));
  for (int i = 0; i < nv; ++i) delta[i] = bm[i] - mean[i];
  for (int i = 0; i < nv; ++i) {
    const double di = delta[i] * g;
    double* row = C + packedIndex(i, 0);
    const double* brow = bc + packedIndex(i, 0);
    for (int j = 0; j <= i; ++j) row[j] += brow[j] + di * delta[j];
  }
  for (int i = 0; i < nv; ++i) mean[i] += delta[i] * f;
  W = N;
}

// One casewise block of n cases (rows of nv values from x) merged into the task: centred on
// the block's means, its co-moments are one tiled product.
void casewiseBlock(CaseScratch& t, CaseTotals& into, const double* x, const double* w, int n,
                   int nv, const double* shift) {
  const int np = (nv + 3) / 4 * 4;
  ensure(t.d, static_cast<std::size_t>(np) * kBlock);
  ensure(t.wd, t.d.size());
  ensure(t.P, static_cast<std::size_t>(np) * np);
  t.bm.assign(static_cast<std::size_t>(nv), 0.0);
  t.s.assign(static_cast<std::size_t>(nv), 0.0);
  t.bc.resize(static_cast<std::size_t>(TRISIZ(nv)));
  double Wb = 0.0;
  for (int r = 0; r < n; ++r) {
    Wb += w[r];
    const double* row = x + static_cast<std::size_t>(r) * nv;
    for (int i = 0; i < nv; ++i) t.bm[i] += w[r] * (row[i] - shift[i]);
  }
  if (!(Wb != 0.0)) return;
  for (int i = 0; i < nv; ++i) t.bm[i] /= Wb;
  // Into columns in tiles of 8 cases: the rows are read along, the columns written along.
  for (int r0 = 0; r0 < n; r0 += 8) {
    const int rn = std::min(8, n - r0);
    for (int i = 0; i < nv; ++i) {
      double* d = t.d.data() + static_cast<std::size_t>(i) * kBlock + r0;
      double* wd = t.wd.data() + static_cast<std::size_t>(i) * kBlock + r0;
      const double m = t.bm[i], sh = shift[i];
      for (int q = 0; q < rn; ++q) {
        const double dv = (x[static_cast<std::size_t>(r0 + q) * nv + i] - sh) - m;
        d[q] = dv;
        wd[q] = w[r0 + q] * dv;
      }
    }
  }
  for (int i = 0; i < nv; ++i) {
    const double* wd = t.wd.data() + static_cast<std::size_t>(i) * kBlock;
    double si = 0.0;
    for (int r = 0; r < n; ++r) si += wd[r];
    t.s[i] = si;
  }
  for (int i = 0; i < nv && n < kBlock; ++i) {
    std::fill_n(t.d.begin() + static_cast<std::ptrdiff_t>(i) * kBlock + n, kBlock - n, 0.0);
    std::fill_n(t.wd.begin() + static_cast<std::ptrdiff_t>(i) * kBlock + n, kBlock - n, 0.0);
  }
  lowerProducts(t.wd.data(), t.d.data(), np, t.P.data());
  // The residual sums s of the centring: moments about the exact block means.
  for (int i = 0; i < nv; ++i)
    for (int j = 0; j <= i; ++j)
      t.bc[packedIndex(i, j)] = t.P[static_cast<std::size_t>(i) * np + j] - t.s[i] * t.s[j] / Wb;
  for (int i = 0; i < nv; ++i) t.bm[i] += t.s[i] / Wb;
  mergeCases(into.W, into.mean.data(), into.C.data(), nv, Wb, t.bm.data(), t.bc.data(), into.delta);
}

// Pairwise: the totals of a chunk, and a worker's scratch with the chunk's cases gathered.
struct PairTotals {
  PairMoments m;  // means less the chunk's shifts
  double totalWeight = 0.0, validWeight = 0.0;
  std::vector<double> shift;
  std::vector<unsigned char> shifted;
};
struct PairScratch {
  std::vector<double> V, Z, WV, WZ, WQ, G1, G2, G3, G4, c, wsum, x, w;
  std::vector<unsigned char> valid;
};

// One pairwise block of n cases merged into the task: z = (x - mu) / s of the valid values,
// centred per variable on its block mean, then the division-free sums of every pair over the
// cases valid in both, as tiled products of the validity, z and z^2 columns.
void pairwiseBlock(PairScratch& t, PairMoments& into, const double* x, const unsigned char* valid, const double* w,
                   int n, int nv, const double* mu, const double* s, const double* shift,
                   bool diagonalOnly) {
  const int np = (nv + 3) / 4 * 4;
  const std::size_t cells = static_cast<std::size_t>(np) * kBlock;
  for (auto* v : {&t.V, &t.Z, &t.WV, &t.WZ, &t.WQ}) ensure(*v, cells);
  t.c.assign(static_cast<std::size_t>(nv), 0.0);
  t.wsum.assign(static_cast<std::size_t>(nv), 0.0);
  // Into columns in tiles of 8 cases, as in the casewise block.
  for (int r0 = 0; r0 < n; r0 += 8) {
    const int rn = std::min(8, n - r0);
    for (int i = 0; i < nv; ++i) {
      const std::size_t col = static_cast<std::size_t>(i) * kBlock + r0;
      for (int q = 0; q < rn; ++q) {
        const std::size_t at = static_cast<std::size_t>(r0 + q) * nv + i;
        const bool ok = valid[at] != 0;
        t.V[col + q] = ok ? 1.0 : 0.0;
        t.Z[col + q] = ok ? (x[at] - mu[i]) / s[i] - shift[i] : 0.0;
      }
    }
  }
  for (int i = 0; i < nv; ++i) {
    const std::size_t base = static_cast<std::size_t>(i) * kBlock;
    double ws = 0.0, c = 0.0;
    for (int r = 0; r < n; ++r) {
      ws += w[r] * t.V[base + r];
      c += w[r] * t.Z[base + r];
    }
    t.wsum[i] = ws;
    t.c[i] = c;
  }
  for (int i = 0; i < nv; ++i) t.c[i] = t.wsum[i] != 0.0 ? t.c[i] / t.wsum[i] : 0.0;
  for (int i = 0; i < nv; ++i) {
    const std::size_t base = static_cast<std::size_t>(i) * kBlock;
    for (int r = 0; r < n; ++r) {
      const std::size_t at = base + r;
      const double z = t.V[at] * (t.Z[at] - t.c[i]);
      const double wv = w[r] * t.V[at];
      t.Z[at] = z;
      t.WV[at] = wv;
      t.WZ[at] = wv * z;
      t.WQ[at] = wv * z * z;
    }
    for (int r = n; r < kBlock; ++r) t.V[base + r] = t.Z[base + r] = t.WV[base + r] = t.WZ[base + r] = t.WQ[base + r] = 0.0;
  }
  const Moments tm = movesOf(into);
  auto blockPair = [&](int k, double nw, double sx, double sy, double sxx, double syy,
                       double sxy, int i, int j) {
    if (!(nw != 0.0)) return;
    const double mx = sx / nw, my = sy / nw;
    mergeInto(tm, k, nw, t.c[i] + mx, t.c[j] + my, sxx - sx * mx, syy - sy * my, sxy - sx * my);
  };
  if (diagonalOnly) {
    for (int i = 0; i < nv; ++i) {
      double nw = 0.0, sz = 0.0, sq = 0.0;
      for (int r = 0; r < n; ++r) {
        const std::size_t at = static_cast<std::size_t>(i) * kBlock + r;
        nw += t.WV[at];
        sz += t.WZ[at];
        sq += t.WQ[at];
      }
      blockPair(packedIndex(i, i), nw, sz, sz, sq, sq, sq, i, i);
    }
    return;
  }
  const std::size_t sq = static_cast<std::size_t>(np) * np;
  for (auto* g : {&t.G1, &t.G2, &t.G3, &t.G4}) ensure(*g, sq);
  lowerProducts(t.WV.data(), t.V.data(), np, t.G1.data());
  fullProducts(t.WZ.data(), t.V.data(), np, t.G2.data());
  fullProducts(t.WQ.data(), t.V.data(), np, t.G3.data());
  lowerProducts(t.WZ.data(), t.Z.data(), np, t.G4.data());
  for (int i = 0; i < nv; ++i)
    for (int j = 0; j <= i; ++j) {
      const std::size_t ij = static_cast<std::size_t>(i) * np + j;
      const std::size_t ji = static_cast<std::size_t>(j) * np + i;
      blockPair(packedIndex(i, j), t.G1[ij], t.G2[ij], t.G2[ji], t.G3[ij], t.G3[ji], t.G4[ij], i, j);
    }
}

// The values of the list in a chunk's case `rec` into x; false when one is missing.
bool gatherComplete(const std::uint8_t* rec, const VarList& list, int width, double* x) {
  for (int i = 0; i < list.size(); ++i) {
    const std::uint8_t* p = rec + static_cast<std::size_t>(list.slot[i]) * static_cast<std::size_t>(width);
    if (ISMISS(p, list.mdcode[i].data(), width)) return false;
    x[i] = valueAsDouble(p, width);
  }
  return true;
}

}  // namespace

bool casewiseMoments(Engine& e, CaseSource& src, const VarList& list, CaseMoments& m) {
  const int nv = list.size(), width = src.width();
  const auto tri = static_cast<std::size_t>(TRISIZ(nv));
  m.W = 0.0;
  m.mean.assign(static_cast<std::size_t>(nv), 0.0);
  m.C.assign(tri, 0.0);
  const PassShape shape = passShape();
  std::vector<CaseTotals> slots(static_cast<std::size_t>(shape.slots));
  for (auto& t : slots) t.mean.assign(static_cast<std::size_t>(nv), 0.0), t.C.assign(tri, 0.0);
  std::vector<CaseScratch> scratch(static_cast<std::size_t>(shape.threads));
  std::vector<double> delta, shift;  // the run's means are kept less the first chunk's shift
  // A chunk: its complete cases gathered, centred on the first one's values (so that means far
  // from 0 keep their digits), in blocks merged in order.
  auto work = [&](int slot, int worker, const CaseRun& run) {
    CaseTotals& ct = slots[static_cast<std::size_t>(slot)];
    CaseScratch& sc = scratch[static_cast<std::size_t>(worker)];
    sc.x.resize(static_cast<std::size_t>(run.n) * static_cast<std::size_t>(nv));
    sc.w.resize(static_cast<std::size_t>(run.n));
    int rows = 0;
    for (int r = 0; r < run.n; ++r) {
      if (!run.use[static_cast<std::size_t>(r)]) continue;
      const double w = run.w8[static_cast<std::size_t>(r)];
      ct.totalWeight += w;
      if (!gatherComplete(run.record(r), list, width, sc.x.data() + static_cast<std::size_t>(rows) * nv)) continue;
      ct.validWeight += w;
      sc.w[static_cast<std::size_t>(rows++)] = w;
    }
    if (rows == 0) return;
    ct.shift.assign(sc.x.begin(), sc.x.begin() + nv);
    for (int r = 0; r < rows; r += kBlock)
      casewiseBlock(sc, ct, sc.x.data() + static_cast<std::size_t>(r) * nv, sc.w.data() + r,
                    std::min(kBlock, rows - r), nv, ct.shift.data());
  };
  auto merge = [&](int slot) {
    CaseTotals& ct = slots[static_cast<std::size_t>(slot)];
    e.jobopt.totalWeight += ct.totalWeight;
    e.jobopt.validWeight += ct.validWeight;
    if (ct.W != 0.0 && shift.empty()) shift = ct.shift;
    if (ct.W != 0.0)
      for (int i = 0; i < nv; ++i) ct.mean[static_cast<std::size_t>(i)] += ct.shift[static_cast<std::size_t>(i)] - shift[static_cast<std::size_t>(i)];
    mergeCases(m.W, m.mean.data(), m.C.data(), nv, ct.W, ct.mean.data(), ct.C.data(), delta);
    ct.W = ct.totalWeight = ct.validWeight = 0.0;
  };
  src.DATRWD();
  if (!forEachChunk(src, shape, work, merge)) return false;
  for (std::size_t i = 0; i < shift.size(); ++i) m.mean[i] += shift[i];
  return true;
}

bool pairwiseMoments(Engine& e, CaseSource& src, const VarList& list, const PairShape& shape,
                     const double* mu, const double* s, bool diagonalOnly, PairMoments& m) {
  const int nv = list.size(), width = src.width();
  const auto tri = static_cast<std::size_t>(TRISIZ(nv));
  resizeMoments(m, tri);
  const PassShape pass = passShape();
  std::vector<PairTotals> slots(static_cast<std::size_t>(pass.slots));
  for (auto& t : slots) resizeMoments(t.m, tri);
  std::vector<PairScratch> scratch(static_cast<std::size_t>(pass.threads));
  // A chunk: the cases with a valid value gathered with their validity, each variable centred
  // on its first valid value of the chunk (in z units), in blocks merged in order.
  auto work = [&](int slot, int worker, const CaseRun& run) {
    PairTotals& pt = slots[static_cast<std::size_t>(slot)];
    PairScratch& sc = scratch[static_cast<std::size_t>(worker)];
    const std::size_t cells = static_cast<std::size_t>(run.n) * static_cast<std::size_t>(nv);
    sc.x.resize(cells);
    sc.valid.resize(cells);
    sc.w.resize(static_cast<std::size_t>(run.n));
    pt.shift.assign(static_cast<std::size_t>(nv), 0.0);
    pt.shifted.assign(static_cast<std::size_t>(nv), 0);
    int rows = 0;
    for (int r = 0; r < run.n; ++r) {
      if (!run.use[static_cast<std::size_t>(r)]) continue;
      const double w = run.w8[static_cast<std::size_t>(r)];
      pt.totalWeight += w;
      const std::uint8_t* rec = run.record(r);
      const std::size_t at = static_cast<std::size_t>(rows) * nv;
      double* x = sc.x.data() + at;
      unsigned char* valid = sc.valid.data() + at;
      bool any = false;
      for (int i = 0; i < nv; ++i) {
        const std::uint8_t* p = rec + static_cast<std::size_t>(list.slot[i]) * static_cast<std::size_t>(width);
        valid[i] = !ISMISS(p, list.mdcode[i].data(), width);
        x[i] = valueAsDouble(p, width);
        any = any || valid[i];
      }
      // A case that does not enter still counts in the total weight; its pairs are kept only
      // when it has a valid value, so it takes a row only then.
      if (!any) continue;
      if (diagonalOnly || shape.formsPair(valid)) pt.validWeight += w;
      for (int i = 0; i < nv; ++i)
        if (valid[i] && !pt.shifted[static_cast<std::size_t>(i)])
          pt.shift[static_cast<std::size_t>(i)] = (x[i] - mu[i]) / s[i], pt.shifted[static_cast<std::size_t>(i)] = 1;
      sc.w[static_cast<std::size_t>(rows++)] = w;
    }
    for (int r = 0; r < rows; r += kBlock) {
      const std::size_t at = static_cast<std::size_t>(r) * nv;
      pairwiseBlock(sc, pt.m, sc.x.data() + at, sc.valid.data() + at, sc.w.data() + r,
                    std::min(kBlock, rows - r), nv, mu, s, pt.shift.data(), diagonalOnly);
    }
  };
  // The run's means are kept less each variable's first shift in chunk order.
  std::vector<double> shift(static_cast<std::size_t>(nv), 0.0);
  std::vector<unsigned char> shifted(shift.size(), 0);
  const Moments total = movesOf(m);
  auto merge = [&](int slot) {
    PairTotals& pt = slots[static_cast<std::size_t>(slot)];
    e.jobopt.totalWeight += pt.totalWeight;
    e.jobopt.validWeight += pt.validWeight;
    PairMoments& pm = pt.m;
    for (std::size_t i = 0; i < shift.size(); ++i)
      if (pt.shifted[i] && !shifted[i]) shift[i] = pt.shift[i], shifted[i] = 1;
    for (int i = 0; i < nv; ++i)
      for (int j = 0; j <= i; ++j) {
        const auto k = static_cast<std::size_t>(packedIndex(i, j));
        if (!(pm.W[k] != 0.0)) continue;
        pm.mx[k] += pt.shift[static_cast<std::size_t>(i)] - shift[static_cast<std::size_t>(i)];
        pm.my[k] += pt.shift[static_cast<std::size_t>(j)] - shift[static_cast<std::size_t>(j)];
      }
    for (std::size_t k = 0; k < tri; ++k)
      mergeInto(total, static_cast<int>(k), pm.W[k], pm.mx[k], pm.my[k], pm.ssx[k], pm.ssy[k],
                pm.cxy[k]);
    resizeMoments(pm, tri);
    pt.totalWeight = pt.validWeight = 0.0;
  };
  src.DATRWD();
  if (!forEachChunk(src, pass, work, merge)) return false;
  for (int i = 0; i < nv; ++i)
    for (int j = 0; j <= i; ++j) {
      const auto k = static_cast<std::size_t>(packedIndex(i, j));
      if (!(m.W[k] != 0.0)) continue;
      m.mx[k] += shift[static_cast<std::size_t>(i)];
      m.my[k] += shift[static_cast<std::size_t>(j)];
    }
  return true;
}

}  // namespace zor::basic
