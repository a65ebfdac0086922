#include "basicstats/core/engine.h"

#include <cmath>

#include "basicstats/core/marker.h"
#include "basicstats/core/probdist.h"

namespace zor::basic {
namespace {

std::int32_t roundHalfAway(double w) {
  return static_cast<std::int32_t>(w < 0.0 ? -std::floor(-w + 0.5) : std::floor(w + 0.5));
}

template <class T>
T sdFactor(std::int32_t n) {
  if (n < 2) return T(0);
  return std::sqrt(static_cast<T>(n) / static_cast<T>(n - 1));
}

template <class T>
bool isMark(T v) {
  if constexpr (sizeof(T) == 4)
    return isMark4(v);
  else
    return isMark8(v);
}

template <class T>
T mark() {
  if constexpr (sizeof(T) == 4)
    return MARK4;
  else
    return MARK8;
}

template <class T>
void momsd(T& V, T M, bool& zero, bool cross) {
  V = cross ? std::sqrt(V + M * M) : std::sqrt(V);
  if (V == T(0)) zero = true;
}

template <class T>
void corfn(double W, T& Cxy, T prodMeans, T prodSD, T& r, bool& zero, bool cross) {
  r = mark<T>();
  if (!(W > 0.0)) {
    zero = true;
    return;
  }
  if constexpr (sizeof(T) == 4)
    Cxy = detail::perW(Cxy, W);
  else
    Cxy = Cxy / W;
  if (cross) Cxy = Cxy + prodMeans;
  if (prodSD > T(0)) {
    r = Cxy / prodSD;
    const T a = std::fabs(r) < T(1) ? std::fabs(r) : T(1);
    r = std::copysign(a, r);
  } else {
    zero = true;
  }
}

template <class T>
void deptt(std::int32_t n, T Mx, T My, T Sx, T Sy, T& rt, T& D, T& SDD, T& p, bool ssN1) {
  D = Mx - My;
  const T r = isMark(rt) ? T(0) : rt;
  const T V = Sx * (Sx - r * Sy) + Sy * (Sy - r * Sx);
  if (!(V > T(0)) || n < 2) {
    SDD = 0;
    rt = p = mark<T>();
    return;
  }
  SDD = std::sqrt(V);
  const std::int32_t df = n - 1;
  T t = D / SDD;
  t = t * std::sqrt(static_cast<T>(df));
  if (std::fabs(t) > T(99.94) && SDD < T(0.0001) && std::fabs(t) > T(100)) {
    SDD = 0;
    rt = p = mark<T>();
    return;
  }
  rt = t;
  p = static_cast<T>(2.0f * PROBT(static_cast<float>(std::fabs(t)), df));
  SDD = SDD * (ssN1 ? sdFactor<T>(n) : T(1));
}

template <class T>
void regln(T r, T My, T Mx, T Sy, T Sx, T& a, T& b, bool cross) {
  if (isMark(r)) {
    a = b = mark<T>();
    return;
  }
  b = Sx > T(0) ? r * Sy / Sx : T(0);
  a = cross ? T(0) : My - b * Mx;
}

template <class T>
void sdfmt(int nv, T* sd, T* copy, const std::int32_t* counts, std::int32_t validCases,
           bool pairwise, bool copyFlag, bool ssN1) {
  const T factor = sdFactor<T>(validCases);
  for (int i = 0; i < nv; ++i) {
    if (copyFlag) copy[i] = sd[i];
    if (ssN1) sd[i] = sd[i] * (pairwise ? sdFactor<T>(counts[i]) : factor);
  }
}

}  // namespace

int TRISIZ(int n) {
  const auto n16 = static_cast<std::int16_t>(n);
  return static_cast<std::int16_t>(n16 + (n16 * n16 - n16) / 2);
}

void ACCRST(Engine& e) {
  RunTotals& t = e.jobopt;
  t.casesRead = t.validCases = 0;
  t.totalWeight = t.validWeight = 0.0;
  t.totalWeight4 = t.validWeight4 = 0.0f;
  t.missingFlag = t.zeroFlag = false;
  e.wght.w4 = 1.0f;
  e.wght.w8 = 1.0;
}

int ENDPAS(Engine& e) {
  RunTotals& t = e.jobopt;
  t.totalWeight4 = static_cast<float>(t.totalWeight);
  t.validWeight4 = static_cast<float>(t.validWeight);
  t.casesRead = static_cast<std::int32_t>(t.totalWeight);
  t.validCases = static_cast<std::int32_t>(t.validWeight);
  t.zeroFlag = t.validCases == 0;
  const double total = t.totalWeight > 1.0 ? t.totalWeight : 1.0;
  t.missingFlag = t.validWeight / total < static_cast<double>(t.threshold);
  return t.zeroFlag ? 1 : 0;
}

int WRNCOD(Engine& e) {
  e.warningCode = static_cast<std::int16_t>((e.jobopt.missingFlag ? 1 : 0) + (e.jobopt.zeroFlag ? 2 : 0));
  return e.warningCode != 0 ? 1 : 0;
}

void SDFROM(Engine& e, float factor, float& V, float* result, int k) {
  if (V > 0.0f) {
    V = std::sqrt(V);
  } else {
    V = 0.0f;
    e.jobopt.zeroFlag = true;
  }
  result[k] = V * factor;
}

void MOMSD4(float& V, float M, bool& zero, bool cross) { momsd(V, M, zero, cross); }
void MOMSD8(double& V, double M, bool& zero, bool cross) { momsd(V, M, zero, cross); }

void CORFN4(double W, float& Cxy, float prodMeans, float prodSD, float& r, bool& zero, bool cross) {
  corfn(W, Cxy, prodMeans, prodSD, r, zero, cross);
}
void CORFN8(double W, double& Cxy, double prodMeans, double prodSD, double& r, bool& zero,
            bool cross) {
  corfn(W, Cxy, prodMeans, prodSD, r, zero, cross);
}

void CORPR4(float Mx, float& Vx, float My, float& Vy, double W, float& Cxy, float& r, bool& zero,
            bool cross) {
  MOMSD4(Vx, Mx, zero, cross);
  MOMSD4(Vy, My, zero, cross);
  CORFN4(W, Cxy, Mx * My, Vx * Vy, r, zero, cross);
}
void CORPR8(double Mx, double& Vx, double My, double& Vy, double W, double& Cxy, double& r,
            bool& zero, bool cross) {
  MOMSD8(Vx, Mx, zero, cross);
  MOMSD8(Vy, My, zero, cross);
  CORFN8(W, Cxy, Mx * My, Vx * Vy, r, zero, cross);
}

void DEPTT4(std::int32_t n, float Mx, float My, float Sx, float Sy, float& rt, float& D,
            float& SDD, float& p, bool ssN1) {
  deptt(n, Mx, My, Sx, Sy, rt, D, SDD, p, ssN1);
}
void DEPTT8(std::int32_t n, double Mx, double My, double Sx, double Sy, double& rt, double& D,
            double& SDD, double& p, bool ssN1) {
  deptt(n, Mx, My, Sx, Sy, rt, D, SDD, p, ssN1);
}

void REGLN4(float r, float My, float Mx, float Sy, float Sx, float& a, float& b, bool cross) {
  regln(r, My, Mx, Sy, Sx, a, b, cross);
}
void REGLN8(double r, double My, double Mx, double Sy, double Sx, double& a, double& b, bool cross) {
  regln(r, My, Mx, Sy, Sx, a, b, cross);
}

float SDN1F4(float sd, std::int32_t n, bool ssN1) { return ssN1 ? sd * sdFactor<float>(n) : sd; }
double SDN1F8(double sd, std::int32_t n, bool ssN1) { return ssN1 ? sd * sdFactor<double>(n) : sd; }

void SDFMT4(int nv, float* sd, float* copy, const std::int32_t* counts, std::int32_t validCases,
            bool pairwise, bool copyFlag, bool ssN1) {
  sdfmt(nv, sd, copy, counts, validCases, pairwise, copyFlag, ssN1);
}
void SDFMT8(int nv, double* sd, double* copy, const std::int32_t* counts, std::int32_t validCases,
            bool pairwise, bool copyFlag, bool ssN1) {
  sdfmt(nv, sd, copy, counts, validCases, pairwise, copyFlag, ssN1);
}

double CNTRND(const double* weights, std::int32_t* counts, int k) {
  counts[k] = roundHalfAway(weights[k]);
  return weights[k];
}

int CELIDX(int k, const std::int16_t* index, const std::int16_t* sizes) {
  int cell = 1, stride = 1;
  for (int i = k - 1; i >= 0; --i) {
    cell += (index[i] - 1) * stride;
    stride *= sizes[i];
  }
  return cell;
}

int CELNXT(int k, std::int16_t* index, const std::int16_t* held, const std::int16_t* sizes) {
  for (int i = k - 1; i >= 0; --i) {
    if (held[i] != 0 || index[i] >= sizes[i]) continue;
    ++index[i];
    for (int j = i + 1; j < k; ++j)
      if (held[j] == 0) index[j] = 1;
    return 1;
  }
  return 0;
}

int CELNX2(int k, std::int16_t* index, const std::int16_t* map, const std::int16_t* sizes,
           int& position) {
  position = 0;
  for (int i = k - 1; i >= 0; --i) {
    if (index[i] >= sizes[map[i]]) continue;
    ++index[i];
    for (int j = i + 1; j < k; ++j) index[j] = 1;
    position = i + 1;
    break;
  }
  return position;
}

void CELPOL(std::int32_t& n, double& mean, double& var, const double* counts, const double* means,
            const double* vars, int k, const std::int16_t* sizes, const std::int16_t* held,
            CaseWeight& g) {
  std::int16_t index[32];
  for (int i = 0; i < k; ++i) index[i] = held[i] != 0 ? held[i] : 1;
  double W = 0.0, M = 0.0, Vb = 0.0, Vbar = 0.0;
  do {
    const int c = CELIDX(k, index, sizes) - 1;
    if (!(counts[c] > 0.0)) continue;
    g.w4 = static_cast<float>(counts[c]);
    g.w8 = counts[c];
    double newW, ratio, old;
    WADD8(g, W, newW, ratio);
    PMUPD8(g, means[c], M, Vb, newW, ratio, old, false);
    Vbar = (vars[c] - Vbar) * counts[c] / W + Vbar;
  } while (CELNXT(k, index, held, sizes));
  mean = M;
  var = Vb + Vbar;
  n = static_cast<std::int32_t>(W + 0.5);
  g.w4 = 1.0f;
  g.w8 = 1.0;
}

}  // namespace zor::basic
