#include "basicstats/matscr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "basicstats/core/marker.h"
#include "basicstats/modblk.h"
#include "basicstats/core/probdist.h"
#include "basicstats/resbrw.h"
#include "basicstats/resmnu.h"
#include "basicstats/sigmark.h"
#include "basicstats/tablay.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/msgs.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {

namespace {

constexpr int kF1 = 59, kF7 = 65, kF8 = 66, kF10 = 68;
constexpr int kTitleLine = 62;

// Cursor of the matrix screen; Esc sends it back to the first cell.
bool cursorHome = false;
// The matrix last shown: a new one starts again at view 1 with its own layout.
struct Shown {
  const float* coef = nullptr;
  int rows = 0, columns = 0;
  bool tTests = false;
  bool operator==(const Shown&) const = default;
} shown;
std::string hint(80, ' ');

// Cell (a, b) of a row-major layer, 1-based row r and column c of the browser.
float cell(const MatrixJob& m, const float* layer, int r, int c) {
  return layer[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(m.columns) + static_cast<std::size_t>(c - 1)];
}
std::int32_t countOf(const MatrixJob& m, int r, int c) {
  return m.count[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(m.columns) + static_cast<std::size_t>(c - 1)];
}

char* textAt(char* texts, int rows, int width, int r, int c) {
  return texts + (static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r - 1)) *
                     static_cast<std::size_t>(width);
}

void putText(char* to, int width, const std::string& s) {
  std::memset(to, ' ', static_cast<std::size_t>(width));
  std::memcpy(to, s.data(), std::min<std::size_t>(s.size(), static_cast<std::size_t>(width)));
}

bool sdN1() { return BAS().sdDivisor == 1; }

std::string viewTitle(const MatrixJob& m, int view) {
  const std::string list = "variables ";
  const std::string sdLabel = sdN1() ? "St. Dev." : "st. dev.";
  const std::string ss = sdN1() ? "[SS/(N-1)]" : "[SS/N]";
  if (view == kViewMissing) return "% of missing data cases";
  if (m.tTests) {
    switch (view) {
      case kViewCoef: {
        std::string s = "T-tests";
        if (!m.engine->opt.pairwise) {
          s.resize(8, ' ');
          s += "[df=" + formatInt(m.engine->jobopt.validCases - 1, 5) + "]";
        }
        return s;
      }
      case kViewMean: return "Mean differences E(X-Y)";
      case kViewMean2: return "P - values";
      default: return sdLabel + ss + " of differences D(X-Y)";
    }
  }
  switch (view) {
    case kViewCoef: return "Correlations r(x,y)";
    case kViewMean: return "Means of  column " + list;
    case kViewMean2: return "Means of  row " + list;
    case kViewSD: return sdLabel + ss + " of column " + list;
    default: return sdLabel + ss + " of row " + list;
  }
}

// The layer a view shows, and whether its lines are the rows.
const float* viewLayer(const MatrixJob& m, int view, bool& byRows) {
  byRows = false;
  switch (view) {
    case kViewMean: return m.tTests ? m.rowMean : m.colMean;
    case kViewMean2:
      byRows = !m.tTests;
      return m.tTests ? m.colMean : m.rowMean;
    case kViewSD: return m.tTests ? m.rowSD : m.colSD;
    case kViewSD2: byRows = true; return m.rowSD;
    default: return m.coef;
  }
}

// The first `title` characters of line 1 and the run's line 2 in a 3 x 62 title block.
void titleBlock(char* titles, const std::string& title, const MatrixJob& m) {
  std::memset(titles, ' ', 3 * kTitleLine);
  std::memcpy(titles, title.data(), std::min<std::size_t>(title.size(), kTitleLine));
  if (m.engine) {
    int w = 0;
    const std::string line = MDLINE(*m.engine, false, w);
    std::memcpy(titles + kTitleLine, line.data(), std::min<std::size_t>(line.size(), kTitleLine));
  }
}

// Column-major copy of a row-major layer for the browser's values.
std::vector<float> columnMajor(const MatrixJob& m, const float* layer) {
  std::vector<float> v(static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns));
  for (int c = 1; c <= m.columns; ++c)
    for (int r = 1; r <= m.rows; ++r)
      v[static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(m.rows) + static_cast<std::size_t>(r - 1)] = cell(m, layer, r, c);
  return v;
}

float missingShare(const MatrixJob& m, int r, int c) {
  const double total = m.engine->jobopt.totalWeight;
  if (!(total > 0.0)) return MARK4;
  return static_cast<float>((m.engine->jobopt.casesRead - countOf(m, r, c)) * 100.0 / total);
}

}  // namespace

