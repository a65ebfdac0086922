// Blocked co-moment passes in 8-byte reals, for the double-precision matrix kernels.
//
// The passes run over the chunks of forEachChunk (casepass.h): a worker gathers a chunk's cases
// that enter, converting the list's values in bulk, and cuts them into blocks of 256 cases. A
// block is centred on its own means, its weighted sums and cross-products are formed as a small
// tiled product, and its means and co-moments are merged into the chunk's totals with the exact
// update for two sets; the chunks' totals are merged into the run's in chunk order. Neither the
// cuts nor the merge order depend on the thread count, so a result never depends on it or on
// timing.
#pragma once

#include <vector>

#include "basicstats/core/casepass.h"
#include "basicstats/core/casesource.h"
#include "basicstats/core/engine.h"

namespace zor::basic {

struct PairShape;


// Casewise moments over the cases with no missing value in the list: their weight, the
// variables' means and the co-moments about them, packed lower triangle with diagonal
// (packedIndex), so that C(i, i) is the sum of squares of i.
struct CaseMoments {
  double W = 0.0;
  std::vector<double> mean, C;
};

// Pairwise moments, packed lower triangle with diagonal: for the pair (i, j), j <= i, over the
// cases valid in both, their weight, the means of i (x) and j (y), the sums of squares about
// them and the co-moment. The diagonal entry (i, i) holds variable i over its own valid cases.
struct PairMoments {
  std::vector<double> W, mx, my, ssx, ssy, cxy;
};

// Both add every case's weight to the total weight and the weight of the cases that enter to
// the valid weight, and return false when the source stopped (read error or break).
bool casewiseMoments(Engine& e, CaseSource& src, const VarList& list, CaseMoments& m);

// Pairwise on z = (x - mu) / s. A case enters the valid weight when it forms a pair of shape
// (with diagonalOnly, when it has any valid value); diagonalOnly forms only the diagonal.
bool pairwiseMoments(Engine& e, CaseSource& src, const VarList& list, const PairShape& shape,
                     const double* mu, const double* s, bool diagonalOnly, PairMoments& m);

}  // namespace zor::basic
