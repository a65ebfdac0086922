#include "basicstats/core/describe.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "basicstats/core/casepass.h"
#include "basicstats/core/marker.h"
#include "basicstats/core/probdist.h"

namespace zor::basic {

namespace {

// A chunk's moments and weights, and a worker's block of cases by variable.
struct DescTotals {
  std::vector<Moments4> m;       // means less the origins
  std::vector<double> origin;    // each variable's first valid value in the chunk
  std::vector<unsigned char> seen;
  double totalWeight = 0.0, validWeight = 0.0;
};
constexpr int kBlock = 256;
struct DescScratch {
  std::vector<double> x, w;  // kBlock a variable: the values less the origin, the weight or 0
  std::vector<double> lo, hi;
};

// Turns the next cases of a run (from r, up to kBlock of them that are used) into the columns
// of a block; returns the cases taken and adds their weights to the totals.
struct BlockColumns {
  double* x;
  double* w;
  double* lo;
  double* hi;
  double* origin;
  unsigned char* seen;
  const std::size_t* offset;   // a variable's byte offset in the record
  const std::uint64_t* code;   // its missing-data code as the value's bits
  std::size_t nv;

  template <int Width>
  int fill(const CaseRun& run, int& r, double& totalWeight, double& validWeight) const {
    int q = 0;
    for (; q < kBlock && r < run.n; ++r) {
      if (!run.use[static_cast<std::size_t>(r)]) continue;
      const double wt = run.w8[static_cast<std::size_t>(r)];
      totalWeight += wt;
      const std::uint8_t* rec = run.record(r);
      bool any = false;
      for (std::size_t j = 0; j < nv; ++j) {
        const std::uint8_t* p = rec + offset[j];
        const std::uint64_t bits = Width == 8 ? le64(p) : le32(p);
        const std::size_t at = j * kBlock + static_cast<std::size_t>(q);
        if (bits == code[j]) {
          x[at] = w[at] = 0.0;
          continue;
        }
        const double v = Width == 8 ? std::bit_cast<double>(bits)
                                    : static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
        if (!seen[j]) seen[j] = 1, origin[j] = v;
        lo[j] = v < lo[j] ? v : lo[j];
        hi[j] = v > hi[j] ? v : hi[j];
        x[at] = v - origin[j];
        w[at] = wt;
        any = true;
      }
      if (any) validWeight += wt;
      ++q;
    }
    return q;
  }
};

}  // namespace

bool describeMoments(Engine& e, CaseSource& src, const VarList& list, bool higher,
                     std::vector<Moments4>& out) {
  const int nv = list.size(), width = src.width();
  out.assign(static_cast<std::size_t>(nv), Moments4{});
  const PassShape shape = passShape();
  std::vector<DescTotals> slots(static_cast<std::size_t>(shape.slots));
  for (auto& s : slots) s.m.assign(static_cast<std::size_t>(nv), Moments4{}), s.origin.assign(static_cast<std::size_t>(nv), 0.0);
  // The run's means are kept less each variable's first valid value (the first chunk's origin).
  std::vector<double> origin(static_cast<std::size_t>(nv), 0.0);
  std::vector<unsigned char> seen(origin.size(), 0);
  std::vector<DescScratch> scratch(static_cast<std::size_t>(shape.threads));
  // A chunk: blocks of its cases turned into columns (a missing value has weight 0), each
  // block's moments merged into the chunk's in order.
  std::vector<std::size_t> offset(static_cast<std::size_t>(nv));
  std::vector<std::uint64_t> code(offset.size());
  for (std::size_t j = 0; j < offset.size(); ++j) {
    offset[j] = static_cast<std::size_t>(list.slot[j]) * static_cast<std::size_t>(width);
    code[j] = width == 8 ? le64(list.mdcode[j].data()) : le32(list.mdcode[j].data());
  }
  auto work = [&](int slot, int worker, const CaseRun& run) {
    DescTotals& dt = slots[static_cast<std::size_t>(slot)];
    DescScratch& sc = scratch[static_cast<std::size_t>(worker)];
    const auto nvz = static_cast<std::size_t>(nv);
    sc.x.resize(nvz * kBlock);
    sc.w.resize(nvz * kBlock);
    sc.lo.assign(nvz, std::numeric_limits<double>::max());
    sc.hi.assign(nvz, -std::numeric_limits<double>::max());
    dt.seen.assign(nvz, 0);
    BlockColumns b{sc.x.data(), sc.w.data(), sc.lo.data(), sc.hi.data(), dt.origin.data(), dt.seen.data(),
                   offset.data(), code.data(), nvz};
    int r = 0;
    while (r < run.n) {
      const int q = width == 8 ? b.fill<8>(run, r, dt.totalWeight, dt.validWeight)
                               : b.fill<4>(run, r, dt.totalWeight, dt.validWeight);
      const int padded = (q + 3) / 4 * 4;
      for (std::size_t j = 0; j < nvz; ++j)
        for (int z = q; z < padded; ++z) sc.x[j * kBlock + static_cast<std::size_t>(z)] = sc.w[j * kBlock + static_cast<std::size_t>(z)] = 0.0;
      for (std::size_t j = 0; j < nvz; ++j)
        mergeMoments(dt.m[j], momentsOf(sc.x.data() + j * kBlock, sc.w.data() + j * kBlock, padded, higher), higher);
    }
    for (std::size_t j = 0; j < nvz; ++j) dt.m[j].min = sc.lo[j], dt.m[j].max = sc.hi[j];
  };
  auto merge = [&](int slot) {
    DescTotals& dt = slots[static_cast<std::size_t>(slot)];
    e.jobopt.totalWeight += dt.totalWeight;
    e.jobopt.validWeight += dt.validWeight;
    mergeChunk(out, origin, seen, dt.m, dt.origin, higher);
    dt.totalWeight = dt.validWeight = 0.0;
  };
  src.DATRWD();
  if (!forEachChunk(src, shape, work, merge)) return false;
  for (std::size_t j = 0; j < out.size(); ++j)
    if (out[j].W != 0.0) out[j].mean += origin[j];
  return true;
}

bool DESPAS(Engine& e, CaseSource& src, const VarList& list, const DescOptions& o, DescTable& t) {
  VarList first = list;
  const int nv = std::min(list.size(), kDescRows);
  first.slot.resize(static_cast<std::size_t>(nv));
  first.mdcode.resize(static_cast<std::size_t>(nv));
  t.nv = nv;
  std::fill(t.v.begin(), t.v.end(), 0.0);
  std::vector<Moments4> m;
  if (!describeMoments(e, src, first, o.skewKurt, m)) return false;
  for (int j = 1; j <= nv; ++j) {
    const Moments4& v = m[static_cast<std::size_t>(j - 1)];
    t.at(j, kDescN) = v.W;
    t.at(j, kDescMin) = v.min;
    t.at(j, kDescMax) = v.max;
    t.at(j, kDescMean) = v.mean;
    if (!(v.W > 0.0)) continue;
    t.at(j, kDescSD) = v.M2 / v.W;
    t.at(j, kDescSkew) = v.M3 / v.W;
    t.at(j, kDescKurt) = v.M4 / v.W;
  }
  return true;
}

float Quantiles::operator()(std::int32_t df) {
  auto it = cache_.find(df);
  if (it == cache_.end()) it = cache_.emplace(df, TINV(p_, df)).first;
  return it->second;
}

void DESFIN(DescTable& t, int j, bool ssN1, Quantiles& tq) {
  const double W = t.at(j, kDescN);
  double& V = t.at(j, kDescSD);
  const auto n = static_cast<std::int32_t>(W);
  if (n <= 0) {
    for (int c = kDescMin; c <= kDescKurt; ++c) t.at(j, c) = MARK8;
    return;
  }
  const double v = V > 0.0 ? V : 0.0;
  const double root = std::sqrt(v);
  const double sd = SDN1F8(root, n, ssN1);
  const double mean = t.at(j, kDescMean);
  t.at(j, kDescSE) = sd / std::sqrt(W);
  // The limits stand on the SS/(N-1) standard error whatever the SD option, as a t interval must.
  const float q = n > 2 ? tq(n - 1) : MARK4;
  if (n <= 2 || isMark4(q)) {
    t.at(j, kDescUp) = t.at(j, kDescDown) = MARK8;
  } else {
    const double h = static_cast<double>(q) * SDN1F8(root, n, true) / std::sqrt(W);
    t.at(j, kDescUp) = mean + h;
    t.at(j, kDescDown) = mean - h;
  }
  double& m3 = t.at(j, kDescSkew);
  double& m4 = t.at(j, kDescKurt);
  if (!(V > 0.0)) {
    m3 = m4 = 0.0;
  } else if (!(W > 1.0)) {
    m3 = m4 = MARK8;  // W / (W - 1) has no value
  } else {
    const double v1 = V * W / (W - 1.0);
    m3 = static_cast<float>(m3 / std::pow(v1, 1.5));
    m4 = static_cast<float>(m4 / (v1 * v1) - 3.0);
  }
  V = sd;
}

}  // namespace zor::basic
