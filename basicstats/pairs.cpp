#include "basicstats/pairs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "basicstats/core/marker.h"
#include "basicstats/core/probdist.h"
#include "basicstats/core/sink.h"

namespace zor::basic {
namespace {

constexpr int kColumns = 7;
constexpr int kF8 = 66;

inline double widen(float v) { return isMark4(v) ? MARK8 : static_cast<double>(v); }
// A value of the run's precision: 8-byte as it is, else rounded to 4 bytes (markers kept).
inline double keep(double v, bool eightByte) { return eightByte ? v : widen(narrow(v)); }

std::int16_t defaultBrowser(ResTable& t) { return RESBRW(t); }

// The run the graph keys read.
struct GraphRun {
  const PairColumns* columns = nullptr;
  const PairJob* job = nullptr;
  const char* names = nullptr;
};
GraphRun graphRun;

// The first 8 characters of name k.
std::string nameOf(const char* names, int k) {
  return std::string(names + static_cast<std::ptrdiff_t>(k) * 8, 8);
}

// Display settings: cell width, format codes and browser options of a precision.
struct Display {
  int cellWidth = 8;
  std::int8_t formats[kColumns] = {};
  int options = 0x2000;
  void set(bool wide) {
    cellWidth = wide ? 16 : 8;
    const auto a = static_cast<std::int8_t>(wide ? 6 : 3);
    for (auto& f : formats) f = a;
    formats[2] = static_cast<std::int8_t>(wide ? -12 : -6);  // codes 244 and 250
  }
};

// DIGSWP: the narrow and the wide number display exchanged (the options stay).
void DIGSWP(Display& d) { d.set(d.cellWidth == 8); }

// One table through the browser: 1 after Esc, with the key that ended the browse.
int showTable(const PairColumns& c, int columns, const std::string& upper,
              const std::string& lower, const std::string titles[3], int titleWidth,
              const Display& d, GraphRoutine graph, int& key) {
  const auto rows = static_cast<std::size_t>(c.rows);
  std::vector<float> v4;
  if (!c.eightByte) {
    v4.resize(c.table.size());
    for (std::size_t k = 0; k < v4.size(); ++k) v4[k] = narrow(c.table[k]);
  }
  std::vector<char> cells(rows * kColumns * static_cast<std::size_t>(d.cellWidth), ' ');
  std::string t3;
  for (int k = 0; k < 3; ++k) {
    std::string l = titles[k];
    l.resize(62, ' ');
    t3 += l;
  }
  ResTable t;
  t.values = c.eightByte ? static_cast<const void*>(c.table.data()) : v4.data();
  t.cells = cells.data();
  t.formats = d.formats;
  std::string up = upper, low = lower;
  up.resize(static_cast<std::size_t>(columns) * 8, ' ');
  low.resize(up.size(), ' ');
  t.upperHeads = up.c_str();
  t.lowerHeads = low.c_str();
  t.rowHeads = c.rowHeads.c_str();
  t.titles = t3.c_str();
  t.ld = t.rows = c.rows;
  t.ld2 = kColumns;
  t.columns = columns;
  t.cellWidth = d.cellWidth;
  t.cellTextLength = d.cellWidth;
  t.rowHeadLength = 17;
  t.titleWidth = titleWidth;
  t.options = d.options;
  t.graph = graph;
  t.graphMode = 32000;
  const int rc = pairBrowser()(t);
  key = t.key;
  return rc;
}

}  // namespace

PairBrowser& pairBrowser() {
  static PairBrowser browser = defaultBrowser;
  return browser;
}

TTestPlot& tTestPlot() {
  static TTestPlot plot = nullptr;
  return plot;
}

Scattergram& scattergram() {
  static Scattergram plot = nullptr;
  return plot;
}

void PTGRAF(const void*, int, int, int& a, int&, int&, int&) {
  const GraphRun& g = graphRun;
  const int row = std::abs(a) - 1;
  if (!tTestPlot() || !g.columns || row < 0 || row >= g.columns->rows) return;
  const PairColumns& c = *g.columns;
  const auto k = static_cast<std::size_t>(row), rows = static_cast<std::size_t>(c.rows);
  const auto [X, Y] = g.job->pairs[k];
  PairPlot plot;
  plot.nameX = nameOf(g.names, X);
  plot.nameY = nameOf(g.names, Y);
  plot.t = c.table[k];
  plot.p = c.table[rows + k];
  plot.n = static_cast<std::int32_t>(c.table[2 * rows + k]);
  if (plot.n <= 0) {
    plot.meanX = plot.seX = plot.meanY = plot.seY = MARK8;
  } else {
    const double root = std::sqrt(static_cast<double>(plot.n));
    plot.meanX = c.meanX[k];
    plot.meanY = c.meanY[k];
    plot.seX = keep(c.table[5 * rows + k] / root, c.eightByte);
    plot.seY = keep(c.table[6 * rows + k] / root, c.eightByte);
  }
  tTestPlot()(plot);
}

void PSGRAF(const void*, int, int, int& a, int&, int&, int&) {
  const GraphRun& g = graphRun;
  const int row = std::abs(a) - 1;
  if (!scattergram() || !g.job || row < 0 || row >= static_cast<int>(g.job->pairs.size())) return;
  const auto [X, Y] = g.job->pairs[static_cast<std::size_t>(row)];
  const auto& slot = g.job->distinct.slot;
  scattergram()(slot[static_cast<std::size_t>(X)] + 1, slot[static_cast<std::size_t>(Y)] + 1,
                nameOf(g.names, X), nameOf(g.names, Y));
}

int PPAIR8(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a) {
  // The 8-byte pairwise pass on the values themselves (z = (x - 0) / 1).
  const std::vector<double> zero(static_cast<std::size_t>(list.size()), 0.0);
  const std::vector<double> one(static_cast<std::size_t>(list.size()), 1.0);
  if (KPASS2(e, src, list, a, zero.data(), one.data()) == 1) return 2;
  ENDPAS(e);
  const bool cross = e.opt.crossProducts;
  bool& zeroFlag = e.jobopt.zeroFlag;
  a.shape.forPairs([&](int, int, int k) {
    const auto c = static_cast<std::size_t>(k);
    const double w = CNTRND(a.weight.data(), a.count.data(), k);
    if (w / e.jobopt.totalWeight < static_cast<double>(e.jobopt.threshold))
      e.jobopt.missingFlag = true;
    CORPR8(a.rowMean8[c], a.rowV8[c], a.colMean8[c], a.colV8[c], w, a.como8[c], a.coef8[c],
           zeroFlag, cross);
  });
  for (int i = 0; i < list.size(); ++i) {
    const auto v = static_cast<std::size_t>(i);
    const auto kd = static_cast<std::size_t>(a.shape.diag(i));
    CNTRND(a.weight.data(), a.count.data(), a.shape.diag(i));
    a.mean8[v] = a.rowMean8[kd];
    a.sd8[v] = a.rowV8[kd];
    MOMSD8(a.sd8[v], a.mean8[v], zeroFlag, cross);
  }
  return WRNCOD(e);
}

int PAIRCP(Engine& e, CaseSource& src, const PairJob& job, SquareArrays& a) {
  beginRun();
  if (job.pairs.empty()) return 0;
  a.reshape(PairShape{job.distinct.size(), 0, job.pairs});
  const VarList& l = job.distinct;
  if (e.opt.pairwise) return e.opt.doublePrecision ? PPAIR8(e, src, l, a) : KPAIR4(e, src, l, a);
  return e.opt.doublePrecision ? KCASE8(e, src, l, a) : KCASE4(e, src, l, a);
}

double PRBOFR(double r, std::int32_t n) {
  if (isMark8(r)) return MARK8;
  if (std::fabs(static_cast<float>(r)) >= 0.99999f || n <= 3) return n > 3 ? 0.0 : MARK8;
  const std::int32_t df = n - 2;
  const double t = std::fabs(r) * std::sqrt(df / (1.0 - r * r));
  return 2.0 * static_cast<double>(PROBT(static_cast<float>(t), df));
}

void PAIRRS(const Engine& e, bool tTests, const SquareArrays& a, const PairJob& job,
            const char* names, PairColumns& c) {
  const bool dbl = e.opt.doublePrecision, pairwise = e.opt.pairwise, ssN1 = e.opt.ssN1;
  const int np = static_cast<int>(job.pairs.size());
  const auto rows = static_cast<std::size_t>(np);
  c.rows = np;
  c.eightByte = dbl;
  c.tTests = tTests;
  c.table.assign(rows * kColumns, 0.0);
  c.means.assign(rows * 4, 0.0);
  c.regression.assign(rows * 4, 0.0);
  c.regressionDone = c.regressionShown = false;
  c.meanX.assign(tTests ? rows : 0, 0.0);
  c.meanY.assign(tTests ? rows : 0, 0.0);
  c.rowHeads.assign(rows * 17, ' ');
  const std::int32_t valid = e.jobopt.validCases;
  auto at = [rows](int column, std::size_t k) {
    return static_cast<std::size_t>(column - 1) * rows + k;
  };
  for (int kk = np - 1; kk >= 0; --kk) {
    const auto k = static_cast<std::size_t>(kk);
    const auto [X, Y] = job.pairs[k];
    const auto x = static_cast<std::size_t>(X), y = static_cast<std::size_t>(Y);
    std::string head = nameOf(names, X) + "-";
    const std::string ny = nameOf(names, Y);
    head += ny.substr(std::min(ny.find_first_not_of(' '), ny.size()));
    head.resize(17, ' ');
    std::memcpy(&c.rowHeads[k * 17], head.data(), 17);
    const std::int32_t n = pairwise ? a.count[k] : valid;
    double mx, my, sx, sy, r;
    if (pairwise && dbl) {
      mx = a.rowMean8[k], my = a.colMean8[k], sx = a.rowV8[k], sy = a.colV8[k], r = a.coef8[k];
    } else if (pairwise) {
      mx = a.rowMean[k], my = a.colMean[k], sx = a.rowSD[k], sy = a.colSD[k], r = widen(a.coef[k]);
    } else if (dbl) {
      mx = a.mean8[x], my = a.mean8[y], sx = a.sd8[x], sy = a.sd8[y], r = a.coef8[k];
    } else {
      mx = a.mean[x], my = a.mean[y], sx = a.sd[x], sy = a.sd[y], r = widen(a.coef[k]);
    }
    // A variable with itself correlates exactly 1; a computed value above 1 is clamped.
    if (!isMark8(r) && (X == Y || std::fabs(r) > 1.0)) r = std::copysign(1.0, r);
    c.table[at(3, k)] = n;
    if (tTests) {
      c.meanX[k] = mx;
      c.meanY[k] = my;
      double t = r, D, SDD, p;
      if (dbl) {
        DEPTT8(n, mx, my, sx, sy, t, D, SDD, p, ssN1);
      } else {
        float t4 = narrow(t), D4, SDD4, p4;
        DEPTT4(n, static_cast<float>(mx), static_cast<float>(my), static_cast<float>(sx),
               static_cast<float>(sy), t4, D4, SDD4, p4, ssN1);
        t = widen(t4), D = widen(D4), SDD = widen(SDD4), p = widen(p4);
      }
      c.table[at(1, k)] = t;
      c.table[at(2, k)] = p;
      c.table[at(4, k)] = D;
      c.table[at(5, k)] = SDD;
      c.table[at(6, k)] = sx;
      c.table[at(7, k)] = sy;
      continue;
    }
    c.table[at(1, k)] = r;
    c.table[at(2, k)] = keep(PRBOFR(r, n), dbl);
    const double f = ssN1 ? SDN1F8(1.0, n, true) : 1.0;
    const double m4[4] = {mx, my, keep(sx * f, dbl), keep(sy * f, dbl)};
    for (int j = 0; j < 4; ++j) {
      c.means[static_cast<std::size_t>(j) * rows + k] = m4[j];
      c.table[at(4 + j, k)] = m4[j];
    }
  }
  // The means table of the distinct variables.
  const int nd = job.distinct.size();
  const auto nn = static_cast<std::size_t>(nd);
  c.mean.assign(nn, 0.0);
  c.sd.assign(nn, 0.0);
  c.vcount.assign(nn, valid);
  for (std::size_t v = 0; v < nn; ++v) {
    c.mean[v] = dbl ? a.mean8[v] : a.mean[v];
    c.sd[v] = dbl ? a.sd8[v] : a.sd[v];
    if (pairwise)
      c.vcount[v] = a.count[static_cast<std::size_t>(a.shape.diag(static_cast<int>(v)))];
  }
  std::vector<double> copy(nn);
  SDFMT8(nd, c.sd.data(), copy.data(), c.vcount.data(), valid, pairwise, false, ssN1);
  if (!dbl)
    for (auto& s : c.sd) s = keep(s, false);
}

void PAIRSW(const Engine& e, PairColumns& c, bool regression) {
  const auto rows = static_cast<std::size_t>(c.rows);
  const bool cross = e.opt.crossProducts;
  if (regression && !c.regressionDone) {
    for (std::size_t k = 0; k < rows; ++k) {
      const double r = c.table[k];
      const double mx = c.means[k], my = c.means[rows + k];
      const double sx = c.means[2 * rows + k], sy = c.means[3 * rows + k];
      double out[4];
      if (c.eightByte) {
        REGLN8(r, mx, my, sx, sy, out[0], out[1], cross);
        REGLN8(r, my, mx, sy, sx, out[2], out[3], cross);
      } else {
        float o[4];
        const float r4 = narrow(r), mx4 = narrow(mx), my4 = narrow(my), sx4 = narrow(sx),
                    sy4 = narrow(sy);
        REGLN4(r4, mx4, my4, sx4, sy4, o[0], o[1], cross);
        REGLN4(r4, my4, mx4, sy4, sx4, o[2], o[3], cross);
        for (int j = 0; j < 4; ++j) out[j] = widen(o[j]);
      }
      for (std::size_t j = 0; j < 4; ++j) c.regression[j * rows + k] = out[j];
    }
    c.regressionDone = true;
  }
  const std::vector<double>& from = regression ? c.regression : c.means;
  std::copy(from.begin(), from.end(), c.table.begin() + static_cast<std::ptrdiff_t>(3 * rows));
  c.regressionShown = regression;
}

int PAIRTB(int kind, ResPanel& panel, CaseSource& src, const PairJob& job, const char* names,
           SquareArrays& a, PairColumns& c) {
  Engine& e = *panel.engine;
  const bool tTests = kind == 2;
  Display d;
  d.set(e.opt.doublePrecision);
  d.options = e.opt.doublePrecision ? 0x2400 : 0x2000;
  if (PAIRCP(e, src, job, a) == 2) return 1;
  e.jobopt.status = static_cast<std::int16_t>(e.jobopt.missingFlag ? 1 : 0);
  panel.tTests = tTests;
  panel.layout = ResLayout::Pairs;
  panel.maySave = false;
  const bool computed = e.jobopt.validCases > 0;
  if (computed) PAIRRS(e, tTests, a, job, names, c);
  graphRun = {&c, &job, names};
  struct Forget {
    ~Forget() { graphRun = {}; }
  } forget;
  int width = 0;
  const std::string deletion = MDLINE(e, panel.weighted, width);
  const std::string blank(40, ' ');
  auto tTestTable = [&] {
    const std::string titles[3] = {"Single t-Tests", deletion, ""};
    int key = 0;
    TableBackdrop backdrop;
    for (;;) {
      backdrop.beforeTable();
      showTable(c, 5, "    t       p        n   E(X-Y)  D(X-Y)", blank, titles,
                std::max(width, 14), d, PTGRAF, key);
      if (key != kF8) return;
      DIGSWP(d);
    }
  };
  // Correlation tables: 1 back to the panel after Esc, 0 to end the procedure.
  auto corrTable = [&](bool regression) {
    PAIRSW(e, c, regression);
    const std::string titles[3] = {"Single Correlations",
                                   regression ? "and Regression Functions"
                                              : "Means and Standard Deviations",
                                   deletion};
    const std::string heads = " R(X,Y)     p        n  ";
    const std::string upper = regression ? std::string(24, ' ') + " const.  slope   const.  slope  "
                                         : heads + "Mean (X)Mean (Y)StDv.(X)StDv.(Y)";
    const std::string lower = regression ? heads + " a(X|Y)  b(X|Y)  a(Y|X)  b(Y|X) "
                                         : std::string(56, ' ');
    TableBackdrop backdrop;
    for (;;) {
      backdrop.beforeTable();
      int key = 0;
      const int escaped = showTable(c, 7, upper, lower, titles, std::max(width, 29), d,
                                    PSGRAF, key);
      if (key != kF8) return escaped;
      DIGSWP(d);
    }
  };
  if (computed && tTests) tTestTable();
  const char* title = tTests ? "Single t-Tests" : "Single Correlations";
  const int length = static_cast<int>(std::strlen(title));
  for (;;) {
    const int action = RESMNU(panel, title, length);
    if (action == 4 || !computed) return 1;
    if (tTests) {
      tTestTable();
    } else if (action == 3) {
      std::vector<float> m4, s4;
      const void* mp = c.mean.data();
      const void* sp = c.sd.data();
      if (!c.eightByte) {
        for (double v : c.mean) m4.push_back(narrow(v));
        for (double v : c.sd) s4.push_back(narrow(v));
        mp = m4.data();
        sp = s4.data();
      }
      MSDTAB(panel, c.eightByte, job.distinct.size(), mp, sp, c.vcount.data(), names, 8);
    } else if (corrTable(action == 2) == 0) {
      return 1;
    }
  }
}

}  // namespace zor::basic
