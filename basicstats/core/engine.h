// The computing engine's numeric core: run totals, the provisional accumulators of one pass over
// the cases (weights, means, V = SS/W, co-moments) in 4 and 8 bytes, the end-of-pass bookkeeping,
// and the finishing formulas (SD or root mean square, r, dependent t, regression line, SD option).
// Weight totals are always 8-byte reals; the 4-byte routines keep every other intermediate in
// 4 bytes.
#pragma once

#include <cstdint>

namespace zor::basic {

// Options of the job panel that the engine reads.
struct Options {
  bool doublePrecision = false;
  bool pairwise = false;
  bool crossProducts = false;
  bool ssN1 = false;  // show standard deviations with SS/(N-1)
};

// Run totals of the last computation (the engine's fields of the job options).
struct RunTotals {
  double totalWeight = 0.0;  // all accepted cases, missing data or not
  double validWeight = 0.0;  // cases that entered the statistics
  float totalWeight4 = 0.0f;
  float validWeight4 = 0.0f;
  std::int32_t casesRead = 0;
  std::int32_t validCases = 0;
  bool missingFlag = false;
  bool zeroFlag = false;
  std::int16_t status = 0;
  std::int16_t pairCounter = 0;
  float threshold = 0.5f;
  bool firstShow = true;
};

// The current case's weight in both widths and the precision byte.
struct CaseWeight {
  float w4 = 1.0f;
  double w8 = 1.0;
  bool doublePrecision = false;
};

struct Engine {
  Options opt;
  RunTotals jobopt;
  CaseWeight wght;
  std::int16_t warningCode = 0;
};

// n + (n^2 - n)/2: entries of the packed lower triangle with diagonal.
int TRISIZ(int n);
// Packed index (0-based) of pair (i, j), j <= i, both 0-based.
inline int packedIndex(int i, int j) { return i * (i + 1) / 2 + j; }

void ACCRST(Engine& e);

// new W = W + w; ratio = W / new W; W = new W (8-byte totals; ratio in 4 or 8 bytes).
void WADD4(const CaseWeight& g, double& W, double& newW, float& ratio);
void WADD48(const CaseWeight& g, double& W, double& newW, double& ratio);
void WADD8(const CaseWeight& g, double& W, double& newW, double& ratio);

// Provisional update of one variable; oldM receives M before the update, or after it when
// reportNew is set.
void PMUPD4(const CaseWeight& g, float x, float& M, float& V, double newW, float ratio,
            float& oldM, bool reportNew);
void PMUPD8(const CaseWeight& g, double x, double& M, double& V, double newW, double ratio,
            double& oldM, bool reportNew);
// Provisional update of one pair with its own weight total.
void PMPAR4(const CaseWeight& g, float x, float y, double& W, float& Mx, float& Vx, float& My,
            float& Vy, float& Cxy);

// End-of-pass bookkeeping; 1 when no case was valid.
int ENDPAS(Engine& e);
// Warning code from the two flags; 1 when it is not 0.
int WRNCOD(Engine& e);

// V = sqrt(V) when V > 0, else 0 with the zero flag; result[k] = V * factor.
void SDFROM(Engine& e, float factor, float& V, float* result, int k);
// V = sqrt(V (+ M^2 in cross-products mode)); sets the zero flag when the result is 0.
void MOMSD4(float& V, float M, bool& zero, bool cross);
void MOMSD8(double& V, double M, bool& zero, bool cross);
// r from a co-moment; Cxy becomes the covariance (or mean cross-product) when W > 0.
void CORFN4(double W, float& Cxy, float prodMeans, float prodSD, float& r, bool& zero, bool cross);
void CORFN8(double W, double& Cxy, double prodMeans, double prodSD, double& r, bool& zero,
            bool cross);
// MOMSD on both variables (Vx, Vy become SDs), then CORFN with their products.
void CORPR4(float Mx, float& Vx, float My, float& Vy, double W, float& Cxy, float& r, bool& zero,
            bool cross);
void CORPR8(double Mx, double& Vx, double My, double& Vy, double W, double& Cxy, double& r,
            bool& zero, bool cross);

// Dependent-samples t: rt holds r on entry and t on return.
void DEPTT4(std::int32_t n, float Mx, float My, float Sx, float Sy, float& rt, float& D,
            float& SDD, float& p, bool ssN1);
void DEPTT8(std::int32_t n, double Mx, double My, double Sx, double Sy, double& rt, double& D,
            double& SDD, double& p, bool ssN1);

// Regression line of y on x.
void REGLN4(float r, float My, float Mx, float Sy, float Sx, float& a, float& b, bool cross);
void REGLN8(double r, double My, double Mx, double Sy, double Sx, double& a, double& b, bool cross);

// SD * sqrt(n/(n - 1)) under SS/(N-1) (0 when n < 2), else SD.
float SDN1F4(float sd, std::int32_t n, bool ssN1);
double SDN1F8(double sd, std::int32_t n, bool ssN1);
// Applies the SD option to a vector; the copy receives the divisor-N values when copyFlag is set.
void SDFMT4(int nv, float* sd, float* copy, const std::int32_t* counts, std::int32_t validCases,
            bool pairwise, bool copyFlag, bool ssN1);
void SDFMT8(int nv, double* sd, double* copy, const std::int32_t* counts, std::int32_t validCases,
            bool pairwise, bool copyFlag, bool ssN1);

// Rounds weight k to the nearest whole number (halves away from zero) into counts[k];
// returns the unrounded weight.
double CNTRND(const double* weights, std::int32_t* counts, int k);

// Cell odometer of the breakdowns: k factors with sizes[i] codes each, cells numbered from 1
// with the last factor varying fastest; index vectors hold 1-based codes.
int CELIDX(int k, const std::int16_t* index, const std::int16_t* sizes);
// Next cell, leaving held factors (held[i] != 0) alone; 0 when the walk is over.
int CELNXT(int k, std::int16_t* index, const std::int16_t* held, const std::int16_t* sizes);
// The same step with position i sized sizes[map[i]] and nothing held; the position (1-based)
// of the factor that advanced, 0 when the walk is over.
int CELNX2(int k, std::int16_t* index, const std::int16_t* map, const std::int16_t* sizes,
           int& position);
// Pools the cells that match the held codes: count, mean and variance (between-cells V plus the
// weighted mean of the cell variances). The cell figures and the pooling are 8-byte reals.
void CELPOL(std::int32_t& n, double& mean, double& var, const double* counts, const double* means,
            const double* vars, int k, const std::int16_t* sizes, const std::int16_t* held,
            CaseWeight& g);

// The per-case accumulators, inline: the kernels call them for every value.
namespace detail {
// A 4-byte quotient by an 8-byte weight total: the same as the 4-byte quotient whenever the
// total is exact in 4 bytes, and right beyond that.
inline float perW(float num, double W) { return static_cast<float>(static_cast<double>(num) / W); }
}  // namespace detail

inline void WADD4(const CaseWeight& g, double& W, double& newW, float& ratio) {
  newW = W + static_cast<double>(g.w4);
  ratio = static_cast<float>(W / newW);
  W = newW;
}

inline void WADD48(const CaseWeight& g, double& W, double& newW, double& ratio) {
  // The group total stays in 8 bytes: a 4-byte total stops growing at 16,777,216.
  WADD8(g, W, newW, ratio);
}

inline void WADD8(const CaseWeight& g, double& W, double& newW, double& ratio) {
  newW = W + g.w8;
  ratio = W / newW;
  W = newW;
}

inline void PMUPD4(const CaseWeight& g, float x, float& M, float& V, double newW, float ratio,
            float& oldM, bool reportNew) {
  const float d = x - M;
  const float e = detail::perW(g.w4 * d, newW);
  oldM = M;
  M = M + e;
  if (reportNew) oldM = M;
  V = (V + d * e) * ratio;
}

inline void PMUPD8(const CaseWeight& g, double x, double& M, double& V, double newW, double ratio,
            double& oldM, bool reportNew) {
  const double d = x - M;
  const double e = g.w8 * d / newW;
  oldM = M;
  M = M + e;
  if (reportNew) oldM = M;
  V = (V + d * e) * ratio;
}

inline void PMPAR4(const CaseWeight& g, float x, float y, double& W, float& Mx, float& Vx, float& My,
            float& Vy, float& Cxy) {
  const float w = g.w4;
  const double newW = W + static_cast<double>(w);
  const float ratio = static_cast<float>(W / newW);
  W = newW;
  const float dx = x - Mx;
  const float ex = detail::perW(w * dx, newW);
  Mx = Mx + ex;
  Vx = (Vx + dx * ex) * ratio;
  const float dy = y - My;
  const float ey = detail::perW(w * dy, newW);
  Cxy = (x - Mx) * (y - My) * w + Cxy;
  My = My + ey;
  Vy = (Vy + dy * ey) * ratio;
}

}  // namespace zor::basic
