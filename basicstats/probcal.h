// The probability calculator: the probability of a typed test statistic, or Fisher's z of a
// correlation, without a data file.
#pragma once

#include <cstdint>

namespace zor::basic {

// Options 1..9: F-test, t-test, normal, chi-square, p-level of r, r to z, difference of two
// correlations, difference of two proportions, t-test for a single mean.
inline constexpr int kPrbOptions = 9;

// The result of an option from its accepted values in field order (whole numbers exact):
// the probability, or z for option 6.
float PRBRES(int option, const double* values);

// The calculator's window for option 1..9: asks the fields one after another, shows the result,
// writes the report line when output is on and waits for a key. Esc in a field leaves at once.
void PRBCAL(int option);

// The shared entry values (a field starts from the last value of its kind).
struct PrbEntry {
  float real = 0.0f;
  std::int32_t whole = 0;
};
PrbEntry& prbEntry();

}  // namespace zor::basic
