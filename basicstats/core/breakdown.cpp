#include "basicstats/core/breakdown.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <cmath>

#include "basicstats/core/casepass.h"
#include "basicstats/core/engine.h"

namespace zor::basic {
namespace {

const std::uint8_t* valueOf(const std::uint8_t* rec, const VarList& l, int j, int width) {
  return rec + static_cast<std::size_t>(l.slot[static_cast<std::size_t>(j)]) * static_cast<std::size_t>(width);
}

// The codes of the case's grouping variables; false when one is missing.
bool caseCodes(const std::uint8_t* rec, const BdData& d, int width, std::int16_t* codes) {
  for (int i = 0; i < d.indep.size(); ++i) {
    const std::uint8_t* p = valueOf(rec, d.indep, i, width);
    if (ISMISS(p, d.indep.mdcode[static_cast<std::size_t>(i)].data(), width)) return false;
    if (codes) codes[i] = static_cast<std::int16_t>(BDCODE(valueAsFloat(p, width), d.minimum[static_cast<std::size_t>(i)]));
  }
  return true;
}

// Pass 1 of a chunk: the smallest and largest valid value of each grouping variable.
struct RangeTotals {
  std::vector<float> lo, hi;
  bool any = false;
};

// Pass 2 of a chunk: per entry the weight, mean (less the chunk's origin of the dependent) and
// sum of squares; the origins are the dependents' first valid values in the chunk.
struct CellTotals {
  std::vector<double> W, M, SS, origin;
  std::vector<unsigned char> seen;
};
struct CellScratch {
  std::vector<int> cell;       // per gathered case: its cell (0-based)
  std::vector<double> x, w;    // per gathered case and dependent: the value less the chunk's
                               // origin and the weight (0 when missing)
  std::vector<double> E;       // per entry: what the first pass left of the mean
};

}  // namespace

std::int32_t BDCODE(float x, float minimum) {
  return static_cast<std::int32_t>(std::trunc(std::trunc(x) - minimum + 1.0f));
}

int BDPAS1(CaseSource& src, BdData& d) {
  const int ni = d.indep.size(), width = src.width();
  const PassShape shape = passShape();
  std::vector<RangeTotals> slots(static_cast<std::size_t>(shape.slots));
  auto reset = [ni](RangeTotals& t) {
    t.lo.assign(static_cast<std::size_t>(ni), 1.0e31f);
    t.hi.assign(static_cast<std::size_t>(ni), -1.0e31f);
    t.any = false;
  };
  for (auto& s : slots) reset(s);
  RangeTotals all;
  reset(all);
  // The grouping variables' places and missing-data codes as bits, taken out of the loop.
  std::vector<std::size_t> offset(static_cast<std::size_t>(ni));
  std::vector<std::uint64_t> code(offset.size());
  for (std::size_t i = 0; i < offset.size(); ++i) {
    offset[i] = static_cast<std::size_t>(d.indep.slot[i]) * static_cast<std::size_t>(width);
    code[i] = width == 8 ? le64(d.indep.mdcode[i].data()) : le32(d.indep.mdcode[i].data());
  }
  auto work = [&](int slot, int, const CaseRun& run) {
    RangeTotals& t = slots[static_cast<std::size_t>(slot)];
    auto scan = [&](auto wide) {
      constexpr bool W8 = decltype(wide)::value;
      float lo[kBdMaxIndep], hi[kBdMaxIndep], x[kBdMaxIndep];
      const auto nz = static_cast<std::size_t>(ni);
      std::copy_n(t.lo.begin(), nz, lo);
      std::copy_n(t.hi.begin(), nz, hi);
      bool any = false;
      for (int r = 0; r < run.n; ++r) {
        if (!run.use[static_cast<std::size_t>(r)]) continue;
        const std::uint8_t* rec = run.record(r);
        bool valid = true;
        for (std::size_t i = 0; i < nz && valid; ++i) {
          const std::uint64_t bits = W8 ? le64(rec + offset[i]) : le32(rec + offset[i]);
          valid = bits != code[i];
          x[i] = W8 ? static_cast<float>(std::bit_cast<double>(bits))
                    : std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        }
        if (!valid) continue;
        any = true;
        for (std::size_t i = 0; i < nz; ++i) {
          lo[i] = std::min(lo[i], x[i]);
          hi[i] = std::max(hi[i], x[i]);
        }
      }
      std::copy_n(lo, nz, t.lo.begin());
      std::copy_n(hi, nz, t.hi.begin());
      t.any = t.any || any;
    };
    if (width == 8)
      scan(std::true_type{});
    else
      scan(std::false_type{});
  };
  auto merge = [&](int slot) {
    RangeTotals& t = slots[static_cast<std::size_t>(slot)];
    for (std::size_t k = 0; k < static_cast<std::size_t>(ni); ++k) {
      all.lo[k] = std::min(all.lo[k], t.lo[k]);
      all.hi[k] = std::max(all.hi[k], t.hi[k]);
    }
    all.any = all.any || t.any;
    reset(t);
  };
  src.DATRWD();
  if (!forEachChunk(src, shape, work, merge)) return 1;
  if (!all.any) return 2;
  d.minimum = all.lo;
  d.ncodes.assign(static_cast<std::size_t>(ni), 1);
  std::int32_t cells = 1;
  for (std::size_t i = 0; i < static_cast<std::size_t>(ni); ++i) {
    d.minimum[i] = std::trunc(d.minimum[i]);
    d.ncodes[i] = static_cast<std::int16_t>(std::min(32000.0f, std::trunc(all.hi[i]) - d.minimum[i] + 1.0f));
    cells = std::min<std::int32_t>(cells * d.ncodes[i], kBdMaxCells);
  }
  d.cells = static_cast<std::int16_t>(cells);
  return 0;
}

int BDMAXD(int variables, int cells) { return std::min(variables, kBdMaxEntries / std::max(cells, 1)); }

int BDPAS2(CaseSource& src, BdData& d) {
  const int nd = d.dep.size(), width = src.width(), cells = d.cells;
  const auto entries = static_cast<std::size_t>(cells) * static_cast<std::size_t>(nd);
  d.W.assign(entries, 0.0);
  d.M.assign(entries, 0.0);
  d.V.assign(entries, 0.0);
  d.origin.assign(static_cast<std::size_t>(nd), 0.0);
  d.wide = width == 8;
  std::vector<double> SS(entries, 0.0);
  std::vector<unsigned char> seen(static_cast<std::size_t>(nd), 0);
  const PassShape shape = passShape();
  std::vector<CellTotals> slots(static_cast<std::size_t>(shape.slots));
  auto reset = [&](CellTotals& t) {
    for (auto* v : {&t.W, &t.M, &t.SS}) v->assign(entries, 0.0);
    t.origin.assign(static_cast<std::size_t>(nd), 0.0);
    t.seen.assign(static_cast<std::size_t>(nd), 0);
  };
  for (auto& s : slots) reset(s);
  std::vector<CellScratch> scratch(static_cast<std::size_t>(shape.threads));
  std::vector<std::size_t> offset(static_cast<std::size_t>(nd));
  std::vector<std::uint64_t> code(offset.size());
  for (std::size_t j = 0; j < offset.size(); ++j) {
    offset[j] = static_cast<std::size_t>(d.dep.slot[j]) * static_cast<std::size_t>(width);
    code[j] = width == 8 ? le64(d.dep.mdcode[j].data()) : le32(d.dep.mdcode[j].data());
  }
  auto work = [&](int slot, int worker, const CaseRun& run) {
    CellTotals& t = slots[static_cast<std::size_t>(slot)];
    CellScratch& sc = scratch[static_cast<std::size_t>(worker)];
    const auto n = static_cast<std::size_t>(run.n), ndz = static_cast<std::size_t>(nd);
    sc.cell.resize(n);
    sc.w.resize(n * ndz);
    sc.x.resize(n * ndz);
    std::size_t rows = 0;
    std::int16_t codes[kBdMaxIndep];
    // The values less the chunk's origins, a missing one with weight 0.
    auto gather = [&](auto wide) {
      constexpr int W = decltype(wide)::value ? 8 : 4;
      for (int r = 0; r < run.n; ++r) {
        if (!run.use[static_cast<std::size_t>(r)] || !caseCodes(run.record(r), d, W, codes)) continue;
        const std::size_t c = static_cast<std::size_t>(CELIDX(d.indep.size(), codes, d.ncodes.data()) - 1);
        const double w = run.w8[static_cast<std::size_t>(r)];
        const std::uint8_t* rec = run.record(r);
        sc.cell[rows] = static_cast<int>(c);
        for (std::size_t j = 0; j < ndz; ++j) {
          const std::uint8_t* p = rec + offset[j];
          const std::uint64_t bits = W == 8 ? le64(p) : le32(p);
          const std::size_t at = rows * ndz + j;
          if (bits == code[j]) {
            sc.x[at] = sc.w[at] = 0.0;
            continue;
          }
          const double x = W == 8 ? std::bit_cast<double>(bits)
                                  : static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
          if (!t.seen[j]) t.seen[j] = 1, t.origin[j] = x;
          const double rel = x - t.origin[j];
          sc.x[at] = rel;
          sc.w[at] = w;
          const std::size_t e = c + j * static_cast<std::size_t>(cells);
          t.W[e] += w;
          t.M[e] += w * rel;
        }
        ++rows;
      }
    };
    if (width == 8)
      gather(std::true_type{});
    else
      gather(std::false_type{});
    for (std::size_t e = 0; e < entries; ++e)
      if (t.W[e] != 0.0) t.M[e] /= t.W[e];
    // The second pass about the cell means, their error taken out.
    sc.E.assign(entries, 0.0);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t c = static_cast<std::size_t>(sc.cell[r]);
      for (std::size_t j = 0; j < ndz; ++j) {
        const std::size_t e = c + j * static_cast<std::size_t>(cells), at = r * ndz + j;
        const double dv = sc.x[at] - t.M[e], wd = sc.w[at] * dv;
        sc.E[e] += wd;
        t.SS[e] += wd * dv;
      }
    }
    for (std::size_t e = 0; e < entries; ++e) {
      if (!(t.W[e] != 0.0)) continue;
      const double de = sc.E[e] / t.W[e];
      t.M[e] += de;
      t.SS[e] -= sc.E[e] * de;
    }
  };
  auto merge = [&](int slot) {
    CellTotals& t = slots[static_cast<std::size_t>(slot)];
    for (std::size_t j = 0; j < static_cast<std::size_t>(nd); ++j) {
      if (!t.seen[j]) continue;
      if (!seen[j]) seen[j] = 1, d.origin[j] = t.origin[j];
      const double shift = t.origin[j] - d.origin[j];
      for (std::size_t c = 0; c < static_cast<std::size_t>(cells); ++c) {
        const std::size_t e = c + j * static_cast<std::size_t>(cells);
        const double nb = t.W[e];
        if (!(nb != 0.0)) continue;
        const double mb = t.M[e] + shift, na = d.W[e];
        if (!(na != 0.0)) {
          d.W[e] = nb, d.M[e] = mb, SS[e] = t.SS[e];
          continue;
        }
        const double N = na + nb, delta = mb - d.M[e], f = nb / N;
        SS[e] += t.SS[e] + delta * delta * na * f;
        d.M[e] += delta * f;
        d.W[e] = N;
      }
    }
    reset(t);
  };
  src.DATRWD();
  if (!forEachChunk(src, shape, work, merge)) return 1;
  for (std::size_t e = 0; e < entries; ++e) d.V[e] = d.W[e] > 0.0 ? SS[e] / d.W[e] : 0.0;
  return 0;
}

BdCell BDPOOL(const BdData& d, int dep, const std::int16_t* held, bool ssN1) {
  const auto off = static_cast<std::size_t>(dep) * static_cast<std::size_t>(d.cells);
  BdCell r;
  double var = 0.0;
  CaseWeight g;
  CELPOL(r.n, r.mean, var, d.W.data() + off, d.M.data() + off, d.V.data() + off, d.indep.size(),
         d.ncodes.data(), held, g);
  // Nothing pooled leaves mean and variance 0.
  if (r.n > 0 || r.mean != 0.0 || var > 0.0) r.mean += d.origin[static_cast<std::size_t>(dep)];
  r.sd = SDN1F8(var > 0.0 ? std::sqrt(var) : 0.0, r.n, ssN1);
  return r;
}

}  // namespace zor::basic
