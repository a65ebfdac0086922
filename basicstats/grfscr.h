// The GRAPH screen of the result-table browser (GRFSCR) and the generic graph of one row or
// one column of any result table (GENGRF).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "basicstats/resbrw.h"

namespace zor::basic {

// The GRAPH screen at (row, column): 1 when the user cancelled, else 0. The selector's sign says
// which graph the caller draws itself (negative a row's, positive a column's); on return it is
// -1 (row) or 1 (column), and kind the chosen graph-kind code.
int GRFSCR(int& selector, int& kind, int row, int column);

// Category-label positions along x for n points: at most 36, taken from both ends inward.
std::vector<int> categoryPositions(int n);

// The generic graph of column selector (> 0) or row -selector (< 0) of the table: 1 when the
// browser is to start again from its layout, else 0.
int GENGRF(int selector, int kind, const ResTable& t);

}  // namespace zor::basic
