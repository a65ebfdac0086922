// Least form of the square matrix's screen until the result-matrix screen is in: the
// coefficients in the result-table browser, Esc returns.
#pragma once
#include <string>
#include <vector>

#include "basicstats/square.h"

namespace zor::basic {

// The names (8 characters each) of the matrix's variables, for the next screens.
void setMatrixNames(const std::vector<std::string>& names);
void showSquareMatrix(SquareKind kind, const SquareLayers& layers);

}  // namespace zor::basic
