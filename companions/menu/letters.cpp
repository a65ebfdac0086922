// Least forms of the letter menu, the key reader and the last-line question, as the menu
// shell uses them.
#include "companions/menu/letters.h"

#include <cctype>
#include <cstring>

#include "library/msgs.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "platform/console.h"

namespace zor::menu {

namespace {

constexpr int kGridRows = 18;
constexpr int kGridColumns = 3;

struct Options {
  int firstRow, spacing, count, columns;
  const std::uint8_t* screenColumn;
  const std::uint8_t* perColumn;
  const std::uint8_t* length;
  const char* texts;
};

Options optionsOf(const Layout& layout) {
  const std::uint8_t* d = layout.descriptor.data();
  Options o{d[0], d[1], d[2], d[3], d + 4, d + 4 + d[3], d + 4 + 2 * d[3], nullptr};
  o.texts = reinterpret_cast<const char*>(o.length + o.count);
  return o;
}

const char* textOf(const Options& o, int option, int& length) {
  const char* t = o.texts;
  for (int k = 1; k < option; ++k) t += o.length[k - 1];
  length = o.length[option - 1];
  return t;
}

void paint(const Layout& layout, int current) {
  Options o = optionsOf(layout);
  int option = 0;
  for (int c = 0; c < o.columns; ++c) {
    for (int j = 1; j <= o.perColumn[c]; ++j) {
      ++option;
      int n = 0;
      const char* text = textOf(o, option, n);
      if (n == 0) continue;
      int row = j * o.spacing + o.firstRow - o.spacing;
      int column = o.screenColumn[c] - 1;
      if (option == current) {
        CUP(row, column);
        VIA1CH(n + 2, ' ', ATTRIB()[6]);
        SETATT(ATTRIB()[6]);
        CUPST(row, column + 1, n, text);
      } else {
        CUP(row, column);
        VIA1CH(n + 2, ' ', ATTRIB()[1]);
        SETATT(ATTRIB()[3]);
        CUPST(row, column + 1, 1, text);
        NORMAL();
        WRITST(n - 1, text + 1);
      }
    }
  }
  NORMAL();
}

int cell(const Layout& layout, int row, int column) { return layout.grid[(column - 1) * kGridRows + row - 1]; }

// Up or Down over the grid with wrap, stepping over empty places.
void step(const Layout& layout, int direction, int& row, int& column) {
  for (int guard = 0; guard < kGridRows * kGridColumns; ++guard) {
    row += direction;
    if (row < 1) {
      row = kGridRows;
      column = column == 1 ? kGridColumns : column - 1;
    } else if (row > kGridRows) {
      row = 1;
      column = column == kGridColumns ? 1 : column + 1;
    }
    if (cell(layout, row, column)) return;
  }
}

bool locate(const Layout& layout, int option, int& row, int& column) {
  for (column = 1; column <= kGridColumns; ++column)
    for (row = 1; row <= kGridRows; ++row)
      if (cell(layout, row, column) == option) return true;
  return false;
}

}  // namespace

void LetterMenu(const Layout& layout, Key key, int& current) {
  if (!key.none()) {
    Options o = optionsOf(layout);
    int row = 1, column = 1;
    if (!key.extended) {
      for (int k = 1; k <= o.count; ++k) {
        int n = 0;
        const char* text = textOf(o, k, n);
        if (n > 0 && static_cast<unsigned char>(text[0]) == key.code) {
          current = k;
          break;
        }
      }
    } else if (locate(layout, current, row, column)) {
      switch (key.code) {
        case 72: step(layout, -1, row, column); break;                    // Up
        case 80: step(layout, 1, row, column); break;                     // Down
        case 71: row = 0; column = 1; step(layout, 1, row, column); break;  // Home
        case 79: row = kGridRows + 1; column = kGridColumns; step(layout, -1, row, column); break;  // End
        default: break;
      }
      current = cell(layout, row, column);
    }
  }
  paint(layout, current);
}

Key ReadKey() {
  for (;;) {
    std::uint16_t word = I16A0();
    if (isBreakKey(word)) {
      BELL();
      static const char question[] = " INTERRUPT the program and exit to DOS? (Y/N)";
      if (ASKYXX(question, sizeof question - 1, 0)) SZORX(0);
      continue;
    }
    int ch = word & 0xFF;
    if (ch == 0) return {word >> 8, true};
    return {ch, false};
  }
}

}  // namespace zor::menu
