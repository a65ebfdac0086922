// The result-table browser. One call is one browse: layout (unless resumed), formatting of
// the numeric cells once per call, then a key loop whose keys redraw from the kept texts.
// The layout never loops and never divides by zero: a cell width that lowering the title
// cannot shrink drops a column instead, and at least one column is shown and printed.
#include "basicstats/resbrw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "basicstats/grfscr.h"
#include "basicstats/modscr.h"
#include "basicstats/tablay.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {

namespace {

enum Scan : int { kF1 = 59, kF8 = 66, kF10 = 68, kHome = 71, kEnd = 79, kPgDn = 81 };

// One key through the key reader: false when none came, else the character (27 for Esc) or,
// for an extended key, 0 with its scan code.
bool readKey(int& ch, int& scan) {
  int key = 0;
  const int kind = KEYCLS(key);
  ch = kind == 2 ? 27 : kind == 0 ? key : 0;
  scan = kind == 1 ? key : 0;
  return key != 255;
}

struct Layout {
  int lines = 25, rowHeadWidth = 0, cellWidth = 0, rowsShown = 0, colsShown = 0, firstCell = 0,
      pitch = 0, titleWidth = 0, top = 1, left = 1, titleColumn = 1, headOffset = 0,
      textOffset = 0, perBlock = 1, right = 0, flags = 0;
  bool narrow = false;
  int rowHeadColumn() const { return left + firstCell - 1; }
};

struct State {
  int firstRow = 0, curRow = 1, firstCol = 0, curCol = 1;
  int lastRow = 1, lastCol = 1;
  Layout layout;
  bool haveLayout = false;
  int lastDest = 0;
  bool fullView = false;
  bool lowerRight = false;
};

State& state() {
  static State s;
  return s;
}

// The display character of special code 4: the rule character of the output style.
char codeFour() { return static_cast<char>(PRNCHR()[11]); }

// Significant length of a text: to its last character that is neither blank nor NUL.
int significant(const char* text, int n) {
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

class Browser {
 public:
  Browser(ResTable& t, State& s) : t_(t), s_(s), L_(s.layout) {}

  std::int16_t run() {
    MOUSE().cleared = 0;
    CLARKB();
    const bool resume = (t_.options & TabOption::Resume) && s_.haveLayout;
    int pending = 0;
    if (resume) {
      const int word = static_cast<std::uint16_t>(LASTCH());
      if (word > 256) {
        LASTCH() = 0;
        if (move(word / 256)) {
          pending = kF10;
        } else if (t_.options & TabOption::LeaveAtEdge) {
          return keyExit(word / 256);
        }
        drawTable();
      } else {
        drawAll();
      }
    } else {
      ZOR().screenLines = ZOR().screenLines2;
      if (t_.options & (TabOption::FKeys | TabOption::NoShow | TabOption::Supplied)) s_.fullView = false;
      s_.lastDest = dest();
      layout();
      place();
      if (!supplied()) format();
      drawAll();
      if (t_.options & TabOption::PrintAll) {
        if (OUTCHK()) printAll();
        return escape();
      }
    }
    for (;;) {
      int ch = 0, scan = pending;
      pending = 0;
      if (scan == 0 && !readKey(ch, scan)) continue;
      if (MOUSE().lastWasMouse && scan == 0) {
        // Mouse keys: the right button edits (or ends the grid), both leave, the left
        // button draws the graph and its double click acts as F10.
        if (ch == 13) {
          if (grid()) return gridEnd();
          edit();
          continue;
        }
        if (ch == ' ') ch = 'G';
        if (ch == 'D' || ch == 'd') ch = 0, scan = kF10;
        if (ch != 27 && ch != 'G' && scan == 0) continue;
      } else if (MOUSE().lastWasMouse && scan == kPgDn) {
        scan = kF10;
      }
      if (scan != 0) {
        if (((t_.options & TabOption::FKeys) && scan >= kF1 && scan <= kF10) ||
            ((t_.options & TabOption::Values8) && scan == kF8))
          return keyExit(scan);
        if (scan == kF10) {
          toggleView();
          continue;
        }
        if (move(scan)) {
          drawTable();
        } else if (t_.options & TabOption::LeaveAtEdge) {
          return keyExit(scan);
        }
        continue;
      }
      if (dest() != s_.lastDest) {
        s_.lastDest = dest();
        outcho(0, true);
        outcho(1);
      }
      const int up = UPCASE(ch);
      if (ch == ' ' && grid()) {
        toggleCell();
      } else if (up == 'G' && !(t_.options & TabOption::NoGraph)) {
        graphKey();
      } else if (up == 'E') {
        edit();
      } else if ((up == 'C' || up == 'A') && !supplied() && !integerColumn(absCol())) {
        if (up == 'C')
          refine(absRow(), absCol());
        else
          for (int r = 1; r <= t_.rows; ++r) refine(r, absCol());
        drawTable();
      } else if (up == 'S' && !(t_.options & TabOption::NoShow)) {
        toggleView();
      } else if (up == 'R' && s_.fullView) {
        printCell();
      } else if (up == 'P') {
        printChoice();
      } else if (up == 'L' && ISEGA() > 0) {
        switchLines();
      } else if (ch == 27) {
        return escape();
      } else if (ch == 13 && grid()) {
        return gridEnd();
      }
    }
  }

 private:
  ResTable& t_;
  State& s_;
  Layout& L_;

  int dest() const { return t_.dest ? *t_.dest : ZOR().outputDest; }
  bool supplied() const { return (t_.options & TabOption::Supplied) != 0; }
  bool grid() const { return (t_.options & TabOption::SelectionGrid) != 0; }
  bool values8() const { return (t_.options & TabOption::Values8) != 0; }
  int precision() const { return values8() ? 14 : 7; }
  int absRow() const { return s_.firstRow + s_.curRow; }
  int absCol() const { return s_.firstCol + s_.curCol; }
  int formatByte(int c) const {
    return (t_.options & TabOption::ColumnFormats) && t_.formats ? t_.formats[c - 1] : 0;
  }
  bool integerColumn(int c) const { return formatByte(c) < 0; }

  double value(int r, int c) const {
    const long k = static_cast<long>(c - 1) * t_.ld + (r - 1);
    if (values8()) return static_cast<const double*>(t_.values)[k];
    return dblen(static_cast<const float*>(t_.values)[k]);
  }
  bool missing(int r, int c) const {
    const long k = static_cast<long>(c - 1) * t_.ld + (r - 1);
    if (values8()) return VALID8(static_cast<const double*>(t_.values)[k]) == 0;
    return VALID4(static_cast<const float*>(t_.values)[k]) == 0;
  }
  char* cellText(int r, int c) const {
    return t_.cells + (static_cast<long>(c - 1) * t_.ld + (r - 1)) * t_.cellTextLength;
  }
  const char* rowHead(int r) const { return t_.rowHeads + static_cast<long>(r - 1) * t_.rowHeadLength; }
  int headStep() const { return (t_.options & TabOption::TwoPartHeads) ? 2 * t_.headLength : t_.headLength; }
  const char* upperPart(int c) const { return t_.upperHeads + static_cast<long>(c - 1) * headStep(); }
  const char* lowerPart(int c) const {
    return t_.lowerHeads + static_cast<long>(c - 1) * headStep() +
           ((t_.options & TabOption::TwoPartHeads) ? t_.headLength : 0);
  }
  void header(bool shown) const {
    if ((t_.options & TabOption::FKeys) && t_.header) t_.header(shown);
  }
  TableTexts texts() const {
    return {t_.titles, t_.upperHeads, t_.lowerHeads, t_.rowHeads, t_.cells, t_.ld};
  }

  void layout() {
    Layout& L = L_;
    L.lines = LINEND(0);
    auto& tab = TABLAY();
    tab.rowHeadLength = static_cast<std::int16_t>(t_.rowHeadLength);
    tab.cellTextLength = static_cast<std::int16_t>(t_.cellTextLength);
    tab.headLength = static_cast<std::int16_t>(t_.headLength);
    // Widths that would put the table past the 80 columns are narrowed: one cell and the
    // row headings always fit.
    const int baseCell = std::min(std::max({t_.cellWidth, t_.cellTextLength + 1, t_.headLength + 1}), 60);
    L.rowHeadWidth = std::min(std::max(t_.rowHeadWidth, t_.rowHeadLength + 2), 76 - baseCell);
    L.rowsShown = std::min({t_.rowsToShow + L.lines - 25, t_.rows, L.lines - 10});
    L.firstCell = L.rowHeadWidth + 2;
    L.pitch = baseCell + 1;
    L.colsShown = std::max(1, std::min({t_.columnsToShow, t_.columns, (80 - L.firstCell) / L.pitch}));
    L.titleWidth = std::min(t_.titleWidth, 77 - L.firstCell);
    for (;;) {
      L.cellWidth = std::max(baseCell, (L.titleWidth + 2) / L.colsShown);
      if ((L.cellWidth + 1) * L.colsShown + L.rowHeadWidth <= 77) break;
      if ((L.titleWidth + 2) / L.colsShown > baseCell && L.titleWidth > 0)
        --L.titleWidth;
      else if (L.colsShown > 1)
        --L.colsShown;  // the title cannot narrow the cells any more
      else
        break;
    }
    L.narrow = L.cellWidth <= 6;
    L.pitch = L.cellWidth + 1;
    L.rowsShown = std::max(1, std::min(L.rowsShown, L.lines - 9));
    L.top = std::max(1, 8 - L.rowsShown / 2);
    L.left = std::max(1, (77 - (L.pitch * L.colsShown + L.rowHeadWidth)) / 2);
    L.titleColumn = (L.pitch * L.colsShown - L.titleWidth - 3) / 2 + L.rowHeadWidth + 4;
    L.headOffset = std::max(0, (L.cellWidth - t_.headLength + 1) / 2) + L.firstCell - L.pitch + 1;
    L.textOffset = std::max(0, (L.cellWidth - t_.cellTextLength + 1) / 2) + L.firstCell - L.pitch + 1;
    const int room = B().lineWidth - L.firstCell - (L.narrow ? 1 : 0);
    L.perBlock = std::max(1, std::min(room / L.pitch, t_.columns));
    const int printWidth = std::min(L.titleWidth + 3, L.pitch * L.perBlock) + L.firstCell +
                           (L.narrow ? 1 : 0) - (L.pitch == 7 ? 1 : 0);
    const int screenWidth = L.pitch * L.colsShown + L.rowHeadWidth + 2 + (L.narrow ? 1 : 0);
    L.right = screenWidth + L.left - 1 - (L.pitch == 7 ? 1 : 0);
    if (t_.titleWidth > L.titleWidth && L.firstCell - 12 > t_.titleWidth) {
      L.titleColumn = (L.firstCell - t_.titleWidth) / 3 + 8;
      L.titleWidth = t_.titleWidth;
    }
    tab.pitch = static_cast<std::int16_t>(L.pitch);
    tab.firstCell = static_cast<std::int16_t>(L.firstCell);
    tab.titleColumn = static_cast<std::int16_t>(L.titleColumn);
    tab.headOffset = static_cast<std::int16_t>(L.headOffset);
    tab.textOffset = static_cast<std::int16_t>(L.textOffset);
    tab.tableWidth = static_cast<std::int16_t>(printWidth);
    s_.haveLayout = true;
    // Line 1 is left as it is: it holds the top line of the panel the table opens over.
    SETSCR(L.lines > 25 ? 1 : 0);
  }

  // Cursor placement on one axis: the requested position, or 0 for the last one.
  static void placeAxis(int wanted, int inUse, int shown, int& last, int& first, int& cur) {
    wanted = std::min(std::abs(wanted), inUse);
    int at;
    if (wanted == 0) {
      at = std::clamp(last, 1, inUse);
      first = std::max(first, at - shown);
    } else if (last == 1) {
      at = wanted;
      first = std::min(wanted - 1, inUse - shown);
    } else {
      at = wanted;
      first = std::max(0, wanted - shown);
    }
    first = std::clamp(first, std::max(0, at - shown), at - 1);
    first = std::max(0, std::min(first, inUse - shown));
    cur = at - first;
    last = at;
  }
  void place() {
    placeAxis(t_.row, t_.rows, L_.rowsShown, s_.lastRow, s_.firstRow, s_.curRow);
    placeAxis(t_.column, t_.columns, L_.colsShown, s_.lastCol, s_.firstCol, s_.curCol);
    flags();
  }
  void flags() {
    L_.flags = (t_.rows > L_.rowsShown ? 1 : 0) + (t_.columns > L_.colsShown ? 2 : 0);
  }

  bool move(int scan) {
    const bool wrap = !(t_.options & TabOption::LeaveAtEdge);
    // Home and End at the corner they go to move nothing: a table that is left at its edges
    // hands them back (a large matrix goes to its first or last block).
    if (!wrap && ((scan == kHome && absRow() == 1 && absCol() == 1) ||
                  (scan == kEnd && absRow() == t_.rows && absCol() == t_.columns)))
      return false;
    const int taken = ARROWS(scan, s_.curRow, s_.curCol, s_.firstRow, s_.firstCol, L_.rowsShown,
                             L_.colsShown, t_.rows, t_.columns, wrap ? 1 : 0);
    s_.lastRow = absRow();
    s_.lastCol = absCol();
    return taken == 0;
  }

  // Number of decimals with which m (0 < m) fits a field of w, 0 when it does not.
  static int decimalsFitting(double m, int w) {
    const int digits = m < 1.0 ? 0 : static_cast<int>(std::floor(std::log10(m))) + 1;
    return std::max(0, w - digits - 1);
  }
  void format() {
    const int W = t_.cellTextLength;
    PROGRS(t_.columns);
    for (int c = t_.columns; c >= 1; --c) {
      TERMOM(t_.columns - c + 1);
      const int k = formatByte(c);
      if (k <= -100) continue;
      double m = 0.0;
      for (int r = 1; r <= t_.rows; ++r) {
        if (missing(r, c)) continue;
        const double x = value(r, c);
        m = x >= 0 ? std::max(m, x) : std::max({m, 1.0, -10.0 * x});
      }
      int D = m > 0 ? std::min(W - 2, decimalsFitting(m, W)) : std::min(2, W - 1);
      int field = W, flags = 0;
      if (k < 0) {
        flags = ConvFlag::IntFormat;
        D = 0;
        field = std::min(-k, W);
      } else if (k > 0) {
        D = std::min(D, static_cast<int>(k));
      }
      D = std::max(D, 0);
      for (int r = 1; r <= t_.rows; ++r) {
        std::string text = formatReal(value(r, c), field, D, flags, precision());
        const char fill = !text.empty() && text.back() == nanMatch(1) ? nanMatch(1) : ' ';
        text.resize(static_cast<std::size_t>(W), fill);
        std::memcpy(cellText(r, c), text.data(), static_cast<std::size_t>(W));
      }
    }
    DSTOP();
  }

  void outcho(int mode, bool quiet = false) const {
    OUTCHO(L_.top, L_.rowsShown, L_.right, quiet ? -L_.flags - 1 : L_.flags, mode, dest(), L_.left,
           L_.rowHeadColumn(), L_.cellWidth, t_.options);
  }

  void drawAll() {
    MODFRM(L_.top, L_.left, L_.rowHeadWidth, L_.cellWidth, L_.colsShown, L_.rowsShown, L_.flags,
           t_.frameOption, t_.options, L_.right);
    NORMAL();
    for (int i = 0; i < 3; ++i)
      CUPST(L_.top + 1 + i, L_.titleColumn + L_.left - 1, L_.titleWidth, t_.titles + 62 * i);
    lastLine(true);
    header(true);
    drawBody();
  }

  static void hotWord(const char* text) { WRIMOP(1, static_cast<int>(std::strlen(text)), text); }

  // The header routine's hints stand on the last line once it has drawn them.
  bool headerLine() const { return (t_.options & TabOption::FKeys) && t_.header; }

  // The last line: the full view's hint, else cleared (left to the header routine on a
  // redraw, when there is one).
  void lastLine(bool all) const {
    NORMAL();
    if (s_.fullView && !supplied()) {
      CUP(L_.lines, 30);
      WRITST(9, "(expand: ");
      for (const char* w : {"c-Cell ", "a-All;  ", "r-pRint cell  ", "s-close Show)"}) hotWord(w);
    } else if (all || !headerLine()) {
      CLRLST();
    }
  }

  void drawTable() {
    lastLine(false);
    drawBody();
  }

  void drawBody() {
    const Layout& L = L_;
    const int reverse = ATTRIB()[6], normal = ATTRIB()[1];
    for (int k = 1; k <= L.colsShown; ++k) {
      const int c = s_.firstCol + k;
      const int attr = k == s_.curCol ? reverse : normal;
      const int at = L.left + L.headOffset - 1 + k * L.pitch;
      SETATT(attr);
      const auto& tab = TABLAY();
      if (tab.numberedColumns) {
        CUPST(L.top + 5, at, 6, tab.columnLabel);
        const std::string number = formatInt(c + tab.columnBase, 6);
        CUPST(L.top + 6, at, 6, number.data());
        continue;
      }
      if (!(t_.options & TabOption::NoUpperHead)) CUPST(L.top + 5, at, t_.headLength, upperPart(c));
      CUPST(L.top + 6, at, t_.headLength, lowerPart(c));
    }
    const char code4 = codeFour();
    const bool separators = (t_.options & TabOption::Separators) != 0;
    for (int i = 1; i <= L.rowsShown; ++i) {
      const int r = s_.firstRow + i, line = L.top + 6 + i;
      const bool cursorRow = i == s_.curRow;
      if (separators) {
        CUP(line, L.left + 1);
        if (rowHead(r)[0] == code4)
          VIA1CH(1, 0xC4, cursorRow ? reverse : ATTRIB()[4]);
        else
          VIA1CH(1, ' ', normal);
      }
      SETATT(cursorRow ? reverse : normal);
      if (TABLAY().numberedRows) {
        const auto& tab = TABLAY();
        const int width = s_.firstRow + L.rowsShown + tab.rowBase > 999 ? 4 : 3;
        const std::string number = formatInt(r + tab.rowBase, width);
        CUPST(line, L.left + 2, 5, tab.rowLabel);
        WRITST(width, number.data());
      } else {
        CUPST(line, L.left + 2, std::min(t_.rowHeadLength, L.rowHeadWidth - 2), rowHead(r));
      }
      for (int k = 1; k <= L.colsShown; ++k) drawCell(r, s_.firstCol + k, line, k, cursorRow && k == s_.curCol);
    }
    NORMAL();
  }

  void drawCell(int r, int c, int line, int k, bool isCursor) {
    const Layout& L = L_;
    const int reverse = ATTRIB()[6], normal = ATTRIB()[1];
    const int textColumn = L.left + L.textOffset - 1 + k * L.pitch;
    const int n = t_.cellTextLength;
    const char* text = cellText(r, c);
    if (isCursor) s_.lowerRight = line >= L.lines - 8 && n + textColumn >= 45;
    if (t_.options & TabOption::Separators) {
      CUP(line, L.left + L.firstCell + (k - 1) * L.pitch);
      const char code4 = codeFour();
      if (n > 0 && text[0] == code4 && (n > 1 ? text[1] : text[0]) == code4) {
        VIA1CH(L.cellWidth, 0xC4, isCursor ? reverse : ATTRIB()[4]);
        return;
      }
      VIA1CH(L.cellWidth, ' ', normal);
    }
    CUP(line, textColumn);
    if (grid()) {
      int mark = ' ';
      if (isCursor) mark = static_cast<std::uint8_t>(t_.cell(r, c, false, 0)) == normal ? 0xDC : 0x13;
      VIA1CH(n, mark, static_cast<std::uint8_t>(t_.cell(r, c, isCursor, 0)));
    } else {
      int attr = isCursor ? reverse : normal;
      if ((t_.options & TabOption::CellFunction) && t_.cell)
        attr = static_cast<std::uint8_t>(t_.cell(r, c, isCursor, 0));
      SETATT(attr);
      WRITST(n, text);
    }
    if (isCursor && s_.fullView && !supplied()) {
      NORMAL();
      const std::string label = "Cell: " + std::string(23, ' ');
      CUPST(L.lines, 1, static_cast<int>(label.size()), label.data());
      SETTT2();
      WRITST(22, fullValue(r, c).c_str());
    }
  }

  // The value with up to 21 decimals, left-justified, whole numbers without a point.
  std::string fullValue(int r, int c) const {
    const bool whole = integerColumn(c);
    return formatReal(value(r, c), whole ? 11 : 22, whole ? 0 : 21,
                      ConvFlag::LeftJust | ConvFlag::IntFormat, precision())
        .append(whole ? 11 : 0, ' ');
  }

  void toggleView() {
    if (s_.fullView) CLRLST();
    s_.fullView = !s_.fullView;
    if (!s_.fullView && L_.rowsShown >= L_.lines - 9) {
      drawAll();
      return;
    }
    if (!s_.fullView && headerLine()) header(true);  // the last line back to its hints
    drawTable();
  }

  void toggleCell() {
    const int r = absRow(), c = absCol();
    const bool off = static_cast<std::uint8_t>(t_.cell(r, c, true, 1)) == ATTRIB()[1];
    const int line = L_.top + 6 + s_.curRow;
    CUP(line, L_.left + L_.textOffset - 1 + s_.curCol * L_.pitch);
    VIA1CH(t_.cellTextLength, off ? 0xDC : 0x13, INVERS(ATTRIB()[2]) | 0x80);
  }

  void refine(int r, int c) {
    const int n = t_.cellTextLength;
    std::string text = formatReal(value(r, c), n, n - 1, 0, precision());
    std::memcpy(cellText(r, c), text.data(), static_cast<std::size_t>(n));
  }

  void edit() {
    REMLST();
    CUP(L_.lines, 1);
    VIA1CH(80, ' ', ATTRIB()[2]);
    REVERS();
    CUPST(L_.lines, 21, 41, " Enter text into current cell (or <esc>) ");
    NORMAL();
    const int n = t_.cellTextLength;
    char* text = cellText(absRow(), absCol());
    CLRBUF();
    std::memcpy(B1().line, text, static_cast<std::size_t>(n));
    int mode = 0, c = 1, e = 1;
    EDITLM(mode, t_.key, L_.top + 6 + s_.curRow, L_.left + L_.textOffset - 1 + s_.curCol * L_.pitch,
           B1().line, n + 1, n + 1, c, e);
    if (t_.key == 13) std::memcpy(text, B1().line, static_cast<std::size_t>(n));
    RETLST();
    NORMAL();
    drawTable();
  }

  void printCell() {
    if (!OUTCHK()) return;
    const auto& tab = TABLAY();
    const int r = absRow(), c = absCol();
    std::string line;
    if (tab.numberedRows)
      line.append(tab.rowLabel, 6).append(formatInt(r + tab.rowBase, 6));
    else
      line.append(rowHead(r), static_cast<std::size_t>(significant(rowHead(r), t_.rowHeadLength)));
    line += " / ";
    if (tab.numberedColumns) {
      line.append(tab.columnLabel, 6).append(formatInt(c + tab.columnBase, 6));
    } else {
      const int upper = (t_.options & TabOption::NoUpperHead) ? 0 : significant(upperPart(c), t_.headLength);
      if (upper > 1) line.append(upperPart(c), static_cast<std::size_t>(upper));
      const char* lower = lowerPart(c);
      if (significant(lower, std::min(8, t_.headLength)) > 0) line += ' ';
      line.append(lower, static_cast<std::size_t>(significant(lower, t_.headLength)));
    }
    line += " : ";
    line += fullValue(r, c);
    CLRBUF();
    std::memcpy(B1().line, line.data(), std::min<std::size_t>(line.size(), 127));
    PAGCHK();
  }

  void outtab(int rowOffset, int colOffset, int rowCount, int colCount) const {
    OUTTAB(rowOffset, colOffset, rowCount, colCount, L_.titleWidth, L_.top, L_.rowsShown, L_.right,
           L_.flags, texts(), t_.frameOption, L_.left, L_.rowHeadColumn(), L_.cellWidth, t_.options);
  }
  void printAll() const {
    for (int offset = 0; offset < t_.columns; offset += L_.perBlock)
      outtab(0, offset, t_.rows, std::min(L_.perBlock, t_.columns - offset));
  }

  void printChoice() {
    if (!OUTCHK()) {
      drawTable();
      return;
    }
    outcho(2);
    header(false);
    for (bool done = false; !done;) {
      int key = 0;
      const int kind = KEYCLS(key);
      if (kind == 1 || key == 255) continue;
      if (kind == 2) break;
      if (key == 13) key = 'A';
      switch (UPCASE(key)) {
        case 'S': outtab(s_.firstRow, s_.firstCol, L_.rowsShown, L_.colsShown), done = true; break;
        case 'C': outtab(0, s_.firstCol, t_.rows, L_.colsShown), done = true; break;
        case 'A': printAll(), done = true; break;
        default: break;
      }
    }
    outcho(1);
    header(true);
    drawTable();
  }

  void switchLines() {
    SETSCR(L_.lines == 25 ? 1 : 0);
    L_.lines = LINEND(0);
    L_.rowsShown = std::max(1, std::min({t_.rowsToShow + L_.lines - 25, t_.rows, L_.lines - 10}));
    const int at = absRow();
    s_.firstRow = std::max(0, at - L_.rowsShown);
    s_.curRow = at - s_.firstRow;
    flags();
    drawAll();
  }

  void graphKey() {
    outcho(0, true);
    header(false);
    if (t_.graphMode == 32000 && t_.graph) {
      int a = absRow(), b = absCol(), selector = t_.graphMode, kind = 0;
      t_.graph(t_.values, t_.ld, t_.ld2, a, b, selector, kind);
      drawAll();
      return;
    }
    int selector = t_.graphMode, kind = 0;
    if (GRFSCR(selector, kind, LINEND(4), 53) != 0) {
      outcho(1);
      header(true);
      return;
    }
    selector = selector > 0 ? absCol() : -absRow();
    if (t_.graphMode * selector > 0 && std::abs(t_.graphMode) != 31999 && t_.graph) {
      int rows = t_.rows, columns = t_.columns;
      t_.graph(t_.values, t_.ld, t_.ld2, rows, columns, selector, kind);
    } else {
      GENGRF(selector, kind, t_);
    }
    drawAll();
  }

  void screenTo25() {
    ZOR().screenLines = 25;
    SETSCR(0);
  }

  std::int16_t gridEnd() {
    t_.key = 0;
    screenTo25();
    return 0;
  }

  std::int16_t escape() {
    auto& tab = TABLAY();
    tab.numberedRows = tab.numberedColumns = 0;
    t_.row = 1;
    t_.column = 1;
    t_.key = 0;
    outcho(0, true);
    screenTo25();
    return 1;
  }

  std::int16_t keyExit(int scan) {
    outcho(0, true);
    t_.key = scan;
    t_.row = absRow();
    t_.column = s_.lowerRight ? -absCol() : absCol();
    LASTCH() = 0;
    return 0;
  }
};

}  // namespace

void resetBrowser() { state() = State{}; }

std::int16_t RESBRW(ResTable& t) {
  if (t.rows < 1 || t.columns < 1 || t.rowsToShow < 1 || t.columnsToShow < 1) {
    t.key = 0;
    return 1;
  }
  return Browser(t, state()).run();
}

}  // namespace zor::basic
