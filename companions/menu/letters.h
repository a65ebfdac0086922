// What the menu shell needs of the letter menu and the key reader, in the least form that
// serves it until the library's own routines take over.
#pragma once
#include <cstdint>

#include "companions/menu/menu.h"

namespace zor::menu {

struct Key {
  int code = -1;                        // character, or the scan code of an extended key
  bool extended = false;
  bool none() const { return code < 0; }
};

// One key for the letter menu, then a repaint: a hot character chooses the first option that
// has it; Up, Down, Home and End move over the grid, wrapping from column to column and
// stepping over empty places. A key of none only paints.
void LetterMenu(const Layout& layout, Key key, int& current);

// The next key; Ctrl-Break and Ctrl-C ask the menu's interrupt question first.
Key ReadKey();

}  // namespace zor::menu
