// Least forms of pieces built elsewhere: the square matrix's screen until the result-matrix
// screen is in (the coefficients in the result-table browser, Esc returns), and the one-line
// notice of a procedure that is not built yet.
#pragma once
#include <string>
#include <vector>

#include "basicstats/square.h"

namespace zor::basic {

// The names (8 characters each) of the matrix's variables, for the next screens.
void setMatrixNames(const std::vector<std::string>& names);
void showSquareMatrix(SquareKind kind, const SquareLayers& layers);
// " <what> is not built yet " on the last line, until a key.
void notBuilt(const char* what);

}  // namespace zor::basic
