// The two-line editor of a case-selection condition: a framed area of four lines at the
// bottom of the screen (the include/exclude label on its top edge, the key hints on its
// bottom edge, the condition's 152 characters as two lines of 76 inside) and the last screen
// line for the cycling help lines, the compiler's errors and the closing " OK? ".
#pragma once
#include "library/expcmp.h"

namespace zor {

// The help line p + 1 with "   [F1-more]"; 68 characters.
const char* expHelpLine(int p);

// The key hints, the frame and the two text lines.
void EXPKEY(const char* text, int n, int w);
// " INCLUDE if: " or " exclude IF: " on the frame, reversed.
void EXPLIN(bool include);
// p >= 0: help line p + 1, p advanced to (p + 1) mod 8. p = -e: error text e between two
// frame characters and the way out.
void EXPTTL(int& p);

// Edits the text until Enter (1) or Esc (0, the text restored). F8 switches include,
// F1 and F9 show the next help line, F10 the module's variable window. mode -1 makes the
// first key replace the text when the cursor is on 1.
int EXPSCR(bool& include, int mode, char* text, int n, int& help, int& cursor, int w);

// The edit road of EDEXPR: edit, compile, show the first error at its place, ASKOK. 0 with
// the accepted condition (text, include flag, constants and opcodes) in the block and its
// changed flag set; 1 abandoned, the block as it was.
int editCondition(int nvars, const ExprContext& context, INCLUD& block);

}  // namespace zor
