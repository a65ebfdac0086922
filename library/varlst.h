// Variable lists: numbers separated by blanks, ranges "a-b" and "*" for all variables, typed
// into a field, parsed into a list of 1-based variable numbers (the order typed, ranges
// expanded upwards) and checked against the number of variables and the list's capacity.
// A bad list is marked in place: the cursor on the fault, the bell, and a short text at
// column 69 of the row two below the window's top.
#pragma once
#include <cstdint>

namespace zor {

// Error codes of a list; 0 is a good list.
enum VariableListError {
  kListSecondDash = 1,
  kListDashFirst = 2,
  kListCharacter = 3,
  kListTooLarge = 4,
  kListTooSmall = 5,
  kListTooMany = 6,
  kListBadRange = 7,
};
// The 11-character text of error code 1..7.
const char* variableListErrorText(int code);

// Parses the field (length characters). "*" rewrites the field as "1-" and the number of
// variables and starts again. Returns 0 with count and list set, or the error code with
// errorAt the position just after the fault.
int parseVariableList(char* field, int length, int variables, int capacity, std::int16_t* list,
                      int& count, int& errorAt);

// Edits and parses the list typed into the field shown at row, column in lines of width
// columns, inside a window whose top row is top. Returns 0 (accepted: count and list set),
// 1 (F10: the caller shows its variable window and calls again), 3 (Esc: count 0).
// cursor is where the edit starts and where it stood when F10 ended it.
int PRSVLS(int& cursor, int top, int row, int column, char* field, int length, int width,
           std::int16_t* list, int& count, int capacity, int variables);

// The entry window's height: 4 when the field fits after the prompt, else one more row for
// each 76 characters of the field.
int listWindowRows(int promptLength, int length);
// The entry window at row (80 wide, listWindowRows high) with the caller's prompt and hint
// line (the error mark at its column 69); runs
// PRSVLS until the list is accepted (0) or the user leaves with Esc (1). F10 shows the
// module's variable window (see setListWindow).
int GETVLS(int row, const char* prompt, const char* hint, char* field, int length, int& count,
           std::int16_t* list, int capacity, int variables);
// The module's variable window, shown when F10 is pressed in GETVLS; none by default.
using ListWindow = void (*)();
ListWindow setListWindow(ListWindow window);

// The character at the position; the position advanced.
void NXTCH(int& position, const char* text, int& ch);
// Decimal digits of a 32-bit integer, one more for a negative value.
int NDIGIT(std::int32_t value);

}  // namespace zor
