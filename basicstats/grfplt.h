// The module's own graphs over the graph block: the histogram of descriptive statistics, the
// means plot (t-test cells, single pairs and the independent-samples t-test) and the
// scattergram of two file variables with its regression line. Each ends in the hand-off.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "basicstats/core/casesource.h"
#include "basicstats/descr.h"

namespace zor::basic {

// The histogram's classes with the normal curve of the variable's mean and variance.
void drawHistogram(const HistHandOff& h);

// The means plot of two series of five values (M - SD, M - SE, M, M + SE, M + SD), their two
// 8-character labels, three title lines of 62 (line 3 replaced when n < validCases) and n.
int MNPLOT(const float first[5], const float second[5], const std::string& label1,
           const std::string& label2, std::string titles, std::int32_t n, std::int32_t validCases);
// The subtitle of a t-test plot (t, p, n) as title line 2, then the means plot.
int TTPTXT(float t, float p, std::int32_t n, const float first[5], const float second[5],
           const std::string& label1, const std::string& label2, const std::string& title1,
           std::int32_t validCases);
// The five values of a mean with its SD and n (markers when n <= 0).
void meanBands(float mean, float sd, std::int32_t n, float out[5]);

// The t-test plots of a square or two-list t-test matrix cell (the matrix on the screen).
void TTPSQR(int row, int column);
void TTPTWO(int row, int column);
// The scattergram of a correlation-matrix cell (the matrix on the screen).
void SCTCEL(int row, int column);

// A scattergram's variables: their slots and missing-data codes in the record.
struct ScatterJob {
  int slotX = 0, slotY = 0;
  std::array<std::uint8_t, 8> mdX{}, mdY{};
  std::string nameX, nameY;
  bool crossProducts = false;
  int capacity = 5400;  // 4-byte values of the point buffer (4,000 with the large matrix)
};
// Reads the cases once (twice when the points must be thinned) and draws: 0 drawn, 1 no graph.
int SCATTR(CaseSource& src, const ScatterJob& job);
// The thinning grid over the second pass: the points (pairs) that fit `capacity` values.
std::vector<float> SCTPLT(CaseSource& src, const ScatterJob& job, float xMin, float xMax, float yMin,
                          float yMax, int capacity, bool& stopped);
// One pass over the 100 x 100 grid in blocks of e columns by f rows: the block means of the
// occupied cells' centres (count-weighted), or false when more than `room` values would be needed.
bool SCTGRD(const std::vector<std::uint8_t>& grid, int e, int f, float xMin, float dx, float yMin, float dy,
            std::size_t room, std::vector<float>* points);

// The cell-graph routines of the matrix screens, in the browser's graph-routine form.
void CELSCA(const void* values, int ld, int ld2, int& a, int& b, int& selector, int& kind);
void CELTSQ(const void* values, int ld, int ld2, int& a, int& b, int& selector, int& kind);
void CELTTL(const void* values, int ld, int ld2, int& a, int& b, int& selector, int& kind);

// Installs the graphs where the procedures look for them (histogram, pair plots).
void installGraphs();

}  // namespace zor::basic
