// What the menu shell needs of the letter menu, the key reader and the last-line question,
// in the least form that serves it until the library's own routines take over.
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

// The next key; Ctrl-Break and Ctrl-C ask the interrupt question first.
Key ReadKey();

// The question on the last line, answered Y, N, Enter or Esc straight from the keyboard.
int AskLastLine(const char* question);

}  // namespace zor::menu
