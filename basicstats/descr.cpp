#include "basicstats/descr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "basicstats/grfaxs.h"
#include "basicstats/core/marker.h"
#include "basicstats/modblk.h"
#include "basicstats/core/probdist.h"
#include "basicstats/rdcase.h"
#include "basicstats/resbrw.h"
#include "basicstats/resmnu.h"
#include "basicstats/sigmark.h"
#include "basicstats/core/sink.h"
#include "library/conv.h"
#include "library/msgs.h"
#include "library/scrutil.h"
#include "library/zorblk.h"

namespace zor::basic {

namespace {

constexpr int kIntervalClasses = 20;

constexpr int kF8 = 66;

double valueOf(const CaseRecord& rec, int slot, int width) {
  return valueAsDouble(rec.values + static_cast<std::ptrdiff_t>(slot) * width, width);
}

bool missingAt(const CaseRecord& rec, const VarList& list, int j, int width) {
  return ISMISS(rec.values + static_cast<std::ptrdiff_t>(list.slot[static_cast<std::size_t>(j)]) * width,
                list.mdcode[static_cast<std::size_t>(j)].data(), width);
}

}  // namespace

int DESCMP(Engine& e, CaseSource& src, const VarList& list, const DescOptions& o, DescTable& t) {
  ACCRST(e);
  e.wght.doublePrecision = true;
  if (!DESPAS(e, src, list, o, t)) return 1;
  ENDPAS(e);
  if (e.jobopt.validCases == 0) {
    BELL();
    currentSink().message(33);
    return 2;
  }
  Quantiles tq(1.0f - o.alpha / 2.0f);
  PROGRS(t.nv);
  for (int j = 1; j <= t.nv; ++j) {
    DESFIN(t, j, e.opt.ssN1, tq);
    TERMOM(j);
  }
  DSTOP();
  return 0;
}

// ---- The table on the screen ------------------------------------------------------------

namespace {

constexpr const char* kHeadings[kDescColumns] = {"     N  ", "   Min  ", "   Max  ", "  Mean  ",
                                                 "St. Err.", "St. Dev.", "Up.limit", "Dn.limit",
                                                 "Skewness", "Kurtosis"};

// The job whose table is on show, for the graph routine.
struct Showing {
  const DescJob* job = nullptr;
  const DescTable* table = nullptr;
};
Showing& showing() {
  static Showing s;
  return s;
}

// The module's cursor on the table, from one display to the next.
int& keptRow() {
  static int row = 1;
  return row;
}
int& keptColumn() {
  static int column = 1;
  return column;
}

int defaultBrowser(DescBrowse& b) {
  ResTable t;
  const int c = b.cellWidth;
  std::vector<char> cells(static_cast<std::size_t>(kDescRows * kDescColumns * c), ' ');
  t.values = b.table->v.data();
  t.cells = cells.data();
  t.formats = b.formats;
  t.upperHeads = b.upperHeads.c_str();
  t.lowerHeads = b.lowerHeads.c_str();
  t.rowHeads = b.rowHeads.c_str();
  t.titles = b.titles.c_str();
  t.ld = kDescRows;
  t.ld2 = kDescColumns;
  t.rows = b.table->nv;
  t.columns = b.columns;
  t.rowsToShow = 15;
  t.columnsToShow = 48 / c;
  t.rowHeadWidth = 10;
  t.cellWidth = c + 2;
  t.titleWidth = b.titleWidth;
  t.rowHeadLength = 8;
  t.cellTextLength = c;
  t.headLength = 8;
  t.options = b.options;
  t.graphMode = -1;  // row graphs go to HISTOG
  t.graph = HISTOG;
  t.row = b.row;
  t.column = b.column;
  RESBRW(t);
  b.row = t.row;
  b.column = std::abs(t.column);
  return t.key;
}

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

}  // namespace

DescBrowser& descBrowser() {
  static DescBrowser browser = defaultBrowser;
  return browser;
}

void resetDescr() { keptRow() = keptColumn() = 1; }

DescSettings& descSettings() {
  static DescSettings s;
  return s;
}

int DESCST(DescJob& job) {
  Engine& e = *job.engine;
  e.opt.pairwise = true;
  DescTable t;
  if (DESCMP(e, *job.source, job.list, job.options, t) != 0) return 1;
  DescBrowse b;
  b.table = &t;
  constexpr char kTitle[] = "Descriptive Statistics";
  int width = static_cast<int>(sizeof kTitle) - 1;
  const std::string lines[3] = {kTitle, MDLINE(e, job.options.weighted, width), ""};
  for (const auto& l : lines) b.titles += padded(l, 62);
  b.titleWidth = std::min(width, 62);
  std::string level = " p=" + formatReal4(1.0f - job.options.alpha, 5, 4);
  level = padded(level, 8);
  for (int c = 1; c <= kDescColumns; ++c) {
    if (c == kDescSD && !e.opt.ssN1)
      b.upperHeads += " [SS/N] ";
    else if (c == kDescUp || c == kDescDown)
      b.upperHeads += level;
    else
      b.upperHeads += "        ";
    b.lowerHeads += kHeadings[c - 1];
  }
  for (int j = 0; j < t.nv; ++j)
    b.rowHeads += padded(job.names.substr(static_cast<std::size_t>(j) * 8, 8), 8);
  SIGBLK().active = false;
  b.columns = job.options.skewKurt ? 10 : 8;
  b.cellWidth = 8;
  b.formats[0] = -6;
  b.options = TabOption::ColumnFormats | TabOption::Values8;
  showing() = Showing{&job, &t};
  TableBackdrop backdrop;
  for (;;) {
    backdrop.beforeTable();
    b.row = keptRow();
    b.column = keptColumn();
    const int key = descBrowser()(b);
    keptRow() = b.row > 0 ? b.row : 1;
    keptColumn() = b.column > 0 ? b.column : 1;
    if (key != kF8) break;
    b.cellWidth = 24 - b.cellWidth;
    b.formats[0] = static_cast<std::int8_t>(b.cellWidth == 16 ? -12 : -6);
  }
  showing() = Showing{};
  return 1;
}

int DESCST() {
  static Engine engine;
  DescJob job;
  job.engine = &engine;
  engine.opt.ssN1 = BAS().sdDivisor == 1;
  const auto& g = WGHT();
  job.options.weighted = g.on[0] && g.variable >= 1 && g.variable <= BAS().variables;
  job.options.skewKurt = descSettings().skewness == 2;
  job.options.alpha = descSettings().alpha;
  DataFileCases file;
  job.source = &file;
  const int w = file.width();
  const int n = std::min<int>(JOBOPT().length1, kDescRows);
  for (int i = 0; i < n; ++i) {
    const int var = WRKBLK().list1[i];
    if (var < 1 || var > BAS().variables) continue;
    job.variables.push_back(var);
    job.list.slot.push_back(var - 1);
    std::array<std::uint8_t, 8> code{};
    std::memcpy(code.data(), DATSEC().missing + (var - 1) * w, static_cast<std::size_t>(w));
    job.list.mdcode.push_back(code);
    job.names.append(DATSEC().names + (var - 1) * 8, 8);
  }
  if (job.list.size() == 0) return 1;
  return DESCST(job);
}

// ---- The histogram ----------------------------------------------------------------------

void HSTUPD(float x, float& W, float& M, float& V, float w) {
  const float newW = W + w;
  const float ratio = W / newW;
  W = newW;
  const float d = x - M;
  const float e = w * d / newW;
  M = M + e;
  V = (V + d * e) * ratio;
}

namespace {

// The text classes: entries of the sorted table walked from both ends of its first k.
std::vector<TextValue> textClasses(std::vector<TextValue> texts, float lo, float hi) {
  std::vector<TextValue> taken;
  const int c = static_cast<int>(texts.size());
  if (c == 0) return taken;
  std::stable_sort(texts.begin(), texts.end(),
                   [](const TextValue& a, const TextValue& b) { return a.code < b.code; });
  const int k = std::max(2, std::min(c, 36));
  const int s = c > k && k > 1 ? c / (k - 1) : 1;
  auto examine = [&](int i) {
    if (i > c || static_cast<int>(taken.size()) >= k) return;
    const TextValue& t = texts[static_cast<std::size_t>(i - 1)];
    if (t.code >= lo && t.code <= hi) taken.push_back(t);
  };
  for (int i1 = 1, i2 = k; i1 < i2 && static_cast<int>(taken.size()) < k; i1 += s, i2 -= s) {
    examine(i1);
    examine(i2);
  }
  return taken;
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::vector<TextValue> fileTextValues(int variable) {
  std::vector<TxtEntry> entries;
  std::int32_t labels = 0;
  std::vector<TextValue> out;
  if (readTextValues(variable, entries, labels) != 0) return out;
  for (const auto& e : entries) {
    TextValue t;
    t.code = real4FromBits(le32(e.code));
    std::memcpy(t.text, e.text, 8);
    out.push_back(t);
  }
  return out;
}

// No graph side yet: the bell says that no graph is drawn.
void noGraph(const HistHandOff&) { BELL(); }

}  // namespace

int HSTCMP(const DescJob& job, const DescTable& t, int j, const std::vector<TextValue>& texts,
           HistHandOff& out) {
  out = HistHandOff{};
  if (j < 1 || j > t.nv || !(t.at(j, kDescN) >= 1.0) || isMark8(t.at(j, kDescMin))) return 2;
  const float mn = static_cast<float>(t.at(j, kDescMin));
  const float mx = static_cast<float>(t.at(j, kDescMax));
  // 8-byte values beyond the 4-byte range have no classes.
  if (!std::isfinite(mn) || !std::isfinite(mx) || !std::isfinite(mx - mn)) return 2;
  out.textClasses = textClasses(texts, mn, mx);
  const float range = mx - mn;
  const bool whole = std::trunc(mn) == mn && std::trunc(mx) == mx;
  out.integerClasses = (!out.textClasses.empty() && range <= 100.0f) || (range <= 50.0f && whole);
  float L = 0.0f;
  if (out.integerClasses) {
    out.classes = static_cast<int>(range + 1.0f);
    out.width = 1.0f;
    out.lower = mn - 1.0f;
    out.upper = mx + 1.0f;
    L = mn - 1.0f;
  } else {
    float lo = mn, hi = range < 1.0e-15f ? mn + 1.0f : mx;
    HSTRNG(24, 12, out.width, hi, lo);
    L = lo;
    out.classes = kIntervalClasses;
    out.lower = lo;
    out.upper = hi;
  }
  const auto n = static_cast<std::size_t>(out.classes);
  out.series.assign(2 * std::max<std::size_t>(10, n) + 4, MARK4);
  for (std::size_t c = 0; c < n; ++c) {
    const float at = static_cast<float>(c + 1);
    out.series[2 * c] = out.integerClasses ? mn + at - 1.0f : L + (at - 0.5f) * out.width;
    out.series[2 * c + 1] = 0.0f;
  }
  CaseSource& src = *job.source;
  const int width = src.width();
  const int slot = job.list.slot[static_cast<std::size_t>(j - 1)];
  src.DATRWD();
  const std::int32_t cases = src.caseCount();
  PROGRS(cases);
  float W = 0.0f, M = 0.0f, V = 0.0f;
  CaseRecord rec;
  for (std::int32_t k = 1; k <= cases; ++k) {
    const int r = src.RDCASE(k, rec);
    if (r == 2) {
      DSTOP();
      return 1;
    }
    if (r == 1 || missingAt(rec, job.list, j - 1, width)) continue;
    const double x = valueOf(rec, slot, width);
    double q;
    if (width == 8)
      q = (x - static_cast<double>(L)) / (static_cast<double>(out.width) * 1.00001);
    else
      q = static_cast<double>((static_cast<float>(x) - L) / (out.width * 1.00001f));
    const auto c = static_cast<std::size_t>(std::clamp(std::trunc(q) + 1.0, 1.0, static_cast<double>(n)));
    out.series[2 * c - 1] += rec.w4;
    HSTUPD(static_cast<float>(x), W, M, V, rec.w4);
  }
  DSTOP();
  for (std::size_t c = 0; c < n; ++c)
    out.largest = std::max(out.largest, std::trunc(out.series[2 * c + 1] + 0.5f));
  if (!out.integerClasses) {
    out.lower -= out.width;
    out.upper += out.width;
  }
  out.mean = M;
  out.variance = V;
  out.weight = W;
  const std::string name = trimmed(job.names.substr(static_cast<std::size_t>(j - 1) * 8, 8));
  const auto N = static_cast<std::int64_t>(t.at(j, kDescN));
  out.titles = padded(padded("HISTOGRAM; var:", 16) + name, 62) +
               padded(std::to_string(N) + " CASES", 62) + std::string(62, ' ');
  return 0;
}

HistDraw& histDraw() {
  static HistDraw draw = noGraph;
  return draw;
}

TextValueReader& textValueReader() {
  static TextValueReader reader = fileTextValues;
  return reader;
}

void HISTOG(const void*, int, int, int&, int&, int& selector, int&) {
  const Showing& s = showing();
  if (!s.job || !s.table) return;
  const int j = std::abs(selector);
  if (j < 1 || j > s.table->nv) return;
  const int var = j <= static_cast<int>(s.job->variables.size())
                      ? s.job->variables[static_cast<std::size_t>(j - 1)]
                      : 0;
  const std::vector<TextValue> texts = var > 0 ? textValueReader()(var) : std::vector<TextValue>{};
  HistHandOff h;
  const int r = HSTCMP(*s.job, *s.table, j, texts, h);
  if (r == 2) BELL();
  if (r == 0) histDraw()(h);
}

}  // namespace zor::basic
