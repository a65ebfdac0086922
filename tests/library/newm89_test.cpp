#include "library/newm89.h"

#include <gtest/gtest.h>

#include "tests/library/screen_support.h"

namespace zor {
namespace {

using testing::ScriptedTest;

enum : int { kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kPgUp = 73, kPgDn = 81,
             kCtrlRight = 116, kF1 = 59, kF2 = 60, kF5 = 63, kF10 = 68, kEnter = 13 };

// Options 1-3 in the first menu column, 4-5 in the second.
const std::vector<std::uint8_t> kTwoColumns =
    menuDescriptor(5, 2, {{10, {"Alpha", "Beta", "Gamma"}}, {30, {"Delta", "Epsilon"}}});
// Function-key options, one whose text merely begins with "F", and an empty place.
const std::vector<std::uint8_t> kFunctionKeys = menuDescriptor(3, 1, {{5, {"F1 Help", "F10 Quit", "Fancy", "xray", ""}}});

struct Menu {
  const std::vector<std::uint8_t>& descriptor;
  int rows, columns;
};

struct KeyCase {
  int mode, arrows, key;
  int start;        // option current before the key
  bool mouse;       // the last input was a mouse action
  int current, exit;
  int keyAfter;     // the key as the menu leaves it
  int row, column;  // position afterwards
};

class LetterMenu : public ScriptedTest {
 protected:
  void run(const Menu& menu, const KeyCase& c) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " arrows " << c.arrows << " key " << c.key
                                      << " from option " << c.start);
    auto grid = menuGrid(menu.descriptor.data(), menu.rows);
    int row = 1, column = 1;
    for (int i = 0; i < menu.rows * menu.columns; ++i)
      if (grid[static_cast<std::size_t>(i)] == c.start) {
        row = i % menu.rows + 1;
        column = i / menu.rows + 1;
      }
    MOUSE().lastWasMouse = c.mouse ? 1 : 0;
    int key = c.key, current = c.start, exit = -1;
    std::uint32_t marks = 0;
    NEWM89(c.mode, 0, c.arrows, key, row, column, menu.rows, menu.columns, 0, menu.descriptor.data(), grid.data(),
           marks, current, exit);
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(exit, c.exit);
    EXPECT_EQ(key, c.keyAfter);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
  }
};

TEST_F(LetterMenu, KeysByModeInATwoColumnMenu) {
  const Menu menu{kTwoColumns, 3, 2};
  const KeyCase cases[] = {
      // mode 0: hot letters exactly, movement with wrap
      {0, 0, 'B', 1, false, 2, 0, 'B', 2, 1},
      {0, 0, 'b', 1, false, 1, 3, 'b', 1, 1},
      {0, 0, 'E', 1, false, 5, 0, 'E', 2, 2},
      {0, 1, kDown, 1, false, 2, 0, kDown, 2, 1},
      {0, 1, kUp, 1, false, 5, 0, kUp, 2, 2},          // last column, past its empty cell
      {0, 1, kRight, 3, false, 1, 0, kDown, 1, 1},     // empty cell, on down, wrapping to option 1
      {0, 1, kRight, 1, false, 4, 0, kRight, 1, 2},
      {0, 1, kDown, 5, false, 1, 0, kDown, 1, 1},
      {0, 1, kLeft, 1, false, 3, 0, kLeft, 3, 1},      // last column of the last row, empty: on left
      {0, 1, kHome, 5, false, 1, 0, kHome, 1, 1},
      {0, 1, kEnd, 1, false, 5, 0, kUp, 2, 2},
      {0, 1, kPgDn, 1, false, 3, 0, kPgDn, 3, 1},
      {0, 1, kPgUp, 3, false, 1, 0, kPgUp, 1, 1},
      {0, 1, kCtrlRight, 1, false, 4, 0, kCtrlRight, 1, 2},
      {0, 1, kF1, 1, false, 1, 3, kF1, 1, 1},          // no option has F1
      {0, 1, kUp, 1, true, 1, 3, kUp, 1, 1},           // after a mouse action: no wrap
      // mode 1: leaving forward and backward
      {1, 1, kDown, 3, false, 0, 1, kDown, 3, 1},
      {1, 1, kUp, 1, false, 0, 2, kUp, 1, 1},
      {1, 1, kRight, 3, false, 0, 1, kDown, 3, 1},
      {1, 1, kLeft, 1, false, 1, 3, kLeft, 1, 1},
      {1, 0, 'z', 2, false, 0, 1, 'z', 2, 1},
      {1, 0, 'G', 1, false, 3, 0, 'G', 3, 1},
      // mode 2: Enter keeps the current option
      {2, 1, kEnter, 2, false, 2, 0, kEnter, 2, 1},
      {2, 1, kLeft, 1, false, 1, 0, kLeft, 1, 1},
      {2, 1, kDown, 3, false, 0, 1, kDown, 3, 1},
      {2, 1, kHome, 1, false, 1, 0, kHome, 1, 1},
      {2, 0, 'q', 1, false, 0, 1, 'q', 1, 1},
      // mode 3: left and right leave too; other keys leave no option current
      {3, 1, kDown, 3, false, 0, 1, kDown, 3, 1},
      {3, 1, kLeft, 1, false, 0, 2, kLeft, 1, 1},
      {3, 1, kRight, 1, false, 4, 0, kRight, 1, 2},
      {3, 1, kEnter, 2, false, 0, 0, kEnter, 2, 1},
      {3, 0, 'q', 1, false, 0, 3, 'q', 1, 1},
      {3, 1, kF5, 1, false, 0, 3, kF5, 1, 1},
      // another mode: every key that is not the menu's stays
      {7, 1, kUp, 1, false, 1, 0, kUp, 1, 1},
      {7, 0, 'q', 1, false, 0, 1, 'q', 1, 1},
  };
  for (const auto& c : cases) run(menu, c);
}

