#include "basicstats/core/comoment.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "basicstats/core/square.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace zor::basic {

int kernelThreads() {
  if (const char* s = std::getenv("ZOR_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (end != s && *end == '\0' && n >= 1 && n <= 256) return static_cast<int>(n);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(std::min(hw, 256u));
}

namespace {
int batchCases = 0;
}  // namespace

void setKernelBatchCases(int cases) { batchCases = std::max(cases, 0); }

namespace {

constexpr int kBlock = 256;  // cases of a block
constexpr int kTasks = 16;   // tasks of a batch: fixed, so the merge tree is too
constexpr std::size_t kBatchBytes = std::size_t{8} << 20;

using v4d = double __attribute__((vector_size(32)));

// Workers that run the tasks of one batch while the reading thread gathers the next; the
// reading thread joins in when it waits. With one thread the tasks run in wait().
class Pool {
 public:
  explicit Pool(int threads) {
    for (int t = 1; t < threads; ++t) workers_.emplace_back([this] { loop(); });
  }
  ~Pool() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    work_.notify_all();
    for (auto& t : workers_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void start(int count, std::function<void(int)> fn) {
    {
      std::lock_guard lk(m_);
      fn_ = std::move(fn);
      n_ = count;
      next_ = done_ = 0;
    }
    work_.notify_all();
  }
  void wait() {
    std::unique_lock lk(m_);
    while (next_ < n_) runOne(lk);
    finished_.wait(lk, [this] { return done_ == n_; });
    n_ = next_ = done_ = 0;
  }

 private:
  void runOne(std::unique_lock<std::mutex>& lk) {
    const int t = next_++;
    lk.unlock();
    fn_(t);
    lk.lock();
    if (++done_ == n_) finished_.notify_all();
  }
  void loop() {
    std::unique_lock lk(m_);
    for (;;) {
      work_.wait(lk, [this] { return stop_ || next_ < n_; });
      if (stop_) return;
      runOne(lk);
    }
  }
  std::mutex m_;
  std::condition_variable work_, finished_;
  std::function<void(int)> fn_;
  int n_ = 0, next_ = 0, done_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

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

// Cases gathered by the reading thread: nv values a case (and their validity when pairwise)
// and the weight.
struct Batch {
  int cases = 0;
  std::vector<double> x, w;
  std::vector<unsigned char> valid;
  std::vector<double> shift;  // the run's shift when the batch was handed over
};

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

// Casewise: a task's totals and its scratch.
struct CaseTask {
  double W = 0.0;
  std::vector<double> mean, C;
  std::vector<double> d, wd, P, bm, s, bc, delta;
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
void casewiseBlock(CaseTask& t, const double* x, const double* w, int n, int nv,
                   const double* shift) {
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
  mergeCases(t.W, t.mean.data(), t.C.data(), nv, Wb, t.bm.data(), t.bc.data(), t.delta);
}

// Pairwise: a task's totals and its scratch.
struct PairTask {
  PairMoments m;
  std::vector<double> V, Z, WV, WZ, WQ, G1, G2, G3, G4, c, wsum;
};

// One pairwise block of n cases merged into the task: z = (x - mu) / s of the valid values,
// centred per variable on its block mean, then the division-free sums of every pair over the
// cases valid in both, as tiled products of the validity, z and z^2 columns.
void pairwiseBlock(PairTask& t, const double* x, const unsigned char* valid, const double* w,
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
  const Moments tm = movesOf(t.m);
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

// Reads the cases into batches and runs task(batch, t, first, n) for the tasks of each full
// batch on the pool, then merge(t) in task order for that batch; false when the source stopped.
// gather(rec, x, valid) fills one case: 0 it is left out, 1 it enters and counts in the valid
// weight, 2 it enters without counting.
// The values are taken relative to a shift the gather sets from the first values it sees (so
// that means far from 0 keep their digits); each batch carries the shift of its handing over.
template <class Gather, class Task, class Merge>
bool runBatches(Engine& e, CaseSource& src, int nv, bool pairwise, const std::vector<double>& shift,
                Gather gather, Task task, Merge merge) {
  const std::size_t perCase = static_cast<std::size_t>(std::max(nv, 1)) * 8;
  const int unit = kBlock * kTasks;
  const int perBatch = batchCases > 0 ? (batchCases + kTasks - 1) / kTasks * kTasks
                                      : std::max<int>(1, static_cast<int>(kBatchBytes / perCase / unit)) * unit;
  Batch batches[2];
  for (auto& b : batches) {
    b.x.resize(static_cast<std::size_t>(perBatch) * nv);
    b.w.resize(static_cast<std::size_t>(perBatch));
    if (pairwise) b.valid.resize(static_cast<std::size_t>(perBatch) * nv);
  }
  Pool pool(kernelThreads());
  int current = 0;
  bool pending = false;
  auto finish = [&]() {
    if (!pending) return;
    pool.wait();
    for (int t = 0; t < kTasks; ++t) merge(t);
    pending = false;
  };
  auto dispatch = [&]() {
    finish();
    Batch& b = batches[current];
    b.shift = shift;
    const int per = perBatch / kTasks;
    pool.start(kTasks, [&b, per, task](int t) {
      const int first = t * per;
      const int n = std::clamp(b.cases - first, 0, per);
      task(b, t, first, n);
    });
    pending = true;
    current ^= 1;
    batches[current].cases = 0;
  };
  const bool read = forEachCase(e, src, [&](const CaseRecord& rec) {
    Batch& b = batches[current];
    const auto at = static_cast<std::size_t>(b.cases) * nv;
    const double w = rec.w8;
    e.jobopt.totalWeight += w;
    const int enters = gather(rec, b.x.data() + at, pairwise ? b.valid.data() + at : nullptr);
    if (enters == 0) return;
    b.w[static_cast<std::size_t>(b.cases)] = w;
    if (enters == 1) e.jobopt.validWeight += w;
    if (++b.cases == perBatch) dispatch();
  });
  if (read && batches[current].cases > 0) dispatch();
  finish();
  return read;
}

}  // namespace

bool casewiseMoments(Engine& e, CaseSource& src, const VarList& list, CaseMoments& m) {
  const int nv = list.size(), width = src.width();
  const auto tri = static_cast<std::size_t>(TRISIZ(nv));
  m.W = 0.0;
  m.mean.assign(static_cast<std::size_t>(nv), 0.0);
  m.C.assign(tri, 0.0);
  std::vector<CaseTask> tasks(kTasks);
  for (auto& t : tasks) t.mean.assign(static_cast<std::size_t>(nv), 0.0), t.C.assign(tri, 0.0);
  std::vector<double> shift(static_cast<std::size_t>(nv), 0.0);
  bool shifted = false;
  auto gather = [&](const CaseRecord& rec, double* x, unsigned char*) {
    for (int i = 0; i < nv; ++i) {
      const std::uint8_t* p = rec.values + static_cast<std::size_t>(list.slot[i]) * width;
      if (ISMISS(p, list.mdcode[i].data(), width)) return 0;
      x[i] = valueAsDouble(p, width);
    }
    if (!shifted) std::copy(x, x + nv, shift.begin()), shifted = true;
    return 1;
  };
  auto task = [&tasks, nv](const Batch& b, int t, int first, int n) {
    CaseTask& ct = tasks[static_cast<std::size_t>(t)];
    for (int r = 0; r < n; r += kBlock)
      casewiseBlock(ct, b.x.data() + static_cast<std::size_t>(first + r) * nv, b.w.data() + first + r,
                    std::min(kBlock, n - r), nv, b.shift.data());
  };
  auto merge = [&](int t) {
    CaseTask& ct = tasks[static_cast<std::size_t>(t)];
    mergeCases(m.W, m.mean.data(), m.C.data(), nv, ct.W, ct.mean.data(), ct.C.data(), ct.delta);
    ct.W = 0.0;
  };
  if (!runBatches(e, src, nv, false, shift, gather, task, merge)) return false;
  for (int i = 0; i < nv; ++i) m.mean[i] += shift[i];
  return true;
}

bool pairwiseMoments(Engine& e, CaseSource& src, const VarList& list, const PairShape& shape,
                     const double* mu, const double* s, bool diagonalOnly, PairMoments& m) {
  const int nv = list.size(), width = src.width();
  const auto tri = static_cast<std::size_t>(TRISIZ(nv));
  resizeMoments(m, tri);
  std::vector<PairTask> tasks(kTasks);
  for (auto& t : tasks) resizeMoments(t.m, tri);
  std::vector<double> shift(static_cast<std::size_t>(nv), 0.0);
  std::vector<unsigned char> shifted(shift.size(), 0);
  auto gather = [&](const CaseRecord& rec, double* x, unsigned char* valid) {
    bool any = false;
    for (int i = 0; i < nv; ++i) {
      const std::uint8_t* p = rec.values + static_cast<std::size_t>(list.slot[i]) * width;
      valid[i] = !ISMISS(p, list.mdcode[i].data(), width);
      x[i] = valueAsDouble(p, width);
      any = any || valid[i];
      if (valid[i] && !shifted[i]) shift[i] = (x[i] - mu[i]) / s[i], shifted[i] = 1;
    }
    // A case that does not enter still counts in the total weight; its pairs are kept only when
    // it has a valid value, so it takes a row of the batch only then.
    if (!any) return 0;
    return diagonalOnly || shape.formsPair(valid) ? 1 : 2;
  };
  auto task = [&tasks, nv, mu, s, diagonalOnly](const Batch& b, int t, int first, int n) {
    PairTask& pt = tasks[static_cast<std::size_t>(t)];
    for (int r = 0; r < n; r += kBlock) {
      const std::size_t at = static_cast<std::size_t>(first + r) * nv;
      pairwiseBlock(pt, b.x.data() + at, b.valid.data() + at, b.w.data() + first + r,
                    std::min(kBlock, n - r), nv, mu, s, b.shift.data(), diagonalOnly);
    }
  };
  const Moments total = movesOf(m);
  auto merge = [&](int t) {
    PairMoments& pm = tasks[static_cast<std::size_t>(t)].m;
    for (std::size_t k = 0; k < tri; ++k)
      mergeInto(total, static_cast<int>(k), pm.W[k], pm.mx[k], pm.my[k], pm.ssx[k], pm.ssy[k],
                pm.cxy[k]);
    resizeMoments(pm, tri);
  };
  if (!runBatches(e, src, nv, true, shift, gather, task, merge)) return false;
  for (int i = 0; i < nv; ++i)
    for (int j = 0; j <= i; ++j) {
      const auto k = static_cast<std::size_t>(packedIndex(i, j));
      if (!(m.W[k] != 0.0)) continue;
      m.mx[k] += shift[i];
      m.my[k] += shift[j];
    }
  return true;
}

}  // namespace zor::basic
