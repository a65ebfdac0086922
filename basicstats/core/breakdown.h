// The computing half of the breakdowns: the code ranges of the grouping variables (pass 1) and
// the cell accumulators of every dependent (pass 2), both parallel passes over chunks of cases
// merged in order, and the pooled figures of any set of cells.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "basicstats/core/casesource.h"

namespace zor::basic {

inline constexpr int kBdMaxIndep = 7;
inline constexpr int kBdMaxEntries = 5000;
inline constexpr std::int16_t kBdMaxCells = 32000;

// The accumulated state of one breakdown run.
struct BdData {
  VarList indep;                        // slots and missing-data codes of the grouping variables
  std::vector<std::int16_t> indepNumbers;  // their variable numbers (from 1)
  std::vector<float> minimum;           // whole part of the smallest valid value
  std::vector<std::int16_t> ncodes;     // codes of each grouping variable, 1..32,000
  std::vector<std::array<char, 8>> labels;  // one per code of each, in variable then code order
  std::vector<int> labelBase;           // labels before each grouping variable
  std::int16_t cells = 0;
  VarList dep;
  std::vector<std::int16_t> depNumbers;
  // Cell accumulators in 8 bytes, entry of cell c, dependent d: c + (d - 1) * cells (from 1):
  // the weight, V = SS/W and in M the mean of the values less the dependent's origin (its first
  // valid value), so that data far from zero keep their digits.
  std::vector<double> W, M, V;
  std::vector<double> origin;           // one per dependent
  bool wide = false;                    // the file holds 8-byte values
};

// Code of a value of grouping variable i: trunc(aint(x) - minimum + 1).
std::int32_t BDCODE(float x, float minimum);
// Pass 1: the code ranges and the cell count. 0 ready, 1 the source stopped, 2 no usable case.
int BDPAS1(CaseSource& src, BdData& d);
// Dependents that fit in the accumulators: min(variables, 5000 div cells).
int BDMAXD(int variables, int cells);
// Pass 2: the cell accumulators of every dependent (the exact update for two sets merges the
// chunks' cells). 0 ready, 1 the source stopped.
int BDPAS2(CaseSource& src, BdData& d);

// One pooled figure: count, mean and SD (under the module's SD option) of the cells of
// dependent dep (0-based) that match held (one code per grouping variable, 0 pools).
struct BdCell {
  std::int32_t n = 0;
  double mean = 0.0, sd = 0.0;
};
BdCell BDPOOL(const BdData& d, int dep, const std::int16_t* held, bool ssN1);

}  // namespace zor::basic
