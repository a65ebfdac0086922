// The number helpers that write on the screen: integers and texts in the SETTT2 attribute,
// the range check of typed whole numbers and the integer entry window.
#include <algorithm>
#include <string>

#include "library/conv.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/windows.h"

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
  char hint[14];   // HINT14 shows 14 characters
  std::string_view text = value < lower ? " TOO  SMALL " : " TOO  LARGE ";
  std::fill(std::begin(hint), std::end(hint), ' ');
  std::copy(text.begin(), text.end(), hint);
  HINT14(row, column, hint);
  BEEP(1);
  return 1;
}

namespace {

constexpr int kValueWidth = 11;   // any 32-bit integer with its sign
constexpr char kMarker = 0x11;

// The window's rectangle: the rest of the row from the column.
void EDNUMS(int row, int column) { PUSHSC(row, column, 81 - column, 1); }
void EDNUMR() { RETRSC(); }

}  // namespace

int EDNUM(int row, int column, std::string_view prompt, std::int32_t& value,
          std::int32_t lower, std::int32_t upper) {
  const int promptLength = std::clamp(static_cast<int>(prompt.size()), 0,
                                      std::max(0, 80 - column - kValueWidth - 1));
  const int fieldColumn = column + promptLength;
  const int markerColumn = fieldColumn + kValueWidth;
  const int hintColumn = std::min(markerColumn + 2, 80 - 14 + 1);
  EDNUMS(row, std::min(column, hintColumn));

  // The prompt and the value go into the report line and on the screen; the value's field
  // in the line is what the editor works on.
  CLRBUF();
  CUP(row, column);
  if (promptLength > 0) {
    PUTSTR(1, promptLength, prompt.data());
    WRITST(promptLength, prompt.data());
  }
  std::int16_t position = static_cast<std::int16_t>(promptLength + 1);
  WRITEI(value, kValueWidth, position, 0x74);
  B1().line[promptLength + kValueWidth] = kMarker;
  CUPCH(row, markerColumn, kMarker);
  char* field = B1().line + promptLength;

  int mode = -1, key = 0, c = 1, e = 1;
  for (;;) {
    EDITLM(mode, key, row, fieldColumn, field, kValueWidth, kValueWidth, c, e);
    if (key == 27) {
      EDNUMR();
      return 1;
    }
    if (key != 13) continue;
    std::int32_t typed = 0;
    bool ok = false, overflow = false;
    READWH(ReadKind::Int32, &typed, std::span<const char>(field, kValueWidth), kValueWidth, ok, overflow);
    mode = 1;   // edit on without repainting
    if (!ok) {
      BEEP(1);
      continue;
    }
    if (RANGCK(row, hintColumn, typed, lower, upper)) continue;
    value = typed;
    EDNUMR();
    return 0;
  }
}

int EditNumWin(int row, int column, std::string_view prompt, std::int32_t& value,
               std::int32_t lower, std::int32_t upper) {
  return EDNUM(row, column, prompt, value, lower, upper) ? 27 : 13;
}

}  // namespace zor
