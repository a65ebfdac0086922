// Graph axes: round-numbered limits and a tick step for an axis (AXSCAL), its variant for the
// class intervals of a histogram (HSTRNG), and the set-up of a scattergram's series (points and
// regression line) in the graph block (PLTPRP, PLTSER).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zor::basic {

// The axis of [min, max]: at most 8 steps over the data; an empty range is widened first (min
// and max change in place). Large values in a narrow range get whole-number limits, step 1.
void AXSCAL(float& min, float& max, float& lower, float& upper, float& step);
// The value cut down to a multiple of 10^k.
void AXFLOR(float& result, float value, int k);
// Widens [min, max] by factor x range (x 1 when empty) until the change shows in 4 bytes.
void AXWIDN(float min, float max, float& lower, float& upper, float factor);
// The step search of AXSCAL with at most `count` steps over the range.
void HSTSTP(float min, float max, int count, float& lower, float& upper, float& step);
// Histogram limits for [lower, upper] (both in/out) with min(a, b) classes, at least 5; the
// class width into step.
void HSTRNG(int a, int b, float& step, float& upper, float& lower);

// A scattergram's content for the graph block: points as pairs (x, y), the ranges, the names,
// the title lines (3 x 62) and the regression line y = a + b x (drawn when `line`).
struct ScatterPlot {
  std::vector<float> points;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  std::string nameX, nameY, titles;
  bool line = false;
  float a = 0, b = 0;
};
// Fills the graph block's series: series 1 the points, series 2 the regression line; the axes.
void PLTSER(const ScatterPlot& p);
// The plot set-up and the hand-off of a scattergram; 0, or 1 when no graph was drawn.
int PLTPRP(const ScatterPlot& p);

}  // namespace zor::basic
