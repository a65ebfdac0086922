// The GRAPH screen and the generic graph (see grfscr.h).
#include "basicstats/grfscr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basicstats/dispatch.h"
#include "basicstats/grfaxs.h"
#include "basicstats/grfblk.h"
#include "basicstats/core/marker.h"
#include "basicstats/restab.h"
#include "basicstats/specsc.h"
#include "basicstats/tablay.h"
#include "library/editln.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::basic {
namespace {

// Lets the user choose between a row and a column graph and its type, then builds that graph from
// a result table. GRFSCR repaints a small window after each key and returns the choice through
// selector and kind. GENGRF takes a signed selector and a kind, reads one row or column of the
// table, makes up names, category labels and axis limits, and gives the whole to GRFBLD. GRFSCR
// returns only the direction as -1 or 1, whereas GENGRF needs the row or column number with that
// sign.
constexpr const char* kTypeNames[5] = {"", "   BAR", "  LINE", "POINTS", "  STEP"};
// Shares its index with kTypeNames: types run from 1 to 4 and entry 0 only fills the place.
constexpr int kKindOfType[5] = {0, kKindBar, kKindLine, kKindPoints, kKindStep};

// The text is a field of fixed length that needs no terminator; a null pointer, a length of 0 or a
// blank field gives an empty string.
std::string trimmedPart(const char* text, int n) {
  if (!text || n <= 0) return {};
  std::string s(text, static_cast<std::size_t>(n));
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

struct GraphScreen {
  int row, column;
  bool rowFlag;
  int type;
  int current = 1;  // 1 the data option, 2 the type option
  bool callerRows, callerColumns;  // the graphs the caller draws itself

  // The type can be chosen only for a direction the caller does not draw itself; otherwise paint
  // shows GTITLE in its place.
  bool typeOffered() const { return rowFlag ? !callerRows : !callerColumns; }

  void paint() {
    HOTITM(row + 2, column + 3, "d - Data:", 9, 1, current == 1);
    NORMAL();
    CUPST(row + 2, column + 14, 6, rowFlag ? "ROW   " : "COLUMN");
    if (typeOffered()) {
      HOTITM(row + 3, column + 3, "t - Type:", 9, 1, current == 2);
      HOTITM(row + 3, column + 2, " t -", 4, 2, current == 2);
      NORMAL();
      CUPST(row + 3, column + 14, 6, kTypeNames[type]);
      CUPST(row + 3, column + 20, 6, " GRAPH");
    } else {
      // Switching to a direction without a type option would leave the cursor on a line that
      // cannot be chosen, so it returns to the data option.
      if (current == 2) current = 1;
      NORMAL();
      CUPST(row + 3, column + 3, 9, "    Type:");
      CUPST(row + 3, column + 2, 4, "    ");
      CUPST(row + 3, column + 14, 12, GTITLE());
    }
  }
};

}  // namespace

int GRFSCR(int& selector, int& kind, int row, int column) {
  // The sign of the selector sets the starting direction, rows with type 1 and columns with type
  // 2. The values -31999 and 31999 give only the direction: neither flag is set and the type is
  // offered both ways.
  GraphScreen s{row, column, selector < 0, selector < 0 ? 1 : 2, 1,
                selector < 0 && selector != -31999, selector > 0 && selector != 31999};
  CADRED(row, column, 28, 5, 2);
  REVERS();
  CUPST(row, column + 5, 17, " ZOR:  G R A P H ");
  NORMAL();
  int result = 0;
  for (;;) {
    s.paint();
    HideCursor();
    int key = 0;
    const int kindOfKey = KEYCLS(key);
    if (kindOfKey == 2) {
      result = 1;
      break;
    }
    if (kindOfKey == 1) {
      // The four codes are the arrow keys up, down, left and right; with two options each of them
      // just switches, 3 - current turning 1 into 2 and back.
      if ((key == 0x48 || key == 0x50 || key == 0x4B || key == 0x4D) && s.typeOffered())
        s.current = 3 - s.current;
      continue;
    }
    if (key == 13) break;
    key = DNCASE(key);
    if (key == 'd' || (key == ' ' && s.current == 1)) {
      s.rowFlag = !s.rowFlag;
      // A change of direction drops the chosen type and goes back to the direction's default.
      s.type = s.rowFlag ? 1 : 2;
    } else if ((key == 't' || (key == ' ' && s.current == 2)) && s.typeOffered()) {
      s.current = 2;
      // Goes round 1, 2, 3, 4 and back to 1, never reaching the empty entry 0.
      s.type = s.type % 4 + 1;
    }
  }
  RETRSC();
  // Both results are written after a cancel as well, so the caller must look at the return value
  // before using them.
  selector = s.rowFlag ? -1 : 1;
  kind = kKindOfType[s.type];
  return result;
}

std::vector<int> categoryPositions(int n) {
  std::vector<int> out;
  if (n <= 0) return out;
  const int J = std::min(n, kLabelCount);
  // If every point gets a label the step is 1; the test J < 2 also keeps J - 1 from being a zero
  // divisor.
  const int s = J >= n || J < 2 ? 1 : std::max(1, n / (J - 1));
  int a = 1, b = n;
  auto take = [&](int p) {
    if (static_cast<int>(out.size()) < J && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  // Takes one position from each end and moves inward, so the ends are labelled first. For n = 5
  // the order is 1, 5, 2, 4 and then the single middle 3.
  while (b >= a && static_cast<int>(out.size()) < J) {
    if (b - a < 2) {
      for (int p = a; p <= b; ++p) take(p);
    } else {
      take(a);
      take(b);
    }
    a += s;
    b -= s;
  }
  return out;
}

int GENGRF(int selector, int kind, const ResTable& t) {
  const bool eight = (t.options & TabOption::Values8) != 0;
  const bool column = selector > 0;
  const int index = column ? selector : -selector;
  const int n = column ? t.rows : t.columns;
  const auto& tab = TABLAY();
  // Numbered tables count on from a base; it is added to the x positions so that the axis shows
  // the numbers of the table.
  const int base = column ? (tab.numberedRows ? tab.rowBase : 0) : (tab.numberedColumns ? tab.columnBase : 0);
  auto valueAt = [&](int r, int c) -> double {
    // The values lie column by column with ld elements to a column: for ld = 10, row 2 of column 3
    // is element 2 * 10 + 1 = 21.
    const std::size_t at = static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(t.ld) + static_cast<std::size_t>(r - 1);
    return eight ? static_cast<const double*>(t.values)[at] : static_cast<const float*>(t.values)[at];
  };
  GraphContent g;
  g.kind = static_cast<std::int16_t>(kind);
  g.titles.assign(t.titles ? t.titles : "", t.titles ? 186 : 0);
  float yMin = 1.0e30f, yMax = -1.0e30f;
  for (int i = 1; i <= n; ++i) {
    float y = 0.0f;
    const double v = column ? valueAt(i, index) : valueAt(index, i);
    if (eight) GRFMMX(v, y, yMin, yMax);
    else {
      y = static_cast<float>(v);
      GRFMMX(y, yMin, yMax);
    }
    g.points.push_back(static_cast<float>(i + base));
    g.points.push_back(y);
  }
  // Still crossed means that GRFMMX widened the range for no value; an axis at 0 replaces the
  // starting limits.
  if (yMin > yMax) yMin = yMax = 0.0f;
  const int hl = t.headLength;
  const bool twoPart = (t.options & TabOption::TwoPartHeads) != 0;
  if (column) {
    if (tab.numberedColumns)
      g.label2 = trimmedPart(tab.columnLabel, 6) + " " + std::to_string(index + tab.columnBase);
    else
      g.label2 = trimmedPart(t.upperHeads ? t.upperHeads + (index - 1) * hl : nullptr, hl) + " " +
                 trimmedPart(t.lowerHeads ? t.lowerHeads + (index - 1) * hl * (twoPart ? 2 : 1) : nullptr,
                             hl * (twoPart ? 2 : 1));
  } else {
    if (tab.numberedRows)
      g.label2 = trimmedPart(tab.rowLabel, 6) + " " + std::to_string(index + tab.rowBase);
    else
      g.label2 = trimmedPart(t.rowHeads ? t.rowHeads + (index - 1) * t.rowHeadLength : nullptr, t.rowHeadLength);
  }
  // An empty first part leaves the joining blank in front, which would cost one of the eight
  // characters of the axis label.
  const auto a = g.label2.find_first_not_of(' ');
  g.label2 = a == std::string::npos ? "" : g.label2.substr(a);
  g.axisLabel = g.label2.substr(0, 8);
  for (int p : categoryPositions(n)) {
    std::string text;
    if (column) {
      text = trimmedPart(t.rowHeads ? t.rowHeads + (p - 1) * t.rowHeadLength : nullptr, t.rowHeadLength);
    } else if (!(t.options & TabOption::NoUpperHead)) {
      text = trimmedPart(t.upperHeads ? t.upperHeads + (p - 1) * hl : nullptr, hl);
      if (!twoPart) text += trimmedPart(t.lowerHeads ? t.lowerHeads + (p - 1) * hl : nullptr, hl);
    }
    g.categories.emplace_back(static_cast<float>(p + base), text.substr(0, 8));
  }
  g.xLower = static_cast<float>(base);
  // One free position at each end: five points from base 0 lie on an axis from 0 to 6.
  g.xUpper = static_cast<float>(n + base + 1);
  g.xStep = 1.0f;
  g.scaleX = g.xUpper - g.xLower > 100.0f;
  // Bars and steps of non-negative values stand on 0. Otherwise the lower limit drops by a tenth
  // of the range, so 20 to 70 becomes 15 to 70 and the lowest point stays clear of the axis.
  if (yMin >= 0.0f && (kind == kKindBar || kind == kKindStep))
    yMin = 0.0f;
  else
    yMin -= (yMax - yMin) / 10.0f;
  g.yMin = yMin;
  g.yMax = yMax;
  return GRFBLD(std::move(g));
}

}  // namespace zor::basic