TEST_F(LetterMenu, FunctionKeyOptionsAndEmptyPlaces) {
  const Menu menu{kFunctionKeys, 5, 1};
  EXPECT_EQ(menuHotKey(kFunctionKeys.data(), 1), -59);
  EXPECT_EQ(menuHotKey(kFunctionKeys.data(), 2), -68);
  EXPECT_EQ(menuHotKey(kFunctionKeys.data(), 3), -('a' - '0' + 58));  // "F" and a letter: a function-key form
  EXPECT_EQ(menuHotKey(kFunctionKeys.data(), 4), 'x');
  EXPECT_EQ(menuHotKey(kFunctionKeys.data(), 5), 0);
  const KeyCase cases[] = {
      {0, 1, kF10, 1, false, 2, 0, kF10, 2, 1},
      {0, 1, kF1, 4, false, 1, 0, kF1, 1, 1},
      {0, 0, 'F', 1, false, 1, 3, 'F', 1, 1},
      {0, 0, 'x', 1, false, 4, 0, 'x', 4, 1},
      {0, 0, 0, 1, false, 1, 3, 0, 1, 1},              // the empty place's hot key 0 chooses nothing
      {0, 1, kF2, 1, false, 1, 3, kF2, 1, 1},
      {1, 1, kF2, 1, false, 0, 1, kF2, 1, 1},
      {0, 1, kDown, 4, false, 1, 0, kDown, 1, 1},      // over the empty place, wrapping
      {1, 1, kDown, 4, false, 0, 1, kDown, 4, 1},
  };
  for (const auto& c : cases) run(menu, c);
}

TEST_F(LetterMenu, PaintsHighlightMarksAndHotParts) {
  auto grid = menuGrid(kTwoColumns.data(), 3);
  int key = 0, row = 2, column = 1, current = 2, exit = -1;
  std::uint32_t marks = 1u | 1u << 4;  // options 1 and 5
  NEWM89(0, 1, 0, key, row, column, 3, 2, 2, kTwoColumns.data(), grid.data(), marks, current, exit);
  EXPECT_EQ(screen->text(5, 9),
            "         Alpha               Delta\n\n         Beta                Epsilon\n\n         Gamma\n");
  EXPECT_EQ(attrs(5, 9, 7), "74747474747474");          // marked
  EXPECT_EQ(attrs(7, 9, 6), "070707070707");            // highlighted
  EXPECT_EQ(attrs(9, 9, 7), "70747070707070");          // hot letter
  EXPECT_EQ(attrs(5, 29, 7), "70747070707070");
  EXPECT_EQ(attrs(7, 29, 9), "747474747474747474");     // marked
  EXPECT_EQ(IGETAT(), 0x70);

  // The space bar toggles the current option's mark; a highlighted option shows the highlight.
  key = ' ';
  NEWM89(0, 0, 0, key, row, column, 3, 2, 2, kTwoColumns.data(), grid.data(), marks, current, exit);
  EXPECT_EQ(marks, 1u | 1u << 1 | 1u << 4);
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(attrs(7, 9, 6), "070707070707");
  key = 'G';
  NEWM89(0, 0, 0, key, row, column, 3, 2, 2, kTwoColumns.data(), grid.data(), marks, current, exit);
  EXPECT_EQ(attrs(7, 9, 6), "747474747474");            // Beta marked, no longer highlighted
  key = ' ';
  NEWM89(0, 0, 0, key, row, column, 3, 2, 1, kTwoColumns.data(), grid.data(), marks, current, exit);
  EXPECT_EQ(exit, 3);                                   // marking 1: the space bar is not the menu's
  EXPECT_EQ(marks, 1u | 1u << 1 | 1u << 4);

  auto fgrid = menuGrid(kFunctionKeys.data(), 5);
  CLSSUB(1, 1, 80, 25);
  current = 4;
  marks = 0;
  NEWM89(0, 1, 0, key, row, column, 5, 1, 0, kFunctionKeys.data(), fgrid.data(), marks, current, exit);
  EXPECT_EQ(screen->text(3, 7), "    F1 Help\n    F10 Quit\n    Fancy\n    xray\n\n");
  EXPECT_EQ(attrs(3, 4, 9), "707474747070707070");      // "F1 " hot
  EXPECT_EQ(attrs(4, 4, 5), "7074747470");              // "F10" hot
}