MatrixScreenState& matrixScreenState() {
  static MatrixScreenState s;
  return s;
}

const std::string& hintLine() { return hint; }

bool viewExists(const MatrixJob& m, int view, bool spread) {
  const bool pairwise = m.engine && m.engine->opt.pairwise;
  switch (view) {
    case kViewCoef: return true;
    case kViewMissing: return pairwise;
    case kViewMean:
    case kViewSD: return spread;
    case kViewMean2: return spread && (m.tTests || !m.square);
    case kViewSD2: return spread && !m.tTests && !m.square;
    default: return false;
  }
}

void MSHLIN(const MatrixJob& m, bool spread) {
  const bool pairwise = m.engine && m.engine->opt.pairwise;
  const std::string S(1, sdN1() ? 'D' : 'd');
  std::string s;
  std::string first = " F1 Rxy; F2 MD;";
  if (m.tTests) first[4] = 'T';
  if (pairwise) s = first;
  else if (m.tTests) s = first.substr(0, 9);
  if (spread) {
    if (m.tTests) {
      s += " F3 E(X-Y); F4 p; F5 " + S + "(X-Y);";
    } else if (pairwise) {
      const std::string means = " F3 Ex; F4 Ey;", sds = " F5 " + S + "x; F6 " + S + "y;";
      s += m.square ? means.substr(0, 7) + sds.substr(0, 7) : means + sds;
    }
  }
  s += spread ? " F8 Compress;" : " F8 Spread;";
  s += " F10 Window;";
  s.resize(80, ' ');
  hint = s;
}

void MSHINT(bool show) {
  CLRLST();
  if (!show) return;
  const int row = LINEND(0);
  for (int i = 0; i < 80; ++i) {
    CUP(row, i + 1);
    const bool hot = (hint[static_cast<std::size_t>(i)] == 'F') ||
                     (i >= 1 && hint[static_cast<std::size_t>(i - 1)] == 'F') ||
                     (i >= 2 && hint[static_cast<std::size_t>(i - 2)] == 'F');
    if (hot) SETTT3(); else NORMAL();
    WRITCH(static_cast<unsigned char>(hint[static_cast<std::size_t>(i)]));
  }
  NORMAL();
  SIGHNT();
}

void MSFMT(bool byRows, const float* layer, int rows, int columns, int width, int decimals,
           std::uint8_t* formats) {
  const int lines = byRows ? rows : columns, across = byRows ? columns : rows;
  const ScreenCopy under;  // the indicator's cell is given back
  CUPCH(1, 1, 'F');
  for (int k = 0; k < lines; ++k) {
    float big = 0.0f;
    for (int j = 0; j < across; ++j) {
      const int r = byRows ? k : j, c = byRows ? j : k;
      const float x = layer[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
      if (isMark4(x) || !std::isfinite(x)) continue;
      big = std::max(big, x < 0.0f ? std::max(1.0f, -10.0f * x) : x);
    }
    int digits = 0;
    for (float p = 1.0f; big >= p && digits < 38; p *= 10.0f) ++digits;
    const int fit = width - digits - 1;
    formats[2 * k] = static_cast<std::uint8_t>(width);
    formats[2 * k + 1] = static_cast<std::uint8_t>(fit < 0 ? 0 : std::min(decimals, fit));
  }
  under.restore();
}

void MSTXT(bool byRows, const float* layer, int rows, int columns, int width, char* texts,
           const std::uint8_t* formats) {
  PROGRS(columns);
  for (int c = 1; c <= columns; ++c) {
    TERMOM(c);
    for (int r = 1; r <= rows; ++r) {
      const int k = byRows ? r - 1 : c - 1;
      const int w = formats[2 * k], d = formats[2 * k + 1] == 255 ? w - 2 : formats[2 * k + 1];
      const float x = layer[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c - 1)];
      putText(textAt(texts, rows, width, r, c), width, formatReal4(x, w, d));
    }
  }
}

void MSMD(const MatrixJob& m, int width, char* texts) {
  for (int r = 1; r <= m.rows; ++r)
    for (int c = 1; c <= m.columns; ++c)
      putText(textAt(texts, m.rows, width, r, c), width, formatReal4(missingShare(m, r, c), width, 1));
}

