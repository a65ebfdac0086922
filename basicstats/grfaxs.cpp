// Axis scaling and the scattergram's series (see grfaxs.h).
#include "basicstats/grfaxs.h"

#include <cmath>

#include "basicstats/grfblk.h"

namespace zor::basic {
namespace {

// Step multipliers of a power of ten, coarsest first; the search starts at the finest.
constexpr float kSteps[7] = {0.0f, 50.0f, 20.0f, 10.0f, 5.0f, 2.0f, 1.0f};
constexpr int kScatterSteps = 8;
constexpr float kNarrowRange = 36.0f;
constexpr float kLargeValue = 999999.0f;

}  // namespace

void AXFLOR(float& result, float value, int k) {
  const double p = std::pow(10.0, k);
  double q = value / p;
  if (q < 0.0) q -= 1.0;
  result = static_cast<float>(std::trunc(q) * p);
}

void AXWIDN(float min, float max, float& lower, float& upper, float factor) {
  const float range = max - min == 0.0f ? 1.0f : max - min;
  float h = range * factor;
  while ((min - h == min || max + h == max) && std::isfinite(h)) h *= 2.0f;
  lower = min - h;
  upper = max + h;
}

void HSTSTP(float min, float max, int count, float& lower, float& upper, float& step) {
  if (!(max > min)) max = min + 1.0f;
  const int k = static_cast<int>(std::trunc(std::log10(static_cast<double>(max - min)) + 1.0));
  float base = 0.0f;
  AXFLOR(base, min, k);
  for (int j = 6; j >= 1; --j) {
    step = static_cast<float>(kSteps[j] * std::pow(10.0, k - 2));
    int i = 0;
    while (base + static_cast<float>(i + 1) * step < min) ++i;
    lower = base + static_cast<float>(i) * step;
    int u = 1;
    while (base + static_cast<float>(u) * step < max) ++u;
    upper = base + static_cast<float>(u) * step;
    if (!((max - min) / step > static_cast<float>(count)) || j == 1) return;
  }
}

void AXSCAL(float& min, float& max, float& lower, float& upper, float& step) {
  const bool whole = max - min <= kNarrowRange && std::fabs(min) > kLargeValue;
  if (min == max) AXWIDN(min, max, min, max, 0.01f);
  HSTSTP(min, max, kScatterSteps, lower, upper, step);
  if (whole) {
    lower = std::round(lower);
    upper = std::round(upper);
    step = 1.0f;
  }
}

void HSTRNG(int a, int b, float& step, float& upper, float& lower) {
  if (upper - lower < 0.00001f) {
    lower -= 0.01f;
    upper += 0.01f;
  }
  const float c = (upper - lower) / 10.0f;
  const float lo = lower - c, hi = upper + c;
  const int count = std::max(5, std::min(a, b));
  float l = 0.0f, u = 0.0f;
  HSTSTP(lo, hi, count, l, u, step);
  if (l < lo - step) l += step;
  if (u > hi + step) u -= step;
  lower = l;
  upper = u;
}

}  // namespace zor::basic
