// The matrix save: a square correlation matrix with the means and divisor-N standard deviations
// of its variables, written as a matrix file of the container format for the suite's other
// statistics modules.
#pragma once

#include <cstdint>
#include <string>

#include "basicstats/core/engine.h"
#include "basicstats/core/square.h"
#include "library/zorfil.h"

namespace zor::basic {

// What a matrix file holds: nv variables in list order, the full coefficient layer (cell (a, b)
// at a * nv + b, only the lower triangle is used) and the run's valid cases.
struct MatrixContent {
  int nv = 0;
  std::int32_t cases = 0;
  bool crossProducts = false;
  std::string header;                 // the file header text, up to 80 characters
  const char* names = nullptr;        // 8 characters a variable
  const std::int16_t* numbers = nullptr;  // the variables' numbers in their data file
  const float* means = nullptr;
  const float* sdN = nullptr;         // standard deviations with divisor N
  const float* coef = nullptr;
};

// The container of a matrix file: the packed lower triangle row by row, each row ending with the
// variable's SD in the place of the diagonal.
zorfil::DataFile MATFIL(const MatrixContent& m);

// The save dialog and the file: asks for the name and the header text (Esc: nothing is written),
// writes the file and shows the outcome on the status line `row` until a key is pressed. status
// is the results panel's warning-code word: 0 after a save, 3 after a write error, unchanged
// after Esc. Returns 0 saved, 1 cancelled, 3 not saved.
int MATSAV(int row, const MatrixContent& m, std::int16_t& status);

// The save routine of the square-matrix driver: the matrix of the job's first list, with the
// names of the checked data file and the engine that matrixSaveEngine() names.
void MATSQR(const SquareArrays& a, const SquareLayers& l);
// The engine of the run that MATSQR saves (the module's dispatch sets it before SQRMAT).
Engine*& matrixSaveEngine();

}  // namespace zor::basic