void MSMD2(const MatrixJob& m, float value, int width, char* texts, const char* text) {
  for (int r = 1; r <= m.rows; ++r)
    for (int c = 1; c <= m.columns; ++c)
      if (missingShare(m, r, c) == value) putText(textAt(texts, m.rows, width, r, c), width, std::string(text, 8));
}

int MATBRW(MatrixJob& m, char* texts, const char* titles) {
  auto& st = matrixScreenState();
  const bool spread = st.width == 8;
  int options = TabOption::Supplied | (spread ? TabOption::NoUpperHead : TabOption::TwoPartHeads) | TabOption::FKeys;
  if (m.largeMatrix) options |= TabOption::LeaveAtEdge;
  if (st.view == kViewCoef && TABLAY().standardMode && SIGBLK().active && SIGBLK().alpha > 0.0f)
    options |= TabOption::CellFunction;
  std::vector<float> values;
  if (st.view == kViewMissing) {
    values.resize(static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns));
    for (int c = 1; c <= m.columns; ++c)
      for (int r = 1; r <= m.rows; ++r)
        values[static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(m.rows) + static_cast<std::size_t>(r - 1)] = missingShare(m, r, c);
  } else {
    bool byRows = false;
    values = columnMajor(m, viewLayer(m, st.view, byRows));
  }
  std::vector<std::int8_t> formats(static_cast<std::size_t>(m.columns), 0);
  auto& att = SIGATT().attr;
  att[0] = static_cast<std::uint8_t>(INVERS(ATTRIB()[2]));
  att[1] = ATTRIB()[3];
  att[2] = ATTRIB()[6];
  att[3] = ATTRIB()[1];
  bool resume = false;
  for (;;) {
    MSHLIN(m, spread);
    ResTable t;
    t.values = values.data();
    t.cells = texts;
    t.formats = formats.data();
    t.upperHeads = m.columnNames;
    t.lowerHeads = m.columnNames;
    t.rowHeads = m.rowNames;
    t.titles = titles;
    t.ld = t.rows = m.rows;
    t.ld2 = t.columns = m.columns;
    t.rowsToShow = 15;
    t.columnsToShow = 60 / (spread ? 10 : 4);
    t.rowHeadWidth = 10;
    t.cellWidth = spread ? 10 : 4;
    t.cellTextLength = st.width;
    t.headLength = st.width;
    t.options = options | (resume ? TabOption::Resume : 0);
    t.graphMode = 32000;
    t.graph = m.graph;
    t.header = MSHINT;
    t.cell = SIGCEL;
    if (cursorHome) t.row = t.column = 1;
    cursorHome = false;
    resume = false;
    const bool escaped = RESBRW(t) == 1;
    if (escaped) {
      cursorHome = true;
      return 2;
    }
    const int key = t.key;
    if (key == kF10) {
      int top = LINEND(0) - 8, left = 45, column = t.column;
      if (column < 0) {
        column = -column;
        top = 9;
        left = 11;
      }
      const int r = t.row, c = column;
      const char* rowName = m.rowNames + static_cast<std::size_t>(r - 1) * 8;
      const char* colName = m.columnNames + static_cast<std::size_t>(c - 1) * 8;
      const std::int32_t n = countOf(m, r, c);
      if (m.tTests) {
        m.window(top, left, cell(m, m.colMean, r, c), cell(m, m.rowMean, r, c), cell(m, m.colSD, r, c),
                 cell(m, m.rowSD, r, c), cell(m, m.coef, r, c), n, colName, rowName);
      } else {
        // x is the column variable; one list takes its values from the mirror cell.
        const float mx = m.square ? cell(m, m.rowMean, c, r) : cell(m, m.colMean, r, c);
        const float sx = m.square ? cell(m, m.rowSD, c, r) : cell(m, m.colSD, r, c);
        m.window(top, left, cell(m, m.rowMean, r, c), mx, cell(m, m.rowSD, r, c), sx, cell(m, m.coef, r, c), n,
                 rowName, colName);
      }
      resume = true;
      continue;
    }
    if (key == kF7) {
      if (st.view == kViewCoef && TABLAY().standardMode && m.alpha) {
        CLRLST();
        ALPHED(LINEND(0) - 5, *m.alpha);
        SIGBLK().alpha = *m.alpha;
        SIGSQR();
        if (SIGBLK().active && SIGBLK().alpha > 0.0f) options |= TabOption::CellFunction;
        else options &= ~TabOption::CellFunction;
      }
      continue;
    }
    if (key == kF8) {
      st.view = kLayoutSwitch;
      return 1;
    }
    if (key >= kF1 && key < kF1 + 6) {
      if (viewExists(m, key - kF1 + 1, spread)) {
        st.view = key - kF1 + 1;
        return 1;
      }
      continue;
    }
    if (m.largeMatrix) {
      m.endKey = key;
      m.endRow = t.row;
      m.endColumn = t.column;
      return 2;
    }
  }
}

