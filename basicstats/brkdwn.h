// Breakdowns: means, standard deviations and counts of dependent variables in every cell formed
// by the whole-number codes of up to seven grouping variables, walked as a hierarchy of bands,
// with the one-way analysis of variance of the shown dependent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basicstats/core/casesource.h"
#include "basicstats/rdcase.h"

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
  // Cell accumulators in 8 bytes, entry of cell c, dependent d: c + (d - 1) * cells (from 1).
  // M holds the mean of the values less the dependent's origin (its first valid value), so
  // that data far from zero keep their digits.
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
// The labels: each code's value written with width 8 and no decimals.
void BDLABL(BdData& d);
// The texts of grouping variable i (0-based) over its labels: an entry whose code lies in the
// variable's range replaces that code's label; the rest are left out.
void BDTXTL(BdData& d, int i, const std::vector<TxtEntry>& entries);
// Pass 2: the cell accumulators of every dependent. 0 ready, 1 the source stopped.
int BDPAS2(CaseSource& src, BdData& d);

// One pooled figure: count, mean and SD (under the module's SD option) of the cells of
// dependent dep (0-based) that match held (one code per grouping variable, 0 pools).
struct BdCell {
  std::int32_t n = 0;
  double mean = 0.0, sd = 0.0;
};
BdCell BDPOOL(const BdData& d, int dep, const std::int16_t* held, bool ssN1);

// Decimals that leave sign, integer digits and point room for the value in w characters, at most
// `most`; 0 when the integer part alone fills the field.
int BDDECS(double value, int w, int most);
// The line of factor numbers.
std::string BDFLST(const std::vector<std::int16_t>& numbers);

// The printout over a report: the lines of one print of mode 1 (window), 2 (column) or 3 (all)
// for dependent dep (0-based), factors in order (0-based indices into the grouping list),
// positions the band codes for mode 2; names 8 characters a variable; width the page width.
std::vector<std::string> BDPRNL(int mode, const BdData& d, int dep, const std::vector<std::int16_t>& order,
                                const std::vector<std::int16_t>& positions, const std::string& names,
                                bool ssN1, int width);

// The procedure from the job panel; returns 1 (back to the job panel).
int BDMAIN();
// The same over a given source: `all` holds every variable's slot and missing-data code,
// names 8 characters a variable; ssN1 the SD option.
int BDMAIN(CaseSource& src, const VarList& all, const std::string& names, bool ssN1);

}  // namespace zor::basic
