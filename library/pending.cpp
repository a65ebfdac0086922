// Least forms of routines whose own parts are not built yet.
#include "library/pending.h"

#include <algorithm>
#include <vector>

#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "platform/console.h"

namespace zor {

int LOOKBR() { return 0; }
void ERRORR() {}
void ERRORW() {}
int TESMEM(int shortage) {
  if (shortage) platform::console().bell();
  return shortage ? 1 : 0;
}
int OUTERR() { return 1; }
void ENDOUT() {}
std::uint8_t& BRK__P() {
  static std::uint8_t pending = 0;
  return pending;
}

}  // namespace zor

namespace zor {
int readConfiguration() { return 1; }
void installBreakCapture() {}
void releaseBreakCapture() {}
}  // namespace zor

// --- least forms for the key reader and the field editor ----------------------------------
namespace zor {

void ONERR() {}
void CTRLCB() {}

void msgs21(int n) {
  const char* text = n == 6   ? " Internal write error "
                     : n == 8 ? " Not enough memory "
                     : n == 9 ? " This option not available now "
                              : " Message ";
  int last = LINEND(0);
  CLEARX(last, 1, 80);
  CUP(last, 1);
  cwritst(text);
  CUP(last, 64);
  cwritst(" Press any key...");
  SKIPCH();
  CLEARX(last, 1, 80);
}

int DOSDIR() { return 2; }
void MENUH0() {}
void REVMAC() {}

namespace {
struct SavedRectangle {
  int row, column, width, height;
  std::vector<std::uint8_t> cells;
};
std::vector<SavedRectangle>& saveStack() {
  static std::vector<SavedRectangle> stack;
  return stack;
}
}  // namespace

void PUSHSC(int row, int column, int width, int height) {
  auto& con = platform::console();
  SavedRectangle s{row, column, width, height, {}};
  for (int r = row; r < row + height; ++r)
    for (int c = column; c < column + width; ++c) {
      Linear at = con.videoBase + static_cast<Linear>(((r - 1) * 80 + c - 1) * 2);
      s.cells.push_back(platform::arena().byte(at));
      s.cells.push_back(platform::arena().byte(at + 1));
    }
  saveStack().push_back(std::move(s));
  CLSATT(row, column, width, height, IGETAT());
}

void RETRSC() {
  auto& stack = saveStack();
  if (stack.empty()) return;
  auto& con = platform::console();
  const SavedRectangle& s = stack.back();
  std::size_t i = 0;
  for (int r = s.row; r < s.row + s.height; ++r)
    for (int c = s.column; c < s.column + s.width; ++c) {
      Linear at = con.videoBase + static_cast<Linear>(((r - 1) * 80 + c - 1) * 2);
      platform::arena().setByte(at, s.cells[i++]);
      platform::arena().setByte(at + 1, s.cells[i++]);
    }
  stack.pop_back();
}

void CADREB(int row, int column, int width, int height, int style) {
  static const std::uint8_t styles[2][6] = {{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
                                            {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}};
  const std::uint8_t* f = styles[style == 2 ? 1 : 0];
  SETTF2();
  int attr = IGETAT();
  CLSATT(row, column, width, height, attr);
  int bottom = row + height - 1, right = column + width - 1;
  for (int c = column; c <= right; ++c) {
    int top = c == column ? f[0] : c == right ? f[2] : f[1];
    int low = c == column ? f[4] : c == right ? f[5] : f[1];
    CUPCH(row, c, top);
    CUPCH(bottom, c, low);
  }
  for (int r = row + 1; r < bottom; ++r) {
    CUPCH(r, column, f[3]);
    CUPCH(r, right, f[3]);
  }
}

int ARROWS(int key, int& row, int& column, int& rowOffset, int& columnOffset, int visibleRows,
           int visibleColumns, int totalRows, int totalColumns, int /*wrap*/) {
  // One axis: position p (1-based in the window) and offset o over a total t seen v at a time.
  auto back = [](int& p, int& o) {
    if (p + o <= 1) return 1;
    if (p > 1) --p;
    else --o;
    return 0;
  };
  auto forward = [](int& p, int& o, int v, int t) {
    if (p + o >= t) return 1;
    if (p < v) ++p;
    else ++o;
    return 0;
  };
  switch (key) {
    case scan::Home:
      row = column = 1;
      rowOffset = columnOffset = 0;
      return 0;
    case scan::End:
      rowOffset = std::max(0, totalRows - visibleRows);
      columnOffset = std::max(0, totalColumns - visibleColumns);
      row = std::min(visibleRows, totalRows);
      column = std::min(visibleColumns, totalColumns);
      return 0;
    case scan::Up: return back(row, rowOffset);
    case scan::Down: return forward(row, rowOffset, visibleRows, totalRows);
    case scan::Left: return back(column, columnOffset);
    case scan::Right: return forward(column, columnOffset, visibleColumns, totalColumns);
    case scan::PgUp:
      if (row + rowOffset <= 1) return 1;
      if (row > 1) row = 1;
      else rowOffset = std::max(0, rowOffset + 1 - visibleRows);
      return 0;
    case scan::PgDn: {
      int last = std::min(visibleRows, totalRows);
      if (row + rowOffset >= totalRows) return 1;
      if (row < last) row = last;
      else rowOffset = std::min(rowOffset + visibleRows - 1, totalRows - visibleRows);
      return 0;
    }
    default: return 1;
  }
}

}  // namespace zor
