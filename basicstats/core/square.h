// Square correlation and dependent t-test matrices of one variable list: the computation pass
// MATCMP with its five kernels over a case source, and the spreading of the packed results
// into full result layers (with the t-tests). The screens that show them live elsewhere.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "basicstats/core/casesource.h"
#include "basicstats/core/engine.h"

namespace zor::basic {

// Where a pass keeps its pairs. One list (first = 0): the packed lower triangle with diagonal,
// the diagonal entry of a variable holding its own totals. Two lists held as one (the first
// `first` variables, then the rest): row i of the second list against the whole first list at
// (i - first) * first, then one entry a variable for its own totals. A list of pairs (listed
// not empty): pair k of (row, column) at k, then one entry a variable.
struct PairShape {
  int nv = 0, first = 0;
  std::vector<std::pair<int, int>> listed;
  int rowBegin() const { return first ? first : 1; }
  int base(int i) const { return first ? (i - first) * first : packedIndex(i, 0); }
  int length(int i) const { return first ? first : i; }
  int pairs() const {
    return !listed.empty() ? static_cast<int>(listed.size()) : first ? (nv - first) * first : 0;
  }
  int diag(int i) const { return !listed.empty() || first ? pairs() + i : packedIndex(i, i); }
  int size() const { return !listed.empty() || first ? pairs() + nv : TRISIZ(nv); }
  // Calls f(i, j, k) for every pair: row i, column j, entry k.
  template <class F>
  void forPairs(F f) const {
    if (!listed.empty()) {
      for (std::size_t k = 0; k < listed.size(); ++k)
        f(listed[k].first, listed[k].second, static_cast<int>(k));
      return;
    }
    for (int i = rowBegin(); i < nv; ++i)
      for (int j = 0; j < length(i); ++j) f(i, j, base(i) + j);
  }
  // A case with these values forms a pair (one list: a valid value, its pair with itself).
  bool formsPair(const unsigned char* valid) const;
};

// The pair arrays of a pass (shape.size() entries) and per-variable vectors.
struct SquareArrays {
  int nv = 0;
  PairShape shape;
  std::vector<float> coef, como, colMean, rowMean, colSD, rowSD;
  std::vector<double> weight;        // pair weight totals
  std::vector<std::int32_t> count;   // pair weights rounded (CNTRND)
  std::vector<float> mean, sd;       // per variable (SD with divisor N, or RMS)
  // Double casewise: 8-byte means, V, co-moments (then covariances) and coefficients;
  // double pairwise first pass: means, V, then s = sqrt(V), and the variables' weights.
  std::vector<double> mean8, v8, sd8, como8, coef8, weight8;
  // Double pairwise second pass: the 8-byte pair accumulators on standardized values (means and V
  // of the row and column variables; the co-moments are in como8).
  std::vector<double> rowMean8, rowV8, colMean8, colV8;

  void resize(int n, int first = 0);
  void reshape(PairShape s);  // all arrays set to 0 for the pairs of s
};

// 0 done, 2 done with warnings, 1 zero variance in the double pairwise first pass,
// 3 the case source stopped (read error or break). With first above 0 the list is two lists
// held as one and the pairs are those of the first `first` variables against the rest.
int MATCMP(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a, int first = 0);

// Kernels over the pairs of a.shape: 0 done, 1 done with warnings, 2 stopped (KPASS1: 1 zero
// variance).
int KCASE4(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a);
int KCASE8(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a);
int KPAIR4(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a);
int KPASS1(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a);
int KPAIR8(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a);
// The pairwise pass (0 done, 1 stopped). Without mu and s it accumulates the values in 4 bytes
// into the 4-byte packed arrays; with them it standardizes z = (x - mu) / s and accumulates in
// 8 bytes into the 8-byte pair arrays.
int KPASS2(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a, const double* mu,
           const double* s);

// Full result layers, nv x nv, cell (a, b) at a * nv + b (row variable a, column variable b).
struct SquareLayers {
  int nv = 0;
  std::vector<float> coef, colMean, rowMean, colSD, rowSD;
  std::vector<float> ttMeanRow, ttMeanCol, ttSDRow, ttSDCol;  // t-tests: each cell's two variables
  std::vector<std::int32_t> count;
  std::vector<float> sd, sdN;         // SD vector with the SD option, and its divisor-N copy
  std::vector<std::int32_t> vcount;   // per-variable counts (pairwise: diagonal counts)
};

enum class SquareKind { Correlations = 1, TTests = 2 };

// Spreads the packed results into layers, mirrors them, forms the t-tests and applies the SD option.
void SQRLAY(const Engine& e, SquareKind kind, const SquareArrays& a, SquareLayers& out);

// MATCMP with the run's status word and its refusals: 1 when the pass stopped (read error or
// break), 4 after message 31 (no valid case) or 32 (zero variance in the double pairwise first
// pass, status word 4), 0 with the packed results ready.
int MATRUN(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a);

// The computing part of the square-matrix driver: MATCMP, then SQRLAY. Returns 1 when the pass
// stopped (read error or break), 4 after message 31 (no valid case) or 32 (zero variance in the
// double pairwise first pass, status word 4), 0 with the layers ready and the warning code set.
int SQRCMP(Engine& e, SquareKind kind, CaseSource& src, const VarList& list, SquareArrays& a,
           SquareLayers& out);

}  // namespace zor::basic
