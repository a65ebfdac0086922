// The menu shell's letter menu over NEWM89, and its key reader.
#include "companions/menu/letters.h"

#include "library/msgs.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/brkcap.h"
#include "library/windows.h"
#include "library/scrutil.h"

namespace zor::menu {

namespace {
constexpr int kGridRows = 18;
constexpr int kGridColumns = 3;
}  // namespace

void LetterMenu(const Layout& layout, Key key, int& current) {
  int row = 1, column = 1;
  for (int c = 1; c <= kGridColumns; ++c)
    for (int r = 1; r <= kGridRows; ++r)
      if (layout.grid[static_cast<std::size_t>((c - 1) * kGridRows + r - 1)] == current) {
        row = r;
        column = c;
      }
  int code = key.code, exit = 0;
  std::uint32_t marks = 0;
  NEWM89(0, key.none() ? 1 : 0, key.extended ? 1 : 0, code, row, column, kGridRows, kGridColumns, 0,
         layout.descriptor.data(), layout.grid.data(), marks, current, exit);
}

// Keys come through the library's reader, so macros, the mouse and the F9 window reach the
// menu; a break asks the menu's own question (set up by MNMAIN).
Key ReadKey() {
  for (;;) {
    int ch = 0;
    NOECHO(ch);
    if (ch == 255) continue;  // a service window was shown instead of a key
    if (ch != 0) return {ch, false};
    int code = 0;
    NOECHO(code);
    return {code, true};
  }
}

}  // namespace zor::menu
