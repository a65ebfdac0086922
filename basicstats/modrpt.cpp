// Report-line routines of the result tables. The rules are drawn from the vertical lines above
// and below each position, so that the corners, tees and crossings of the current rule set
// (PRNCHR) fall where the title box and the columns meet.
#include "basicstats/modrpt.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "basicstats/tablay.h"
#include "library/coutprn.h"
#include "library/prtlin.h"
#include "library/scrutil.h"

namespace zor::basic {

namespace {

char rule(int i) { return static_cast<char>(PRNCHR()[i]); }

int lineLimit() { return std::clamp<int>(B().lineWidth, 1, 127); }

// Positions of the vertical lines of `cols` printed columns.
std::set<int> columnLines(int cols) {
  const auto& t = TABLAY();
  std::set<int> v{1, t.firstCell};
  if (t.pitch > 6)
    for (int k = 1; k < cols; ++k) v.insert(t.firstCell + k * t.pitch);
  v.insert(columnsEdge(cols));
  return v;
}

// Fills the report line with a rule from 1 to the last line of `above` and `below`.
void drawRule(const std::set<int>& above, const std::set<int>& below) {
  int end = 1;
  if (!above.empty()) end = std::max(end, *above.rbegin());
  if (!below.empty()) end = std::max(end, *below.rbegin());
  end = std::min(end, lineLimit());
  CLRBUF();
  for (int p = 1; p <= end; ++p) {
    const bool up = above.count(p) != 0, down = below.count(p) != 0;
    const bool left = p > 1, right = p < end;
    int c = 11;
    if (up && down)
      c = !left ? 2 : !right ? 5 : 9;
    else if (down)
      c = !left ? 1 : !right ? 4 : 7;
    else if (up)
      c = !left ? 3 : !right ? 6 : 8;
    B1().line[p - 1] = rule(c);
  }
  PRTLIN();
}

}  // namespace

int columnsEdge(int cols) {
  const auto& t = TABLAY();
  return t.firstCell + std::max(cols, 0) * t.pitch + (t.pitch <= 6 ? 1 : 0);
}

int titleBoxEdge(int cols, int titleWidth) {
  return std::min(std::max(columnsEdge(cols), titleWidth + 12), lineLimit());
}

void TBLRUL(int kind, int cols, int box) {
  const std::set<int> boxLines{1, box};
  switch (kind) {
    case TitleTop: drawRule({}, boxLines); break;
    case OpenColumns: drawRule(cols < 0 ? boxLines : columnLines(cols), columnLines(std::abs(cols))); break;
    case UnderHeadings: drawRule(columnLines(cols), columnLines(cols)); break;
    default: drawRule(columnLines(cols), {}); break;
  }
}

void BOXLIN(int n, const char* text, int m, const char* text2, int edge) {
  CLRBUF();
  const int limit = lineLimit();
  edge = std::clamp(edge, 2, limit);
  auto put = [&](int from, int count, const char* s) {
    for (int i = 0; i < count && from + i < edge; ++i) B1().line[from + i - 1] = s[i];
  };
  put(3, n, text);
  put(3 + n, m, text2);
  B1().line[0] = rule(10);
  B1().line[edge - 1] = rule(10);
  PRTLIN();
}

void CHRRUN(int pos, int n, char c) {
  for (int i = 0; i < n; ++i)
    if (pos + i >= 1 && pos + i <= 127) B1().line[pos + i - 1] = c;
}

void WAITMS(int row, int col, int dest) {
  CUP(row, col);
  REVERS();
  WRITST(7, " WAIT: ");
  WRITST(23, dest == 3 ? "printing ...           " : "data transmitting ...  ");
  NORMAL();
}

}  // namespace zor::basic
