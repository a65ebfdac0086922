// The histogram, the means plots and the scattergram (see grfplt.h).
#include "basicstats/grfplt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basicstats/grfaxs.h"
#include "basicstats/grfblk.h"
#include "basicstats/core/marker.h"
#include "basicstats/matscr.h"
#include "basicstats/pairs.h"
#include "basicstats/core/probdist.h"
#include "basicstats/rdcase.h"
#include "basicstats/specsc.h"
#include "basicstats/tablay.h"
#include "library/brkcap.h"
#include "library/conv.h"
#include "library/msgs.h"
#include "library/scrutil.h"

namespace zor::basic {
namespace {

// Turns statistics results into graphs in the shared graph block. A histogram is gathered into a
// GraphContent for GRFBLD, while a means plot writes its series, titles, axes and labels straight
// into GRFAREA and ends with GRFSND. The t-test cells and pair plots come down to meanBands,
// TTPTXT and MNPLOT. Scattergrams go through SCATTR, which reads the cases, works out the
// regression line and hands a ScatterPlot to PLTPRP. When the points outgrow the buffer, SCTPLT
// reads the cases a second time and thins them on a grid, so the case source must allow a rewind.
constexpr int kGridSide = 100;
// A cell's count stops here, so its byte cannot wrap to 0 and make a crowded cell look empty;
// beyond this the cell gains no more weight in the block means.
constexpr std::uint8_t kCellFull = 254;

// Appends n blanks and then cuts, so the result has exactly n characters for a short, long or
// empty s. The fixed title offsets (62, 124) rely on this.
std::string fit(const std::string& s, std::size_t n) { return (s + std::string(n, ' ')).substr(0, n); }

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Two points (1, a) and (2, b) into the point chunk of series k.
void twoPoints(int k, float a, float b) {
  auto& g = GRFAREA();
  std::uint8_t* c = g.chunks[k - 1];
  putF4(c + 8, 1.0f);
  putF4(c + 12, a);
  putF4(c + 16, 2.0f);
  putF4(c + 20, b);
  put16(g.series[k - 1] + 28, 2);
}

// Copies nine bytes whatever the text, so name must hold at least nine characters; short legends
// are padded with blanks by the caller.
void legend(int k, const char* name) {
  std::uint8_t* s = GRFAREA().series[k - 1];
  std::memcpy(s, name, 9);
  s[9] = 0;
  s[10] = ' ';
}

}  // namespace

void drawHistogram(const HistHandOff& h) {
  GraphContent g;
  g.kind = kKindHistogram;
  // The series is flat, two floats for each class, so class c lies at 2c and 2c + 1.
  for (int c = 0; c < h.classes; ++c) {
    g.points.push_back(h.series[2 * static_cast<std::size_t>(c)]);
    g.points.push_back(h.series[2 * static_cast<std::size_t>(c) + 1]);
  }
  g.titles = h.titles;
  g.axisLabel = h.axisLabel;
  g.xLower = h.lower;
  g.xUpper = h.upper;
  g.xStep = h.width;
  g.yMin = 0.0f;
  g.yMax = h.largest;
  for (const TextValue& t : h.textClasses) g.categories.emplace_back(t.code, trimmed(std::string(t.text, 8)));
  g.normalCurve = true;
  g.mean = h.mean;
  g.variance = h.variance;
  // A density has area 1, whereas the bars cover weight times class width; this product brings the
  // curve to the height of the bars. With weight 200 and width 5 it is 1000.
  g.scale = h.weight * h.width;
  GRFBLD(std::move(g));
}

void meanBands(float mean, float sd, std::int32_t n, float out[5]) {
  // Without cases or with a marked mean or SD all five values become markers, which MNPLOT leaves
  // out of its axis range.
  if (n <= 0 || !VALID4(mean) || !VALID4(sd)) {
    for (int k = 0; k < 5; ++k) out[k] = MARK4;
    return;
  }
  // For mean 10, SD 4 and n 16 the standard error is 4 / 4 = 1, which gives 6, 9, 10, 11, 14.
  const float se = sd / std::sqrt(static_cast<float>(n));
  const float v[5] = {mean - sd, mean - se, mean, mean + se, mean + sd};
  std::copy(v, v + 5, out);
}

int MNPLOT(const float first[5], const float second[5], const std::string& label1,
           const std::string& label2, std::string titles, std::int32_t n, std::int32_t validCases) {
  // Brings the text to three lines of 62 first, so that the replacement at offset 124 hits the
  // third line and cannot run past the end.
  titles = fit(titles, 186);
  if (n < validCases) titles.replace(124, 62, fit("Missing data deleted pairwise", 62));
  else titles.replace(124, 62, std::string(62, ' '));
  // The limits start crossed; if no value is valid they stay crossed, and the test after the loop
  // sets both to 0.
  float lo = 1.0e15f, hi = -1.0e15f;
  for (int k = 0; k < 5; ++k)
    for (float v : {first[k], second[k]})
      if (VALID4(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  if (lo > hi) lo = hi = 0.0f;
  GRFPRP();
  for (int k = 1; k <= kSeriesCount; ++k) SERRST(k);
  auto& g = GRFAREA();
  // Series k joins value k of the first mean at x = 1 with value k of the second at x = 2, so
  // series 3 carries the means, 2 and 4 the SE limits, 1 and 5 the SD limits.
  for (int k = 1; k <= 5; ++k) twoPoints(k, first[k - 1], second[k - 1]);
  legend(1, "\xF1Std.Dev.");
  legend(2, "\xF1Std.Err.");
  legend(3, " Mean    ");
  // Sets the bytes of a band series. The outer pair (1, 5) passes 4 and the inner pair (2, 4)
  // passes 3, and the two cases set different bytes; k counts from 1, the array from 0.
  const auto bands = [&](int k, std::uint8_t from) {
    std::uint8_t* s = g.series[k - 1];
    s[27] = kKindMeans;
    s[26] = from;
    if (from == 4) s[81] = 1;
    else {
      s[76] = 0;
      s[77] = 1;
    }
  };
  bands(1, 4);
  bands(2, 3);
  bands(4, 3);
  bands(5, 4);
  g.series[2][27] = kKindPoints;
  g.series[2][72] = 3;
  for (int k : {2, 4}) {
    g.series[k - 1][89] = g.series[k - 1][79] = 1;
    putF4(g.series[k - 1] + 94, 0.8f);
  }
  for (int k : {1, 5}) putF4(g.series[k - 1] + 94, 0.1f);
  putF4(g.series[2] + 94, 0.0f);
  GRFTXT(titles, "", "");
  GraphContent axes;
  axes.yMin = lo;
  axes.yMax = hi;
  // Half a step of room on either side keeps the two positions 1 and 2 off the edges of the plot.
  axes.xLower = 0.5f;
  axes.xUpper = 2.5f;
  axes.xStep = 1.0f;
  GRFAXS(axes);
  g.axis[75] = 2;
  // The labels are trimmed before the cut, so leading blanks do not use up the eight characters.
  GRFLBL(1.0f, trimmed(label1).substr(0, 8));
  GRFLBL(2.0f, trimmed(label2).substr(0, 8));
  g.block[124] = kSeriesCount;
  return GRFSND();
}

int TTPTXT(float t, float p, std::int32_t n, const float first[5], const float second[5],
           const std::string& label1, const std::string& label2, const std::string& title1,
           std::int32_t validCases) {
  // The blanks are fields at fixed offsets: t at 10 to 15, p at 20 to 24, n from 29. Each
  // replacement must be as long as its field, or the fields behind it would shift.
  std::string line = fit("T-test: t=      ; p=     ; n=", 62);
  line.replace(10, 6, formatReal4(t, 6, 3, 0x20));
  line.replace(20, 5, formatReal4(p, 5, 3, 0x20));
  line.replace(29, 7, formatInt(n, 7, 0x24));
  // The third line is handed over blank, since MNPLOT overwrites it in either case.
  return MNPLOT(first, second, label1, label2, fit(title1, 62) + line + std::string(62, ' '), n, validCases);
}

namespace {

// A cell of a matrix screen's layer (row-major).
float layer(const MatrixJob& m, const float* l, int r, int c) {
  // A layer the matrix does not have yields the marker, so callers need no null test of their own.
  return l ? l[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(m.columns) + static_cast<std::size_t>(c - 1)]
           : MARK4;
}

std::string nameOf(const char* names, int k) { return names ? std::string(names + 8 * (k - 1), 8) : std::string(8, ' '); }

void tTestCell(int row, int column) {
  const MatrixJob& m = MATJOB();
  // A cell outside the matrix, or a matrix without counts, draws nothing and gives no sound.
  if (row < 1 || column < 1 || row > m.rows || column > m.columns || !m.count) return;
  const std::int32_t n = m.count[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(m.columns) +
                                 static_cast<std::size_t>(column - 1)];
  float x[5], y[5];
  meanBands(layer(m, m.ttMeanCol, row, column), layer(m, m.ttSDCol, row, column), n, x);
  meanBands(layer(m, m.ttMeanRow, row, column), layer(m, m.ttSDRow, row, column), n, y);
  // Without an engine n stands in for the valid cases; n < validCases is then false and the line
  // on pairwise deletion stays off.
  const std::int32_t valid = m.engine ? m.engine->jobopt.validCases : n;
  // The p value of the subtitle comes from the layer named colMean, and t from coef. The column
  // variable is the first mean, at x = 1, and the row variable the second.
  TTPTXT(layer(m, m.coef, row, column), layer(m, m.colMean, row, column), n, x, y,
         nameOf(m.columnNames, column), nameOf(m.rowNames, row), "T-test PLOT", valid);
}

}  // namespace

void TTPSQR(int row, int column) {
  // On the diagonal a variable would be compared with itself, so the square matrix only beeps;
  // TTPTWO has no such test because its rows and columns are separate lists.
  if (row == column) {
    BEEP(1);
    return;
  }
  tTestCell(row, column);
}

void TTPTWO(int row, int column) { tTestCell(row, column); }

namespace {

// The case's two values, false when either is missing.
bool pairOf(const CaseRecord& rec, const ScatterJob& job, int width, double& x, double& y) {
  // The slots count from 0 and every value in the record is width bytes long; the missing codes
  // are compared at the same width. x and y stay untouched when false is returned.
  const std::uint8_t* px = rec.values + job.slotX * width;
  const std::uint8_t* py = rec.values + job.slotY * width;
  if (ISMISS(px, job.mdX.data(), width) || ISMISS(py, job.mdY.data(), width)) return false;
  x = valueAsDouble(px, width);
  y = valueAsDouble(py, width);
  return true;
}

// The scattergram job of two file variables (from 1) of the checked data file.
bool scatterJobOf(int variableX, int variableY, const std::string& nameX, const std::string& nameY,
                  ScatterJob& job) {
  const PanelFile& pf = panelFile();
  const auto nv = static_cast<int>(pf.missing.size());
  if (variableX < 1 || variableY < 1 || variableX > nv || variableY > nv) return false;
  job.slotX = variableX - 1;
  job.slotY = variableY - 1;
  const auto& mx = pf.missing[static_cast<std::size_t>(variableX - 1)];
  const auto& my = pf.missing[static_cast<std::size_t>(variableY - 1)];
  // The copy is limited to the eight bytes of the job's field; a shorter code leaves the rest as
  // it was, zero in a fresh job.
  std::memcpy(job.mdX.data(), mx.data(), std::min<std::size_t>(8, mx.size()));
  std::memcpy(job.mdY.data(), my.data(), std::min<std::size_t>(8, my.size()));
  job.nameX = nameX;
  job.nameY = nameY;
  job.crossProducts = TABLAY().standardMode == 0;
  return true;
}

// One pass over the cases with the break check and the progress display: use(rec) for every
// case the reader delivers. False when a break or a read error stopped it.
template <class Use>
bool passOverCases(CaseSource& src, Use&& use) {
  // The rewind lets the same source be read again, as SCATTR needs when it goes on to SCTPLT.
  src.DATRWD();
  const std::int32_t cases = src.caseCount();
  PROGRS(cases);
  CaseRecord rec;
  bool stopped = false;
  for (std::int32_t k = 1; k <= cases && !stopped; ++k) {
    // Looks for a break only at every 1024th case (1024, 2048, ...), which keeps the test out of
    // most rounds.
    if ((k & 1023) == 0 && LOOKBR()) {
      stopped = true;
      break;
    }
    const int rc = src.RDCASE(k, rec);
    // Code 2 ends the pass and 0 delivers the case; with another code the case is skipped and
    // reading goes on.
    stopped = rc == 2;
    TERMOM(k);
    if (rc == 0) use(static_cast<const CaseRecord&>(rec));
  }
  DSTOP();
  return !stopped;
}

}  // namespace

bool SCTGRD(const std::vector<std::uint8_t>& grid, int e, int f, float xMin, float dx, float yMin, float dy,
            std::size_t room, std::vector<float>* points) {
  std::size_t used = 0;
  for (int r0 = 0; r0 < kGridSide; r0 += f)
    for (int c0 = 0; c0 < kGridSide; c0 += e) {
      double w = 0, sx = 0, sy = 0;
      // The bounds are cut at the grid's edge because 100 need not divide by the block size: with
      // e = 3 the last block is column 99 alone.
      for (int r = r0; r < std::min(kGridSide, r0 + f); ++r)
        for (int c = c0; c < std::min(kGridSide, c0 + e); ++c) {
          const int count = grid[static_cast<std::size_t>(r * kGridSide + c)];
          if (count == 0) continue;
          w += count;
          // xMin + c * dx is the centre of column c, as SCTPLT starts the grid half a cell below
          // xMin. With xMin 0 and dx 1, counts 3 and 1 in columns 0 and 1 give a mean x of 1 / 4 =
          // 0.25.
          sx += count * (xMin + static_cast<double>(c) * dx);
          sy += count * (yMin + static_cast<double>(r) * dy);
        }
      if (w == 0) continue;
      used += 2;
      // Gives up at the first point too many. A points vector may be partly filled by then, so
      // SCTPLT tries the sizes with a null pointer first.
      if (used > room) return false;
      if (points) {
        points->push_back(static_cast<float>(sx / w));
        points->push_back(static_cast<float>(sy / w));
      }
    }
  return true;
}

std::vector<float> SCTPLT(CaseSource& src, const ScatterJob& job, float xMin, float xMax, float yMin,
                          float yMax, int capacity, bool& stopped) {
  stopped = false;
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(kGridSide * kGridSide), 0);
  // Dividing by 99 puts the centres of the first and last of the 100 cells on the two extremes.
  // For 0 to 99, dx is 1 and x0 is -0.5; 0 falls in column 1 and 99 in column int(99.5) + 1 = 100.
  const float dx = (xMax - xMin) / 99.0f, dy = (yMax - yMin) / 99.0f;
  const float x0 = xMin - dx / 2.0f, y0 = yMin - dy / 2.0f;
  const int width = src.width();
  stopped = !passOverCases(src, [&](const CaseRecord& rec) {
    double x = 0, y = 0;
    if (!pairOf(rec, job, width, x, y)) return;
    // A variable without spread has dx = 0; its cases all go to column 1 and the division is
    // avoided.
    const int c = dx > 0 ? std::min(static_cast<int>((x - x0) / dx) + 1, kGridSide) : 1;
    const int r = dy > 0 ? std::min(static_cast<int>((y - y0) / dy) + 1, kGridSide) : 1;
    std::uint8_t& cell = grid[static_cast<std::size_t>((std::max(r, 1) - 1) * kGridSide + std::max(c, 1) - 1)];
    if (cell < kCellFull) ++cell;
  });
  std::vector<float> points;
  if (stopped) return points;
  const auto room = static_cast<std::size_t>(std::max(capacity - 2, 2));
  // The blocks grow by turns, (1,1), (1,2), (2,2), (2,3), until the points fit. The loop ends
  // because a single block over the whole grid needs two values and room is never below 2.
  int e = 1, f = 1;
  while (!SCTGRD(grid, e, f, xMin, dx, yMin, dy, room, nullptr)) {
    if (e >= f) ++f;
    else ++e;
  }
  SCTGRD(grid, e, f, xMin, dx, yMin, dy, room, &points);
  return points;
}

int SCATTR(CaseSource& src, const ScatterJob& job) {
  const int width = src.width();
  const auto room = static_cast<std::size_t>(std::max(job.capacity - 2, 2));
  std::vector<float> points;
  bool allFit = true;
  double readWeight = 0, W = 0, mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
  float xMin = 1.0e30f, xMax = -1.0e30f, yMin = 1.0e30f, yMax = -1.0e30f;
  const bool read = passOverCases(src, [&](const CaseRecord& rec) {
    // Counts the weight of incomplete pairs too, so that comparison with W later shows whether
    // pairs were deleted.
    readWeight += rec.w8;
    double x = 0, y = 0;
    if (!pairOf(rec, job, width, x, y)) return;
    const double w = rec.w8;
    // Points are kept only while they fit, but the sums and extremes below still take in every
    // complete pair; SCTPLT needs those extremes if the kept points are dropped.
    if (points.size() + 2 <= room) {
      points.push_back(static_cast<float>(x));
      points.push_back(static_cast<float>(y));
    } else {
      allFit = false;
    }
    xMin = std::min(xMin, static_cast<float>(x));
    xMax = std::max(xMax, static_cast<float>(x));
    yMin = std::min(yMin, static_cast<float>(y));
    yMax = std::max(yMax, static_cast<float>(y));
    // Raw sums about zero: mx and my stay 0, which makes r and the slope those of a line through
    // the origin.
    if (job.crossProducts) {
      W += w;
      sxx += w * x * x;
      syy += w * y * y;
      sxy += w * x * y;
      return;
    }
    // Weighted provisional means and sums of squares and cross-products.
    const double Wn = W + w, dxv = x - mx, dyv = y - my;
    mx += dxv * w / Wn;
    my += dyv * w / Wn;
    sxx += w * dxv * (x - mx);
    syy += w * dyv * (y - my);
    sxy += w * dxv * (y - my);
    W = Wn;
  });
  if (!read) return 1;
  // Under three weighted cases or without spread there is no usable line. The negated tests also
  // catch a sum that is not a number.
  if (W < 3.0 || !(sxx > 0.0) || !(syy > 0.0)) {
    BEEP(1);
    return 1;
  }
  // Rounding can push the quotient slightly beyond 1, which would make 1 - r * r negative below.
  const double r = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
  ScatterPlot p;
  p.nameX = job.nameX;
  p.nameY = job.nameY;
  p.line = true;
  p.b = static_cast<float>(sxy / sxx);
  p.a = static_cast<float>(job.crossProducts ? 0.0 : my - p.b * mx);
  std::string line = formatInt(static_cast<std::int32_t>(W + 0.5), 7, 0x24) + " cases";
  // The half case of tolerance keeps rounding in the weight sums from being reported as deleted
  // pairs.
  if (W + 0.5 < readWeight) line += " (MD pairwise deleted)";
  line += "; r=" + formatReal4(static_cast<float>(r), 5, 3, 0x20);
  if (job.crossProducts) {
    line += " (crsprd)";
  } else if (std::fabs(r) < 0.999999 && W - 2 > 0) {
    // For r = 0.6 and W = 18, t is 0.6 * sqrt(16 / 0.64) = 3.0 with 16 degrees of freedom. An r
    // close to 1 in size is kept out, as the divisor would approach 0; its line then shows no p.
    const float t = static_cast<float>(std::fabs(r) * std::sqrt((W - 2) / (1 - r * r)));
    // t is built from the size of r, so the tail probability is doubled to cover both signs.
    line += "; p=" + formatReal4(2.0f * PROBT(t, static_cast<std::int32_t>(W - 2)), 5, 3, 0x20);
  }
  p.titles = fit("SCATTERGRAM", 62) + fit(line, 62) + std::string(62, ' ');
  if (allFit) {
    p.points = std::move(points);
  } else {
    bool stopped = false;
    p.points = SCTPLT(src, job, xMin, xMax, yMin, yMax, job.capacity, stopped);
    if (stopped) return 1;
  }
  p.xMin = xMin;
  p.xMax = xMax;
  p.yMin = yMin;
  p.yMax = yMax;
  return PLTPRP(p);
}

void SCTCEL(int row, int column) {
  const MatrixJob& m = MATJOB();
  if (!m.rowVars || !m.colVars || row < 1 || column < 1 || row > m.rows || column > m.columns) return;
  ScatterJob job;
  // The column variable is x and the row variable y, with the names in the same order.
  if (!scatterJobOf(m.colVars[column - 1], m.rowVars[row - 1], nameOf(m.columnNames, column), nameOf(m.rowNames, row),
                    job))
    return;
  // SCATTR holds back two values, so these sizes allow 1999 or 2699 points before thinning sets
  // in.
  job.capacity = m.largeMatrix ? 4000 : 5400;
  DataFileCases cases;
  SCATTR(cases, job);
}

// Only the size of b is used, so a column handed over with a minus sign picks the same cell.
void CELSCA(const void*, int, int, int& a, int& b, int&, int&) { SCTCEL(a, std::abs(b)); }
void CELTSQ(const void*, int, int, int& a, int& b, int&, int&) { TTPSQR(a, std::abs(b)); }
void CELTTL(const void*, int, int, int& a, int& b, int&, int&) { TTPTWO(a, std::abs(b)); }

namespace {

void pairTTestPlot(const PairPlot& p) {
  float x[5], y[5];
  // meanBands expects an SD and divides by the root of n again, so the standard error is scaled up
  // here first. A negative n is taken as 0 and ends as markers.
  const auto root = static_cast<float>(std::sqrt(std::max(0, p.n)));
  meanBands(static_cast<float>(p.meanX), static_cast<float>(p.seX) * root, p.n, x);
  meanBands(static_cast<float>(p.meanY), static_cast<float>(p.seY) * root, p.n, y);
  TTPTXT(static_cast<float>(p.t), static_cast<float>(p.p), p.n, x, y, p.nameX, p.nameY, "T-test PLOT", p.n);
}

void pairScattergram(int variableX, int variableY, const std::string& nameX, const std::string& nameY) {
  ScatterJob job;
  if (!scatterJobOf(variableX, variableY, nameX, nameY, job)) return;
  DataFileCases cases;
  SCATTR(cases, job);
}

}  // namespace

void installGraphs() {
  // The procedures reach the graphs through these hooks; assigning replaces whatever was set
  // before, so repeated calls do no harm.
  histDraw() = drawHistogram;
  tTestPlot() = pairTTestPlot;
  scattergram() = pairScattergram;
}

}  // namespace zor::basic
