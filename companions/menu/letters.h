// The menu shell's letter menu and key reader. Keys are read straight from the keyboard with
// the menu's own interrupt question until the library's key reader can ask it.
#pragma once
#include <cstdint>

#include "companions/menu/menu.h"

namespace zor::menu {

struct Key {
  int code = -1;                        // character, or the scan code of an extended key
  bool extended = false;
  bool none() const { return code < 0; }
};

// One key for the letter menu (NEWM89 in mode 0): a hot character chooses the first option
// that has it; Up, Down, Home and End move over the grid, wrapping from column to column and
// stepping over empty places. A key of none only paints.
void LetterMenu(const Layout& layout, Key key, int& current);

// The next key; Ctrl-Break and Ctrl-C ask the menu's interrupt question first, F9 opens the
// hot-key window.
Key ReadKey();

}  // namespace zor::menu