int MATSCR(MatrixJob& m) {
  auto& st = matrixScreenState();
  const Shown now{m.coef, m.rows, m.columns, m.tTests};
  if (!(shown == now) || st.width == 0) {
    // A new matrix: the layout by the room its columns leave under the title.
    shown = now;
    const bool pairwise = m.engine && m.engine->opt.pairwise;
    const int title = m.tTests ? 21 : pairwise ? 38 : 30;
    int w = (title + 2) / std::max(1, m.columns);
    w = w >= 5 ? w + 1 : 5;
    st.width = w < 10 ? 4 : 8;
    st.view = kViewCoef;
    cursorHome = true;
  }
  std::vector<char> texts(static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns) * 8);
  char titles[3 * kTitleLine];
  TableBackdrop backdrop;
  for (;;) {
    const bool spread = st.width == 8;
    const int width = st.width;
    if (!viewExists(m, st.view, spread)) st.view = kViewCoef;
    if (st.view == kViewMissing) {
      MSMD(m, width, texts.data());
      MSMD2(m, 100.0f, width, texts.data(), "100.    ");
      MSMD2(m, MARK4, width, texts.data(), "----    ");
    } else {
      bool byRows = false;
      const float* layer = viewLayer(m, st.view, byRows);
      std::vector<std::uint8_t> formats(2 * static_cast<std::size_t>(std::max(m.rows, m.columns)));
      if (st.view == kViewCoef && !m.tTests) {
        for (std::size_t k = 0; k < formats.size(); k += 2) formats[k] = static_cast<std::uint8_t>(width), formats[k + 1] = 255;
      } else {
        MSFMT(byRows, layer, m.rows, m.columns, width, spread ? 3 : 2, formats.data());
      }
      MSTXT(byRows, layer, m.rows, m.columns, width, texts.data(), formats.data());
    }
    std::string title = viewTitle(m, st.view);
    if (m.largeMatrix) title += "; block " + std::string(1, static_cast<char>('0' + m.block % 10));
    titleBlock(titles, title, m);
    backdrop.beforeTable();
    const int answer = MATBRW(m, texts.data(), titles);
    if (answer != 1) break;
    if (st.view == kLayoutSwitch) {
      st.width = spread ? 4 : 8;
      st.view = kViewCoef;
    }
  }
  return 1;
}

int EXTEDG(int key, bool splitRows, int part) {
  constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kPgUp = 73, kPgDn = 81;
  if (splitRows) {
    if (part == 1) return key == kDown ? 2 : key == kPgDn ? 6 : 0;
    return key == kUp ? 1 : key == kPgUp ? 5 : 0;
  }
  if (part == 1) return key == kRight ? 4 : 0;
  return key == kLeft ? 3 : 0;
}

namespace {

// The four cells of pair (r, c): r; N=n; p<p (blank without r or with n <= 2); a rule.
void pairCells(const MatrixJob& m, int r, int c, char* cells[4]) {
  const float x = cell(m, m.coef, r, c);
  const std::int32_t n = countOf(m, r, c);
  putText(cells[0], 8, formatReal4(x, 8, 4));
  std::string count = formatInt(n, 8);
  for (int i = 6; i >= 1; --i)
    if (count[static_cast<std::size_t>(i)] == ' ') {
      count[static_cast<std::size_t>(i)] = '=';
      count[static_cast<std::size_t>(i - 1)] = 'N';
      break;
    }
  putText(cells[1], 8, count);
  std::string p(8, ' ');
  if (!isMark4(x) && n > 2) {
    p = formatReal4(correlationP(x, n), 8, 3);
    p.resize(8, ' ');
    p[2] = 'p';
    p[3] = '<';
  }
  putText(cells[2], 8, p);
  std::memset(cells[3], static_cast<char>(PRNCHR()[11]), 8);
}

}  // namespace

