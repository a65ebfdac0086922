// The field editor EDITLM and the helpers the library uses on fixed-length, blank-padded
// character fields: significant length, blank fill, copies into the report line, hot-letter
// writing, case changes, key classes, yes/no answers, hints and one-line input. Positions are
// 1-based; a field of N characters shows in a window of lines w columns wide from row R,
// column K.
#pragma once
#include <cstdint>

namespace zor {

inline constexpr int kFieldCopy = 152;  // longest field the editor can give back after Esc

// Edits the field in place. key gets what ended the edit: 13 (Enter, Up, Down), 27 (Esc, the
// field restored), 2560 (Ctrl+Enter), scan x 256 for another extended key, or a control code.
// A negative mode with c = 1 makes the first printable key replace the text (mode becomes 0);
// mode 0 repaints first. On return 1 <= c <= e.
void EDITLM(int& mode, int& key, int row, int column, char* field, int n, int w, int& c, int& e);
// Repaints the field in its window and places the cursor on character c.
void VIDELN(const char* field, int n, int w, int c, int e, int row, int column);
// The insert flag of the editor (kept from call to call).
bool& insertMode();
// The file list that Enter on a wildcard in a file-name field opens (the hot-key layer
// installs its own; none leaves the field as typed). It returns 1 when a name went into the
// field, 2 when none was chosen. Returns the previous service.
using FileListService = int (*)();
FileListService setFileListService(FileListService service);
// While one lives, EDITLM beeps at a control character instead of taking it into the field
// (the fields of host file names).
class PlainFieldScope {
 public:
  PlainFieldScope();
  ~PlainFieldScope();
  PlainFieldScope(const PlainFieldScope&) = delete;
  PlainFieldScope& operator=(const PlainFieldScope&) = delete;

 private:
  bool previous_;
};

void PUTSPC(char* field, int from, int n);
// Position after the last character of the first n that is neither blank nor NUL (1 when all
// are blank): the first free position.
int STRLEN(const char* field, int n);
inline void STRLEN(const char* field, int n, int& len) { len = STRLEN(field, n); }
// STRLEN of a 41-character name less its 3-character extension part, at least 1.
void STRLN3(const char* text, int& len);

// n characters into the 127-character report line of B1 at a position.
void PUTSTR(int position, int n, const char* text);
// PUTSTR at the running position of FREAL (its word 6), which then advances by n.
void ADDSTR(const char* text, int n);
// Moves n characters to destination + position - 1; nothing for n <= 0.
void INPSTR(char* destination, int position, const char* source, int n);

// The first n characters in the hot-letter attribute, the next m - n in the normal one.
void WRIMOP(int n, int m, const char* text);
void WRIMPS(int row, int column, int n, int m, const char* text);

int DNCASE(int ch);
int UPCASE(int ch);
// ch := the character at position upper-cased, position advanced, while position is below
// length (a first free position as STRLEN gives); at or past it ch := carriage return.
void GETCHU(const char* text, int n, int& position, int length, int& ch);

void HideCursor();  // cursor below the last screen line
// A key through NOECHO: 0 plain key (key = its code), 2 Esc, 1 extended key (key = scan code).
int KEYCLS(int& key);
// " (y/n) ", then 0 for Y, y or Enter, 1 for N or n, 2 for Esc.
int ASKYN();
// " OK? " on a cleared row: 0 for yes, 1 for no or Esc.
int ASKOK(int row);

void CLRHNT();  // clears row 1
bool& hintCleared();
void CLRROW(int n);
void WRTROW(int n, const char* text);
void HINT14(int row, int column, const char* text);
void HINT40(int row, int column, const char* text);
void PUSHAL();
// A menu item of n characters, its hot letter (1-based position hot) marked, reversed when
// it is the current item.
void HOTITM(int row, int column, const char* text, int n, int hot, bool current);

// One-line input: title (none when its length is 0), prompt and ": ", the field edited with
// EDITLM at row, column; the area is cleared afterwards. 0 for Enter, 1 for Esc.
int INPLIN(int row, int column, int n, int w, int promptRow, int promptColumn, int promptLength,
           const char* prompt, char* field, int titleRow, int titleColumn, int titleLength,
           const char* title);

}  // namespace zor