struct ArrowCase {
  bool scrollLock;
  int key, row, offset;
  int visible, total, wrap;
  int result, rowAfter, offsetAfter;
};

TEST_F(LetterMenu, ArrowsScrollsWithScrollLock) {
  const ArrowCase cases[] = {
      {false, kDown, 2, 0, 3, 10, 0, 0, 3, 0},
      {false, kDown, 3, 0, 3, 10, 0, 0, 3, 1},   // past the window: the window moves
      {true, kDown, 1, 0, 3, 10, 0, 0, 1, 1},    // Scroll Lock: the window moves first
      {true, kDown, 1, 7, 3, 10, 0, 0, 2, 7},    // the window shows the end: the row moves
      {true, kDown, 1, 7, 3, 10, 1, 0, 2, 7},
      {true, kDown, 1, 3, 3, 10, 1, 0, 2, 3},    // wrap: no scroll mode
      {false, kDown, 3, 7, 3, 10, 0, 1, 3, 7},   // the bottom without wrap
      {false, kDown, 3, 7, 3, 10, 1, 0, 1, 0},   // and with wrap
      {true, kUp, 2, 4, 3, 10, 0, 0, 2, 3},
      {false, kUp, 2, 4, 3, 10, 0, 0, 1, 4},
      {false, kUp, 1, 4, 3, 10, 0, 0, 1, 3},
      {false, kUp, 1, 0, 3, 10, 0, 1, 1, 0},
      {true, kPgDn, 1, 0, 3, 10, 0, 0, 1, 3},
      {true, kPgDn, 1, 6, 3, 10, 0, 0, 1, 7},
      {true, kPgDn, 1, 7, 3, 10, 0, 0, 3, 7},
      {false, kPgDn, 1, 0, 3, 10, 0, 0, 3, 0},
      {false, kPgDn, 3, 0, 3, 10, 0, 0, 3, 2},
      {false, kPgDn, 3, 7, 3, 10, 0, 1, 3, 7},
      {true, kPgUp, 3, 5, 3, 10, 0, 0, 3, 2},
      {false, kPgUp, 2, 5, 3, 10, 0, 0, 1, 5},
      {false, kPgUp, 1, 5, 3, 10, 0, 0, 1, 3},
      {false, kPgUp, 1, 0, 3, 10, 0, 1, 1, 0},
      {false, kEnd, 1, 0, 3, 10, 0, 0, 3, 7},
      {false, kHome, 2, 5, 3, 10, 0, 0, 1, 0},
      {false, kEnter, 2, 5, 3, 10, 0, 1, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " row " << c.row << " offset " << c.offset
                                      << " scroll " << c.scrollLock << " wrap " << c.wrap);
    ZOR().moduleOptions[13] = c.scrollLock ? 1 : 0;
    int row = c.row, column = 1, rowOffset = c.offset, columnOffset = 0;
    EXPECT_EQ(ARROWS(c.key, row, column, rowOffset, columnOffset, c.visible, 1, c.total, 1, c.wrap), c.result);
    EXPECT_EQ(row, c.rowAfter);
    EXPECT_EQ(rowOffset, c.offsetAfter);
  }
}

TEST_F(LetterMenu, TheKeyReaderSetsTheScrollLockState) {
  console->shift = 0x10;
  console->keys = {0x1E61, 0x4800};
  int key = 0;
  NOECHO(key);
  EXPECT_EQ(ZOR().moduleOptions[13], 1);
  console->shift = 0;
  NOECHO(key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(ZOR().moduleOptions[13], 0);
  NOECHO(key);
  EXPECT_EQ(key, kUp);
}

}  // namespace
}  // namespace zor
