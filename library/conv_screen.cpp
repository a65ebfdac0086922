// The number helpers that write on the screen: integers and texts in the SETTT2 attribute,
// and the range check of typed whole numbers.
#include <algorithm>
#include <string>

#include "library/conv.h"
#include "library/scrutil.h"

namespace zor {

namespace {

// Writes the text at (row, column) in the attribute that `select` makes current, over
// `blanks` cells of it first; the previous attribute is given back.
template <class Select>
void writeIn(Select select, int row, int column, int blanks, std::string_view text) {
  int previous = IGETAT();
  select();
  CUP(row, column);
  if (blanks > 0) VIA1CH(blanks, ' ', IGETAT());
  WRITST(static_cast<int>(text.size()), text.data());
  SETATT(previous);
}

}  // namespace

void cwrtint(int row, int column, int W, std::int32_t value) {
  writeIn(SETTT2, row, column, 0, formatInt(value, W));
}

void cwrtrev(int row, int column, int n, std::string_view text) {
  writeIn(SETTT2, row, column, n, text.substr(0, static_cast<std::size_t>(std::max(n, 0))));
}

int RANGCK(int row, int column, std::int32_t value, std::int32_t lower, std::int32_t upper) {
  if (value >= lower && value <= upper) return 0;
  writeIn(REVERS, row, column, 0, value < lower ? " TOO  SMALL " : " TOO  LARGE ");
  BEEP(1);
  return 1;
}

}  // namespace zor
