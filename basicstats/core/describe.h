// The computing half of the descriptive statistics: one parallel pass over the cases for the
// moments of every variable of a list (pairwise deletion, case weights), the table of ten
// statistics a variable, and the finishing formulas of a row.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "basicstats/core/casesource.h"
#include "basicstats/core/engine.h"
#include "basicstats/core/moments.h"

namespace zor::basic {

inline constexpr int kDescRows = 300;  // rows allocated: at most 300 variables a list
inline constexpr int kDescColumns = 10;

// Columns of the result table (1-based, as the browser numbers them).
enum DescColumn : int {
  kDescN = 1, kDescMin, kDescMax, kDescMean, kDescSE, kDescSD, kDescUp, kDescDown, kDescSkew,
  kDescKurt
};

// The job's settings besides the engine's options.
struct DescOptions {
  bool weighted = false;  // a weight variable is in force
  bool skewKurt = false;  // the skewness-and-kurtosis option word is 2
  float alpha = 0.05f;    // the confidence level shown is 1 - alpha
};

// The result table: 8-byte reals, column-major with leading dimension 300.
struct DescTable {
  int nv = 0;
  std::vector<double> v = std::vector<double>(static_cast<std::size_t>(kDescRows * kDescColumns));
  double& at(int row, int column) {  // both 1-based
    return v[static_cast<std::size_t>((column - 1) * kDescRows + row - 1)];
  }
  double at(int row, int column) const {
    return v[static_cast<std::size_t>((column - 1) * kDescRows + row - 1)];
  }
};

// The moments of every variable of the list over its own valid values, chunks of cases read in
// parallel and merged in order; higher: the 3rd and 4th moments too. The run totals of the
// engine get the weight of every case and of those with a valid value. False when the source
// stopped (read error or break).
bool describeMoments(Engine& e, CaseSource& src, const VarList& list, bool higher,
                     std::vector<Moments4>& out);

// The pass into the table: N, Min, Max, Mean, V = SS/W in the SD column and the 3rd and 4th
// moments about the mean (over W) in the skewness and kurtosis columns (0 without skewKurt), for
// the first 300 variables of the list. False when the source stopped.
bool DESPAS(Engine& e, CaseSource& src, const VarList& list, const DescOptions& o, DescTable& t);

// t quantiles by degrees of freedom, each searched once a table.
class Quantiles {
 public:
  explicit Quantiles(float p) : p_(p) {}
  float operator()(std::int32_t df);

 private:
  float p_;
  std::map<std::int32_t, float> cache_;
};

// The finishing formulas of row j of a table that DESPAS filled: SE, SD under the option, the
// limits, skewness and kurtosis (4-byte), or marks when the row has no case.
void DESFIN(DescTable& t, int j, bool ssN1, Quantiles& tq);

}  // namespace zor::basic
