// Axis scaling and the scattergram's series (see grfaxs.h).
#include "basicstats/grfaxs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

void PLTSER(const ScatterPlot& p) {
  auto& g = GRFAREA();
  float yMin = p.yMin, yMax = p.yMax;
  std::uint8_t* points = g.series[0];
  putPointList(graphWork(), p.points, points);
  points[27] = kKindPoints;
  points[75] = 1;
  if (p.line) {
    std::uint8_t* line = g.series[1];
    std::uint8_t* c = g.chunks[1];
    const float y1 = p.a + p.b * p.xMin, y2 = p.a + p.b * p.xMax;
    putF4(c + 8, p.xMin);
    putF4(c + 12, y1);
    putF4(c + 16, p.xMax);
    putF4(c + 20, y2);
    put16(line + 28, 2);
    line[27] = kKindLine;
    line[75] = 1;
    yMin = std::min({yMin, y1, y2});
    yMax = std::max({yMax, y1, y2});
  }
  float xMin = p.xMin, xMax = p.xMax, lower = 0, upper = 0, step = 0;
  AXSCAL(yMin, yMax, lower, upper, step);
  putF4(g.axis + 62, lower);
  putF4(g.axis + 66, upper);
  putF4(g.axis + 70, step);
  AXSCAL(xMin, xMax, lower, upper, step);
  g.axis[75] = 3;
  putF4(g.axis + 76, lower);
  putF4(g.axis + 80, upper);
  putF4(g.axis + 84, step);
  g.axis[233] = 3;
}

int PLTPRP(const ScatterPlot& p) {
  GRFPRP();
  for (int k = 1; k <= kSeriesCount; ++k) SERRST(k);
  if (graphWork() == 0) {
    GRFEND();
    return 1;
  }
  GRFTXT(p.titles, p.nameY, p.nameX);
  PLTSER(p);
  return GRFSND();
}

}  // namespace zor::basic