void EXTMAT(MatrixJob& m, int capacity) {
  const int R = m.rows, C = m.columns;
  const bool split = R * C > capacity && (R > 1 || C > 1);
  const bool splitRows = split && R > C && !m.largeMatrix;
  int cut = splitRows ? capacity / C : m.largeMatrix ? C / 2 : capacity / std::max(1, R);
  cut = std::clamp(cut, 1, std::max(1, (splitRows ? R : C) - 1));
  int part = split && m.largeMatrix && !splitRows && m.cursorColumn > cut ? 2 : 1;
  const char rule = static_cast<char>(PRNCHR()[11]);
  TableBackdrop backdrop;
  for (;;) {
    int r0 = 0, r1 = R, c0 = 0, c1 = C;
    if (split) {
      int& from = splitRows ? r0 : c0;
      int& to = splitRows ? r1 : c1;
      if (part == 1) to = cut; else from = cut;
    }
    const int rows = 4 * (r1 - r0), cols = c1 - c0;
    std::vector<char> texts(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) * 8);
    std::vector<char> heads(static_cast<std::size_t>(rows) * 8, ' ');
    for (int a = r0; a < r1; ++a) {
      const int row = 4 * (a - r0) + 1;
      std::memcpy(&heads[static_cast<std::size_t>(row - 1) * 8], m.rowNames + static_cast<std::size_t>(a) * 8, 8);
      std::memset(&heads[static_cast<std::size_t>(row + 2) * 8], rule, 8);
      for (int b = c0; b < c1; ++b) {
        char* cells[4];
        for (int k = 0; k < 4; ++k) cells[k] = textAt(texts.data(), rows, 8, row + k, b - c0 + 1);
        pairCells(m, a + 1, b + 1, cells);
      }
    }
    char titles[3 * kTitleLine];
    std::string title = "Correlations r(x,y)";
    if (split) {
      title += "; part ";
      if (m.largeMatrix) title += static_cast<char>('0' + m.block % 10);
      title += static_cast<char>('0' + part);
    }
    titleBlock(titles, title, m);
    std::vector<std::int8_t> formats(static_cast<std::size_t>(cols), 0);
    ResTable t;
    t.values = nullptr;
    t.cells = texts.data();
    t.formats = formats.data();
    t.upperHeads = t.lowerHeads = m.columnNames + static_cast<std::size_t>(c0) * 8;
    t.rowHeads = heads.data();
    t.titles = titles;
    t.ld = t.rows = rows;
    t.ld2 = t.columns = cols;
    t.rowsToShow = 15;
    t.columnsToShow = 10;
    t.cellWidth = 8;
    t.options = TabOption::Supplied | TabOption::NoGraph | TabOption::Separators | TabOption::NoUpperHead |
                (split || m.largeMatrix ? TabOption::LeaveAtEdge : 0);
    t.row = t.column = 1;
    backdrop.beforeTable();
    if (RESBRW(t) == 1) return;
    if (split && EXTEDG(t.key, splitRows, part) != 0) {
      part = 3 - part;
      continue;
    }
    if (m.largeMatrix) {
      // The cursor in the block's rows and columns (four table rows a variable, the part's
      // columns after the ones before it), the sign of the column kept.
      m.endKey = t.key;
      m.endRow = r0 + (t.row - 1) / 4 + 1;
      m.endColumn = (t.column < 0 ? -1 : 1) * (c0 + std::abs(t.column));
      return;
    }
  }
}

MatrixJob& MATJOB() {
  static MatrixJob job;
  return job;
}

MatrixJob& squareJob(bool tTests, const SquareLayers& l) {
  MatrixJob& m = MATJOB();
  m.tTests = tTests;
  m.square = true;
  m.rows = m.columns = l.nv;
  m.coef = l.coef.data();
  m.colMean = l.colMean.data();
  m.rowMean = l.rowMean.data();
  m.colSD = l.colSD.data();
  m.rowSD = l.rowSD.data();
  m.count = l.count.data();
  m.columnNames = m.rowNames;
  m.colVars = m.rowVars;
  m.ttMeanRow = tTests ? l.ttMeanRow.data() : nullptr;
  m.ttMeanCol = tTests ? l.ttMeanCol.data() : nullptr;
  m.ttSDRow = tTests ? l.ttSDRow.data() : nullptr;
  m.ttSDCol = tTests ? l.ttSDCol.data() : nullptr;
  return m;
}

namespace {

// Pairs of the extended matrix shown at once: a 50-variable list in two parts.
constexpr int kExtCapacity = 1250;

}  // namespace

void squareMatrixScreen(SquareKind kind, const SquareLayers& l) { MATSCR(squareJob(kind == SquareKind::TTests, l)); }

void squareExtended(const SquareLayers& l) { EXTMAT(squareJob(false, l), kExtCapacity); }

}  // namespace zor::basic
