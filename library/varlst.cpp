// Variable lists: the parser, the editing loop that marks a bad list in place, and the entry
// window.
#include "library/varlst.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/editln.h"
#include "library/brkcap.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor {

namespace {

constexpr int kErrorColumn = 69;
constexpr int kErrorLength = 11;
constexpr int kLongLine = 76;  // a long field in lines of 76 from column 3
constexpr int kF10 = 68 * 256;
constexpr long kTooLarge = 100000;  // a number past every variable count

ListWindow& variableWindow() {
  static ListWindow window = nullptr;
  return window;
}

bool isDigit(int ch) { return ch >= '0' && ch <= '9'; }
bool isBlank(int ch) { return ch == ' ' || ch == 0; }

// "*": the field becomes "1-v" (just "1" with one variable, where "1-1" would be a bad
// range). False when that does not fit the field.
bool rewriteAll(char* field, int length, int variables) {
  char text[16];
  int n = variables > 1 ? std::snprintf(text, sizeof text, "1-%d", variables) : std::snprintf(text, sizeof text, "1");
  if (n > length) return false;
  PUTSPC(field, 1, length);
  INPSTR(field, 1, text, n);
  return true;
}

}  // namespace

const char* variableListErrorText(int code) {
  static const char* const texts[] = {
      " UNEXP. \"-\"", " UNEXP. \"-\"", " CHARACTER ", " TOO LARGE ",
      " TOO SMALL ", " TOO MANY  ", "b\xF3" "a IN: a-b",
  };
  return code >= 1 && code <= 7 ? texts[code - 1] : "           ";
}

int parseVariableList(char* field, int length, int variables, int capacity, std::int16_t* list,
                      int& count, int& errorAt) {
  for (;;) {  // once more after "*" has rewritten the field
    count = 0;
    bool range = false, dashAllowed = false, restart = false;
    int previous = 0, position = 1;
    auto fail = [&](int code) {
      errorAt = position;
      return code;
    };
    while (position <= length && !restart) {
      int ch = 0;
      NXTCH(position, field, ch);
      if (isBlank(ch)) continue;
      if (ch == '*') {
        if (rewriteAll(field, length, variables)) {
          restart = true;
          continue;
        }
        if (variables > capacity) return fail(kListTooMany);  // all of them, field too short
        for (count = 0; count < variables; ++count) list[count] = static_cast<std::int16_t>(count + 1);
        return 0;
      }
      if (ch == '-') {
        if (range) return fail(kListSecondDash);
        if (!dashAllowed) return fail(kListDashFirst);
        range = true;
        continue;
      }
      if (!isDigit(ch)) return fail(kListCharacter);
      bool leadingZero = ch == '0';
      long value = ch - '0';
      while (position <= length && isDigit(field[position - 1])) {
        value = std::min(value * 10 + (field[position - 1] - '0'), kTooLarge);
        ++position;
      }
      if (leadingZero) return fail(kListTooSmall);
      if (value > variables) return fail(kListTooLarge);
      if (range) {
        if (previous >= value) return fail(kListBadRange);
        if (count + (value - previous) > capacity) return fail(kListTooMany);
        for (long a = previous + 1; a <= value; ++a) list[count++] = static_cast<std::int16_t>(a);
        range = false;
        dashAllowed = false;
      } else {
        if (count >= capacity) return fail(kListTooMany);
        list[count++] = static_cast<std::int16_t>(value);
        dashAllowed = true;
      }
      previous = static_cast<int>(value);
      if (count == capacity) {  // full: nothing but blanks may follow
        for (; position <= length; ++position)
          if (!isBlank(field[position - 1])) {
            ++position;
            return fail(kListTooMany);
          }
        return 0;
      }
    }
    if (!restart) return 0;
  }
}

int PRSVLS(int& cursor, int top, int row, int column, char* field, int length, int width,
           std::int16_t* list, int& count, int capacity, int variables) {
  int mode = -1;  // the first key typed replaces the old list
  for (;;) {
    int key = 0, e = 0;
    EDITLM(mode, key, row, column, field, length, width, cursor, e);
    mode = 0;
    if (key == kF10) return 1;
    if (key == 27) {
      count = 0;
      return 3;
    }
    if (key != 13) continue;
    int errorAt = 0;
    int code = parseVariableList(field, length, variables, capacity, list, count, errorAt);
    VIDELN(field, length, width, cursor, e, row, column);  // "*" may have rewritten it
    if (code == 0) return 0;
    cursor = std::max(errorAt - 1, 1);
    BEEP(1);
    int attr = IGETAT();
    REVERS();
    CUPST(top + 2, kErrorColumn, kErrorLength, variableListErrorText(code));
    SETATT(attr);
  }
}

ListWindow setListWindow(ListWindow window) {
  ListWindow previous = variableWindow();
  variableWindow() = window;
  return previous;
}

int listWindowRows(int promptLength, int length) {
  if (3 + promptLength + length <= 79) return 4;
  return 4 + (length + kLongLine - 1) / kLongLine;
}

int GETVLS(int row, const char* prompt, const char* hint, char* field, int length, int& count,
           std::int16_t* list, int capacity, int variables) {
  int promptLength = static_cast<int>(std::strlen(prompt));
  int rows = listWindowRows(promptLength, length);
  CADREB(row, 1, 80, rows, 1);
  CUPST(row + 1, 3, promptLength, prompt);
  CUPST(row + 2, 3, std::min(static_cast<int>(std::strlen(hint)), kErrorColumn - 4), hint);
  // A field that fits goes after the prompt; a longer one gets lines of its own under the
  // hint, so that the hint and the error mark beside it stay in view.
  int fieldRow = rows == 4 ? row + 1 : row + 3;
  int column = rows == 4 ? 3 + promptLength : 3;
  int width = rows == 4 ? std::max(79 - column, 1) : kLongLine;
  int cursor = 1;
  for (;;) {
    int result = PRSVLS(cursor, row, fieldRow, column, field, length, width, list, count, capacity, variables);
    if (result == 1) {
      if (ListWindow window = variableWindow()) window();
      continue;
    }
    if (result == 3) return 1;
    SETTF2();
    CLSATT(row + 2, 2, 78, 1, IGETAT());
    return 0;
  }
}

void NXTCH(int& position, const char* text, int& ch) {
  ch = static_cast<unsigned char>(text[position - 1]);
  ++position;
}

int NDIGIT(std::int32_t value) {
  std::int64_t v = value;
  int digits = v < 0 ? 2 : 1;
  for (v = v < 0 ? -v : v; v >= 10; v /= 10) ++digits;
  return digits;
}

}  // namespace zor
