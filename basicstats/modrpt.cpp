// Report-line routines of the result tables. The rules are drawn from the vertical lines above
// and below each position, so that the corners, tees and crossings of the current rule set
// (PRNCHR) fall where the title box and the columns meet.
#include "basicstats/modrpt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <set>

#include "basicstats/modblk.h"
#include "library/selrec.h"
#include "basicstats/tablay.h"
#include "library/expcmp.h"
#include "library/zorblk.h"
#include "library/coutprn.h"
#include "library/conv.h"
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

void RULEMP() {
  RULELN(lineLimit());
  PAGCHK();
  SKIPLN(1);
}

void STRDRP(int& pos, int n, const char* text) {
  int first = 0, last = n;
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (first < n && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  for (int i = first; i < last; ++i, ++pos)
    if (pos >= 1 && pos <= 127) B1().line[pos - 1] = text[i];
}

namespace {
// Puts the text into the report line from pos (1-based), within the line.
void put(int pos, const char* text, int n) {
  for (int i = 0; i < n && pos - 1 + i < 127; ++i)
    if (pos + i >= 1) B1().line[pos - 1 + i] = text[i];
}
void put(int pos, const std::string& text) { put(pos, text.data(), static_cast<int>(text.size())); }
}  // namespace

void CASLIN(int pos, std::int32_t cases, int nvars) {
  char text[64];
  std::snprintf(text, sizeof text, "[ %d cases with %3d variables ]", cases, nvars);
  put(pos, text);
  PAGCHK();
}

void RPTFIL() {
  NEWPAG();
  SKIPLN(1);
  CLRBUF();
  put(1, "data file: ");
  const int n = LastChar(ZOR().dataFileName, 40);
  put(12, ZOR().dataFileName, n);
  int pos = 12 + n + 1;
  if (pos + 39 > lineLimit() + 1) {
    PAGCHK();
    pos = 12;
  }
  CASLIN(pos, BAS().cases, BAS().variables);
  put(1, ZOR().defaultJobHeader, 79);
  PAGCHK();
  SKIPLN(1);
}

void RPTSEL() {
  if (BAS().selectionSwitch) {
    const SELREC& rec = includ().rec;
    put(1, "CASE SELECTION CONDITION:");
    if (!CNDCHG()) put(27, ZOR().selectionFileName, 40);
    PAGCHK();
    put(1, rec.include ? " Include if:" : " Exclude if:");
    PAGCHK();
    put(3, rec.text, 76);
    PAGCHK();
    put(3, rec.text + 76, 76);
    PAGCHK();
  }
  if (WGHT().on[0]) {
    put(1, "Cases weighted by");
    put(19, WGHT().name, 8);
    PAGCHK();
  }
  put(1, std::string("SD = SQRT (SUM (d**2)/") + (BAS().sdDivisor ? "(n-1))" : "n)"));
  PAGCHK();
}

void RPTHDR() {
  const auto& z = ZOR();
  if (z.outputDest < kOutDisk || z.reportStyle == 1) return;
  const int row = BAS().bottomRow;
  WAITMS(row, 5, z.outputDest);
  RPTFIL();
  put(1, "VARIABLE  LIST and missing data values:");
  PAGCHK();
  SKIPLN(1);
  const auto& j = JOBOPT();
  const auto& w = WRKBLK();
  std::vector<std::int16_t> list(w.list1, w.list1 + std::clamp<int>(j.length1, 0, 2000));
  if (j.listKind == kListTwo || j.listKind == kListPairs)
    list.insert(list.end(), w.list2, w.list2 + std::clamp<int>(j.length2, 0, 2000));
  std::erase_if(list, [](std::int16_t v) { return v < 1 || v > BAS().variables; });
  // Missing-data codes as 9-character texts, indexed by variable number from 1.
  const int width = ZOR88().width == 8 ? 8 : 4;
  std::vector<char> missing(static_cast<std::size_t>(BAS().variables) * 9, ' ');
  for (int v = 1; v <= BAS().variables; ++v) {
    std::int16_t position = 1;
    WRITF8(DATSEC().missing + (v - 1) * width, 8,
           static_cast<std::int16_t>(std::min<int>(DATSEC().formats[2 * (v - 1) + 1], 6)), position, 0, width == 8);
    std::copy_n(convScreenBuffer().data(), 8, missing.begin() + (v - 1) * 9 + 1);
  }
  VARHDR(static_cast<int>(list.size()), list.data(), DATSEC().names, missing.data(), VarFlags{});
  RPTSEL();
  CLEARX(row, 2, 78);
}

}  // namespace zor::basic
