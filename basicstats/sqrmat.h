// The square-matrix driver SQRMAT: the computation (SQRCMP), the significance marks at the
// current alpha level, and the loop over the results panel with its screens.
#pragma once

#include "basicstats/resmnu.h"
#include "basicstats/core/square.h"

namespace zor::basic {

// The screens the results loop opens; a null entry is skipped.
struct SquareScreens {
  void (*matrix)(SquareKind kind, const SquareLayers& l) = nullptr;    // the matrix screen
  void (*extended)(const SquareLayers& l) = nullptr;                   // with partial correlations
  void (*save)(const SquareArrays& a, const SquareLayers& l) = nullptr;  // the matrix save
};

// kind 1 correlations, 2 t-tests; names holds nameLength characters a variable of the list.
// Returns 1 (back to the job panel) on every exit.
int SQRMAT(int kind, ResPanel& panel, CaseSource& src, const VarList& list, const char* names,
           int nameLength, SquareArrays& a, SquareLayers& l, const SquareScreens& screens);

}  // namespace zor::basic
