// The result table's frame lines and prompts, and the boxed printed table.
#include "basicstats/restab.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "basicstats/modrpt.h"
#include "basicstats/sigmark.h"
#include "basicstats/tablay.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/zorblk.h"

namespace zor::basic {

namespace {

char vertical() { return static_cast<char>(PRNCHR()[10]); }
char ruleChar() { return static_cast<char>(PRNCHR()[11]); }

void put(int pos, const char* text, int n) {
  for (int i = 0; i < n; ++i)
    if (pos + i >= 1 && pos + i <= 127) B1().line[pos + i - 1] = text[i];
}
void put(int pos, const std::string& text) { put(pos, text.data(), static_cast<int>(text.size())); }

// The ZOR text at 1-based byte `at` (the 64-character mode texts).
const char* zorText(int at) { return reinterpret_cast<const char*>(&ZOR()) + at - 1; }
static_assert(835 - 1 + 64 <= sizeof(ZorBlock));

const char* rowHead(const TableTexts& t, int r) {
  return t.rowHeads + static_cast<long>(r - 1) * TABLAY().rowHeadLength;
}
const char* cellText(const TableTexts& t, int r, int c) {
  return t.cells + (static_cast<long>(c - 1) * t.ld + (r - 1)) * TABLAY().cellTextLength;
}
bool isSeparatorRow(const TableTexts& t, int r) {
  return TABLAY().rowHeadLength > 0 && rowHead(t, r)[0] == ruleChar();
}

// The prompt line texts of the browse (mode 1) and of the print choice (mode 2).
std::string promptItems(int mode, int flags, int options) {
  std::string s;
  if (mode == 2) {
    s = " PRINT:  s-Screen ";
    if (flags > 1) s += " c-Column ";
    s += flags > 0 ? " a-All  <cr>-All " : " <cr>-Screen ";
  } else {
    if (!(options & TabOption::NoGraph)) s += " g-Graph ";
    if (!(options & TabOption::NoEditHint)) s += " e-Edit ";
    if (options & TabOption::Values8) s += " F8-width ";
    if (options & TabOption::SelectionGrid) {
      s += " <cr> - OK ";
    } else {
      s += " p-Print ";
      if (!(options & (TabOption::Supplied | TabOption::FKeys | TabOption::NoShow))) s += " s-Show ";
    }
  }
  return s + " <esc> ";
}

void writeReverse(int line, int right, const std::string& text) {
  const int n = static_cast<int>(text.size());
  CUP(line, std::max((78 - n) / 2, right - n));
  REVERS();
  WRITST(n, text.data());
}

}  // namespace

// The frame lines blank only the table's own width: the panel the table stands over stays
// whole beside it.
void FRMTOP(int line, int left, int rowHeadColumn, int width) {
  CLEARX(line, left, width);
  const int frame = ATTRIB()[4];
  CUP(line, left);
  VIA1CH(width, 0xCD, frame);
  CUP(line, left);
  VIA1CH(1, 0xC9, frame);
  CUP(line, left + width - 1);
  VIA1CH(1, 0xBB, frame);
  CUP(line, rowHeadColumn);
  VIA1CH(1, 0xCB, frame);
  NORMAL();
}

void FRMBOT(int right, int left, int line, int& scratch, int rowHeadColumn, int cellWidth, int width) {
  CLEARX(line, left, width);
  const int frame = ATTRIB()[4];
  CUP(line, left);
  VIA1CH(width, 0xCD, frame);
  VIA1CH(1, 0xC8, frame);
  CUP(line, left + width - 1);
  VIA1CH(1, 0xBC, frame);
  CUP(line, rowHeadColumn);
  VIA1CH(1, 0xCA, frame);
  scratch = rowHeadColumn;
  if (cellWidth >= 6) {
    for (int k = 1;; ++k) {
      scratch = rowHeadColumn + k * (cellWidth + 1);
      if (scratch >= right) break;
      CUP(line, scratch);
      VIA1CH(1, 0xCF, frame);
    }
  }
  NORMAL();
}

void OUTCHO(int top, int rowsShown, int right, int scrollFlags, int mode, int dest, int left,
            int rowHeadColumn, int cellWidth, int options) {
  NOCHXX().idle = mode == 0 ? 0 : 1;  // a break key while printing stops the output
  const int f = scrollFlags < 0 ? -scrollFlags - 1 : scrollFlags;
  const int t = top <= 0 ? -top : top;
  const int b = rowsShown + t + 8;
  const int w = right - left + 1;
  int scratch = 0;
  REVERS();
  if (mode == 0) {
    FRMBOT(right, left, b, scratch, rowHeadColumn, cellWidth, w);
    const int c = right - left >= 30 ? right - 29 : std::max(1, (right - left) / 2 + left - 15);
    if (scrollFlags >= 0) {
      WAITMS(b, c, dest);
      if (51 - c > 0) VIA1CH(51 - c, ' ', ATTRIB()[1]);
    }
    FRMTOP(t, left, rowHeadColumn, w);
    return;
  }
  if (mode == 1) {
    std::string legend = " \x1B\x18\x19\x1A PgDn PgUp <\x1B" "Ctrl> <Ctrl\x1A> H E ";
    if (ISEGA() > 0) legend = (LINEND(0) > 25 ? " l-Lines: 25   " : " l-Lines:43/50 ") + legend;
    writeReverse(t, right, legend);
  } else {
    FRMTOP(t, left, rowHeadColumn, w);
  }
  FRMBOT(right, left, b, scratch, rowHeadColumn, cellWidth, w);
  writeReverse(b, right, promptItems(mode, f, options));
  NORMAL();
}

void TABHDL(int colOffset, int colCount, const char* heads, bool modeText, bool upper, int step,
            int start) {
  const auto& L = TABLAY();
  CLRBUF();
  B1().line[0] = vertical();
  if (modeText) {
    const char* text = upper ? (L.standardMode ? zorText(707) : zorText(771)) : zorText(835);
    put(3, text, std::min<int>(L.rowHeadLength, 64));
  }
  int s = L.firstCell, h = L.textOffset;
  put(s, std::string(1, vertical()));
  for (int j = 1; j <= colCount; ++j) {
    const int c = colOffset + j;
    s += L.pitch;
    h += L.pitch;
    if (L.pitch > 6) put(s, std::string(1, vertical()));
    if (L.numberedColumns) {
      if (upper)
        put(h, L.columnLabel, 6);
      else
        put(h, formatInt(c + L.columnBase, 6));
    } else if (heads) {
      put(h, heads + static_cast<long>(c - 1) * step + start, L.headLength);
    }
  }
  if (L.pitch <= 6) put(s + 1, std::string(1, vertical()));
  PRTLIN();
}

void TABROW(int row, int colOffset, int colCount, const TableTexts& texts, int options) {
  const auto& L = TABLAY();
  CLRBUF();
  B1().line[0] = vertical();
  const bool separators = (options & TabOption::Separators) != 0;
  if (L.numberedRows) {
    put(3, L.rowLabel, 5);
    put(8, formatInt(row + L.rowBase, 3, ConvFlag::WriteZeros));
  } else if (separators && isSeparatorRow(texts, row)) {
    CHRRUN(2, L.firstCell - 2, ruleChar());
  } else {
    put(3, rowHead(texts, row), L.rowHeadLength);
  }
  put(L.firstCell, std::string(1, vertical()));
  int s = L.firstCell, h = L.textOffset;
  for (int j = 1; j <= colCount; ++j) {
    const int c = colOffset + j;
    s += L.pitch;
    h += L.pitch;
    if (L.pitch > 6) put(s, std::string(1, vertical()));
    const char* text = cellText(texts, row, c);
    const char second = L.cellTextLength > 1 ? text[1] : text[0];
    if (separators && L.cellTextLength > 0 && text[0] == ruleChar() && second == ruleChar()) {
      CHRRUN(s - L.pitch + 1, L.pitch - 1, ruleChar());
      continue;
    }
    if ((options & TabOption::CellFunction) && !SIGPRT(row, c)) continue;
    put(h, text, L.cellTextLength);
  }
  if (L.pitch <= 6) put(s + 1, std::string(1, vertical()));
  PRTLIN();
}

void OUTTAB(int rowOffset, int colOffset, int rowCount, int colCount, int titleWidth, int top,
            int rowsShown, int right, int scrollFlags, const TableTexts& texts, int frameOption,
            int left, int rowHeadColumn, int cellWidth, int options) {
  const auto& L = TABLAY();
  const int R = ((B().linesPerPage - 15) / 10) * 10;
  OUTCHO(top, rowsShown, right, scrollFlags, 0, ZOR().outputDest, left, rowHeadColumn, cellWidth,
         options);
  const bool separators = (options & TabOption::Separators) != 0;
  const bool twoPart = (options & TabOption::TwoPartHeads) != 0;
  const int step = twoPart ? 2 * L.headLength : L.headLength;
  const int box = titleBoxEdge(colCount, titleWidth);
  const char* lower = ZOR().lowerModuleText;
  int p = R;
  bool forced = false;
  for (int i = 1; i <= rowCount; ++i) {
    const int r = rowOffset + i;
    bool e = i == 1 || i == rowCount;
    if (separators && R - p > 0 && R - p < 4 && isSeparatorRow(texts, r)) forced = e = true;
    if (forced || p == R) {
      p = 0;
      e = true;
      if (i > 1) TBLRUL(Closing, colCount, box);
      if (rowCount + B().linesUsed + 13 > B().linesPerPage) NEWPAG();
      SKIPLN(1);
      TBLRUL(TitleTop, 0, box);
      BOXLIN(7, lower, titleWidth, texts.titles, box);
      BOXLIN(8, lower + 8, titleWidth, texts.titles + 62, box);
      BOXLIN(8, lower + 16, titleWidth, texts.titles + 124, box);
      TBLRUL(OpenColumns, -colCount, box);
      const bool modeText = frameOption > 0;
      if (options & TabOption::NoUpperHead)
        TABHDL(colOffset, colCount, nullptr, modeText, true, 0, 0);
      else
        TABHDL(colOffset, colCount, texts.upperHeads, modeText, true, step, 0);
      TABHDL(colOffset, colCount, texts.lowerHeads, modeText, false, step, twoPart ? L.headLength : 0);
      TBLRUL(UnderHeadings, colCount, box);
    }
    if (separators) {
      forced = false;
      if (e && isSeparatorRow(texts, r)) continue;
    }
    TABROW(r, colOffset, colCount, texts, options);
    ++p;
  }
  TBLRUL(Closing, colCount, box);
  if (options & TabOption::CellFunction) SIGLIN();
  CLRBUF();
  SKIPLN(1);
  OUTCHO(top, rowsShown, right, scrollFlags, 2, ZOR().outputDest, left, rowHeadColumn, cellWidth,
         options);
}

}  // namespace zor::basic
