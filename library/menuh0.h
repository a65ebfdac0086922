// The hot-key window of F9 and the services around it: the file list of F1 in a file-name
// field, the macro review of Ctrl+End, the DOS-command line, the data-specification window
// and the quick file viewer.
#pragma once
#include <cstdint>
#include <string>

#include "platform/arena.h"

namespace zor {

using platform::Linear;

void MENUH0();
// The file list: 1 when a name went into the caller's field, 2 when nothing was chosen or
// no list was made, 0 when a name was chosen in view mode.
int DOSDIR();
void REVMAC();
// " press any key " on the last line; the key word from the BIOS.
int PRSKEY();
// The DOS-command line over the saved screen.
void CALDOS();
// The data-specification window: the module's variable list.
void REVXXX();
// The quick file viewer: a name (F1 lists files), Enter runs the viewer on it.
void VIEWFL();

// Names matching the mask as 12-character entries from block up to blockEnd: their number,
// 0 when none matches, -1 for a drive letter outside A to Z, -2 when the block is full.
int ReadDir(const char* mask, Linear block, Linear blockEnd);
// The first ordinary file matching the mask (mask given), or the next one (mask null);
// false when there is none.
bool DirEntry(const char* mask, std::string& name);
// The name blank-padded into a 12-character entry (host names need no added point); a
// longer name is cut, its 12th character the mark AFh.
void AddExt(const std::string& name, char* entry);
// The text centred between two blanks on the row; position := the place after its last
// "\", ":" or "/" (1 when it has none).
void DspPath(const std::string& text, int row, int& position);
// Sorts count entries of width bytes in far memory into ascending byte order.
void SHSORT(int count, Linear entries, int width);
inline bool IsUpper(int ch) { return ch >= 'A' && ch <= 'Z'; }
// value mod 16 and value / 16.
inline void Split16(int value, int& low, int& high) {
  low = value % 16;
  high = value / 16;
}

// Module hooks: the graph service of F3, the variable-list window of the data
// specifications (it returns the first chosen variable, 0 for none), and what runs once the
// hot-key window has closed (a screen that shows the output destination shows it again).
// Each returns the previous hook.
using GraphHook = void (*)();
using VariableWindow = int (*)(int firstRow);
using WindowClosedHook = void (*)();
GraphHook setGraphHook(GraphHook hook);
VariableWindow setVariableWindow(VariableWindow window);
WindowClosedHook setWindowClosedHook(WindowClosedHook hook);
// A variable window over count 8-character names at a linear address, framed from the row
// to the last line: the variable chosen with Enter, 0 after Esc; message 9 when there are
// no names.
int listVariableNames(int firstRow, std::int32_t names, int count);

// Sets the key reader's file-field hook while a file-name field is edited, so that F1 opens
// the file list; clears it at the end.
class FileFieldScope {
 public:
  FileFieldScope();
  ~FileFieldScope();
  FileFieldScope(const FileFieldScope&) = delete;
  FileFieldScope& operator=(const FileFieldScope&) = delete;
};

}  // namespace zor
