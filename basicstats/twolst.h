// Two-list matrices: every variable of a first list against every variable of a second, as
// correlations or dependent t-tests. The computation is the square kernels' over the two lists
// held as one; the results are m x q layers shown through the results panel.
#pragma once

#include <cstdint>
#include <vector>

#include "basicstats/resmnu.h"
#include "basicstats/core/square.h"

namespace zor::basic {

// m x q result layers, cell (i, j) of first-list variable i and second-list variable j at
// j * m + i (0-based): the first list gives the rows, the second the columns. After a t-test
// run coef holds t, firstMean p, secondMean D = mean of i - mean of j and secondSD the SD of
// the differences.
struct TwoLayers {
  int m = 0, q = 0;
  std::vector<float> coef, firstMean, secondMean, firstSD, secondSD;
  std::vector<std::int32_t> count;
  std::vector<float> keptMean, keptSD;  // t-tests: the second mean and SD before the t-test
  std::vector<float> mean, sd, sdN;     // per variable of both lists (sd with the SD option)
  std::vector<std::int32_t> vcount;     // per-variable counts (pairwise: their own)
};

// 0 done, 2 done with warnings, 1 zero variance in the double pairwise first pass, 3 the case
// source stopped. list holds the m variables of the first list, then those of the second.
int TWOCMP(Engine& e, CaseSource& src, const VarList& list, int m, SquareArrays& a);

// The layers of a computed run (the t-tests formed, the SD option applied).
void TWOLAY(const Engine& e, SquareKind kind, const SquareArrays& a, int m, TwoLayers& out);

// The screens the results loop opens; a null entry is skipped.
struct TwoScreens {
  void (*matrix)(SquareKind kind, const TwoLayers& l) = nullptr;  // the matrix screen
  void (*extended)(const TwoLayers& l) = nullptr;                 // with partial correlations
};

// kind 1 correlations, 2 t-tests; names holds nameLength characters a variable of the list.
// Returns 1 (back to the job panel) on every exit.
int TWOMAT(int kind, ResPanel& panel, CaseSource& src, const VarList& list, int m,
           const char* names, int nameLength, SquareArrays& a, TwoLayers& l,
           const TwoScreens& screens);

}  // namespace zor::basic
