// Probability functions of the statistics module: F, t and chi-square tails and the t quantile.
// Working values are 4-byte reals, so every result is a single-precision result. Degrees of
// freedom are never capped: past 10000 the t and F tails are evaluated in 8 bytes, and the
// chi-square tail is the 8-byte incomplete gamma at any degrees of freedom.
#pragma once

#include <cstdint>

namespace zor::basic {

// min(n, 10000); smaller values, negative ones included, pass unchanged (the t quantile's
// first search estimate).
std::int16_t DFCLMP(std::int32_t n);

// ln Gamma(x), x > 0 (six-term Lanczos in 8 bytes, returned in 4).
float GAMLN(float x);
// The same before narrowing, for routines that keep 8-byte working values.
double GAMLN8(double x);

// Regularized incomplete beta I_x(a, b) and its continued fraction.
float BETAIN(float a, float b, float x);
float BETACF(float a, float b, float x);

// Upper tail P(F(df1, df2) >= f).
float PROBF(float f, std::int16_t df1, std::int16_t df2);
float FPROB(float f, std::int32_t df1, std::int32_t df2);
// Upper tail P(chi2(n) >= c): the regularized upper incomplete gamma Q(n/2, c/2).
float CHIPRB(float c, std::int32_t n);
// One-tailed P(T >= |t|).
float PROBT(float t, std::int32_t df);

// Quantile t with P(T <= t) = p; 0 for p = 0 and for |p - 0.5| < 0.01, 100000 for p = 1.
float TINV(float p, std::int32_t df);
// The objective of TINV's search, |I_x(n/2, 1/2)/2 + q - 1|, from the quantile pair.
float TINVFN(float t);

// Brent's minimisation (golden section with parabolic steps); value at the minimum, abscissa in xmin.
using Objective = float (*)(float);
float BRENT(float ax, float bx, float cx, Objective f, float tol, float& xmin);

}  // namespace zor::basic
