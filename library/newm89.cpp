// Letter menus over a descriptor and an option grid, and the grid cursor mover.
#include "library/newm89.h"

#include <algorithm>

#include "library/scrutil.h"
#include "library/zorblk.h"

namespace zor {

namespace {
enum Scan : int {
  kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
  kCtrlLeft = 115, kCtrlRight = 116, kF1 = 59, kF10 = 68,
};

// A view of the descriptor's parts.
struct Menu {
  const std::uint8_t* d;
  int firstRow() const { return d[0]; }
  int spacing() const { return d[1]; }
  int options() const { return d[2]; }
  int columns() const { return d[3]; }
  int screenColumn(int c) const { return d[4 + c]; }
  int count(int c) const { return d[4 + columns() + c]; }
  int length(int k) const { return d[4 + 2 * columns() + k - 1]; }
  const std::uint8_t* text(int k) const {
    const std::uint8_t* t = d + 4 + 2 * columns() + options();
    for (int i = 1; i < k; ++i) t += length(i);
    return t;
  }
  // Screen place of option k (its menu column's screen column); false when in no column.
  bool place(int k, int& row, int& column) const {
    int first = 1;
    for (int c = 0; c < columns(); ++c) {
      if (k < first + count(c)) {
        row = (k - first + 1) * spacing() + firstRow() - spacing();
        column = screenColumn(c);
        return true;
      }
      first += count(c);
    }
    return false;
  }
};

bool isFunctionOption(const Menu& menu, int k) { return menu.length(k) >= 2 && menu.text(k)[0] == 'F'; }

// One axis of a grid cursor: position in the window, offset of the window, sizes.
struct Axis {
  int& pos;
  int& off;
  int visible, total;
  bool atStart() const { return off + pos <= 1; }
  bool atEnd() const { return off + pos >= total; }
  void toFirst() { pos = 1, off = 0; }
  void toLast() { off = std::max(0, total - visible), pos = std::min(visible, total); }
  void back() { pos > 1 ? --pos : --off; }
  void forward() { pos < visible ? ++pos : ++off; }
};

int stepBack(Axis& a, Axis& across, bool wrap, bool scroll) {
  if (a.atStart()) {
    if (!wrap) return 1;
    a.toLast();
    if (across.atStart())
      across.toLast();
    else
      across.back();
    return 0;
  }
  if (scroll && a.off > 0)
    --a.off;
  else
    a.back();
  return 0;
}

int stepForward(Axis& a, Axis& across, bool wrap, bool scroll) {
  if (a.atEnd()) {
    if (!wrap) return 1;
    a.toFirst();
    if (across.atEnd())
      across.toFirst();
    else
      across.forward();
    return 0;
  }
  if (scroll && a.off + a.visible < a.total)
    ++a.off;
  else
    a.forward();
  return 0;
}

int pageBack(Axis& a, Axis& across, bool wrap, bool scroll) {
  if (scroll && a.off > 0) {
    a.off = std::max(0, a.off - a.visible);
    return 0;
  }
  if (a.pos == 1) {
    if (a.off == 0) return stepBack(a, across, wrap, scroll);
    a.off = std::max(0, a.off + 1 - a.visible);
  }
  a.pos = 1;
  return 0;
}

int pageForward(Axis& a, Axis& across, bool wrap, bool scroll) {
  if (scroll && a.off + a.visible < a.total) {
    a.off = std::min(a.total - a.visible, a.off + a.visible);
    return 0;
  }
  int last = std::min(a.visible, a.total - a.off);
  if (a.pos < last) {
    a.pos = last;
    return 0;
  }
  if (a.atEnd()) return stepForward(a, across, wrap, scroll);
  a.off = std::min(a.off + a.visible - 1, a.total - a.visible);
  return 0;
}

// The movement that goes on from an empty cell.
int nextMovement(int key, int column, int columns) {
  switch (key) {
    case kLeft: return column == 1 ? kUp : kLeft;
    case kRight: return column == columns ? kDown : kRight;
    case kPgUp: case kEnd: return kUp;
    case kPgDn: case kHome: return kDown;
    case kCtrlLeft: return kLeft;
    case kCtrlRight: return kRight;
    default: return key;
  }
}

// Exit for a key that is not the menu's (arrows on), by mode.
int foreignExit(int mode, int key) {
  if (key == kHome || key == kPgUp) key = kUp;
  if (key == kEnd || key == kPgDn) key = kDown;
  switch (mode) {
    case 0: return kMenuNotMine;
    case 1: return key == kDown ? kMenuForward : key == kUp ? kMenuBackward : kMenuNotMine;
    case 2: return key == kDown ? kMenuForward : key == kUp ? kMenuBackward : kMenuStay;
    case 3:
      if (key == kDown || key == kRight) return kMenuForward;
      if (key == kUp || key == kLeft) return kMenuBackward;
      return kMenuStay;
    default: return kMenuStay;
  }
}
}  // namespace

int menuHotKey(const std::uint8_t* descriptor, int k) {
  Menu menu{descriptor};
  if (menu.length(k) == 0) return 0;
  const std::uint8_t* t = menu.text(k);
  if (!isFunctionOption(menu, k)) return t[0];
  int n = menu.length(k) >= 3 && t[2] == '0' ? 10 : t[1] - '0';
  return -(kF1 - 1 + n);
}

void GTMJOB(int current, std::uint32_t marks, const std::uint8_t* descriptor, int highlight, int markAttribute) {
  Menu menu{descriptor};
  int normal = ATTRIB()[1];
  for (int k = 1; k <= menu.options(); ++k) {
    int n = menu.length(k);
    int row, column;
    if (n == 0 || !menu.place(k, row, column)) continue;
    const char* text = reinterpret_cast<const char*>(menu.text(k));
    bool marked = k <= 32 && (marks >> (k - 1) & 1);
    int attr = k == current ? highlight : marked ? markAttribute : normal;
    int hot = attr == normal ? std::min(n, isFunctionOption(menu, k) ? 3 : 1) : 0;
    SETATT(attr);
    CUPCH(row, column - 1, ' ');
    SETATT(ATTRIB()[3]);
    WRITST(hot, text);
    SETATT(attr);
    WRITST(n - hot, text + hot);
    WRITCH(' ');
  }
  NORMAL();
}

int ARROWS(int key, int& row, int& column, int& rowOffset, int& columnOffset, int visibleRows,
           int visibleColumns, int totalRows, int totalColumns, int wrap) {
  bool scroll = (ZOR().moduleOptions[13] & 0xFF) != 0 && wrap == 0;
  Axis rows{row, rowOffset, visibleRows, totalRows};
  Axis columns{column, columnOffset, visibleColumns, totalColumns};
  bool w = wrap != 0;
  switch (key) {
    case kHome:
      rows.toFirst();
      columns.toFirst();
      return 0;
    case kEnd:
      rows.toLast();
      columns.toLast();
      return 0;
    case kUp: return stepBack(rows, columns, w, scroll);
    case kDown: return stepForward(rows, columns, w, scroll);
    case kPgUp: return pageBack(rows, columns, w, scroll);
    case kPgDn: return pageForward(rows, columns, w, scroll);
    case kLeft: return stepBack(columns, rows, w, scroll);
    case kRight: return stepForward(columns, rows, w, scroll);
    case kCtrlLeft: return pageBack(columns, rows, w, scroll);
    case kCtrlRight: return pageForward(columns, rows, w, scroll);
    default: return 1;
  }
}

void NEWM89(int mode, int paintOnly, int arrows, int& key, int& row, int& column, int rows, int columns,
            int marking, const std::uint8_t* descriptor, const std::uint8_t* grid, std::uint32_t& marks,
            int& current, int& exit) {
  Menu menu{descriptor};
  exit = kMenuStay;
  auto paint = [&] { GTMJOB(current, marks, descriptor, ATTRIB()[6], ATTRIB()[3]); };
  if (paintOnly) {
    paint();
    return;
  }
  const int keepRow = row, keepColumn = column, keepCurrent = current;
  auto cell = [&](int r, int c) { return grid[(c - 1) * rows + r - 1]; };

  // Ending for a key that is not the menu's.
  auto notMine = [&](int code) {
    exit = code;
    row = keepRow;
    column = keepColumn;
    if (mode == 0) return;  // no repaint
    if (exit == kMenuForward || exit == kMenuBackward || (mode == 3 && (exit == kMenuNotMine || exit == kMenuStay)))
      current = 0;
    paint();
  };
  auto choose = [&](int k) {
    for (int c = 1; c <= columns; ++c)
      for (int r = 1; r <= rows; ++r)
        if (cell(r, c) == k) {
          current = k;
          row = r;
          column = c;
          paint();
          return;
        }
    current = keepCurrent;
    notMine(arrows ? foreignExit(mode, 0) : (mode == 0 || mode == 3 ? kMenuNotMine : kMenuForward));
  };
  auto findHot = [&](int hot) {
    for (int k = 1; k <= menu.options(); ++k)
      if (hot != 0 && menuHotKey(descriptor, k) == hot) return k;
    return 0;
  };

  if (!arrows) {
    if (int k = findHot(key)) return choose(k);
    if (marking > 1 && key == ' ') {
      if (current >= 1 && current <= 32) marks ^= std::uint32_t{1} << (current - 1);
      paint();
      return;
    }
    return notMine(mode == 0 || mode == 3 ? kMenuNotMine : kMenuForward);
  }
  if (key >= kF1 && key <= kF10) {
    if (int k = findHot(-key)) return choose(k);
    return notMine(mode == 0 || mode == 3 ? kMenuNotMine : kMenuForward);
  }
  int wrap = mode == 0 && !MOUSE().lastWasMouse ? 1 : 0;
  // Every cell at most twice over: a grid without options cannot hold the cursor forever.
  for (int tries = 0; tries <= 2 * rows * columns + 1; ++tries) {
    int rowOffset = 0, columnOffset = 0;
    if (ARROWS(key, row, column, rowOffset, columnOffset, rows, columns, rows, columns, wrap) != 0) break;
    if (int k = cell(row, column)) return choose(k);
    key = nextMovement(key, column, columns);
  }
  notMine(foreignExit(mode, key));
}

std::vector<std::uint8_t> menuDescriptor(int firstRow, int spacing, const std::vector<MenuColumn>& columns) {
  std::vector<std::uint8_t> d = {static_cast<std::uint8_t>(firstRow), static_cast<std::uint8_t>(spacing), 0,
                                 static_cast<std::uint8_t>(columns.size())};
  int n = 0;
  for (const auto& c : columns) d.push_back(static_cast<std::uint8_t>(c.screenColumn));
  for (const auto& c : columns) {
    d.push_back(static_cast<std::uint8_t>(c.texts.size()));
    n += static_cast<int>(c.texts.size());
  }
  d[2] = static_cast<std::uint8_t>(n);
  for (const auto& c : columns)
    for (const auto& t : c.texts) d.push_back(static_cast<std::uint8_t>(t.size()));
  for (const auto& c : columns)
    for (const auto& t : c.texts) d.insert(d.end(), t.begin(), t.end());
  return d;
}

std::vector<std::uint8_t> menuGrid(const std::uint8_t* descriptor, int rows) {
  Menu menu{descriptor};
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(rows * menu.columns()), 0);
  int k = 1;
  for (int c = 0; c < menu.columns(); ++c)
    for (int j = 0; j < menu.count(c); ++j, ++k)
      if (j < rows && menu.length(k) > 0) grid[static_cast<std::size_t>(c * rows + j)] = static_cast<std::uint8_t>(k);
  return grid;
}

}  // namespace zor
