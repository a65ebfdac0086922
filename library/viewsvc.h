// The small viewer programs' own services: the colour table read from line 6 of conf_zor,
// screen filling and framed windows, one error line on the last row, the BIOS key reader,
// positioned file reads and writes by handle, a one-line field editor and the default file
// extension. They stand on the library's screen layer (library/scrutil.h) and nothing of its
// start-up, configuration writer or message boxes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// Internal error codes, which double as message numbers.
enum ToolError : int { kToolOpen = 2, kToolRead = 3, kToolMemory = 4, kToolWrite = 9 };

// Colour table entries 1 to 7 (index 0 unused).
std::uint8_t& ToolColour(int entry);
void ToolLoadColours();

// The program's message table, numbered from 1; messages 1 to 9 are common.
// The selection viewer words 4, 6, 7 and 8 its own way.
std::vector<std::string> ToolCommonMessages(bool selectionViewer);
void ToolSetMessages(std::vector<std::string> table);
const std::string& ToolMessage(int n);

void ToolFillRows(int row, int column, int width, int rows, int attr);
void ToolClearScreen();
void ToolWindow(int row, int column, int width, int height, int style);
void ToolFrame(int row, int column, int width, int height, int style);
void ToolHorzEdge(int first, int middle, int last, int row, int column, int length);
void ToolVertEdge(int first, int middle, int last, int row, int column, int length);
void ToolWriteText(std::string_view text);
void ToolWriteCount(std::string_view text, int n);
void ToolDosText(std::string_view text);  // standard output, before the screen is taken over
// Message n and " (press any key)" on the last row; the key pressed.
int ToolErrorLine(int n);
// Character code of the key, or minus its scan code for a key without one.
int ToolGetKey();

// The program start shared by the viewers: colours, then either the usage line (false: the
// program ends) or the critical-error handler, the cursor parked and the screen cleared.
bool ToolStart(bool haveName, std::string_view usage);
// The end: the screen blanked in 07h and the cursor on row 1, column 1.
void ToolEnd();
// A viewer's main: the first argument, unchanged, as the file name; the terminal given back
// at the end; exit code 0.
int ToolProgram(int argc, char** argv, int (*viewer)(const std::string& name));

// Files by handle. readOnly opens for reading only; else for reading and writing. 0 or 2.
int ToolOpenFile(int& handle, const std::string& name, bool readOnly = false);
void ToolCloseFile(int& handle);
std::int64_t ToolFileLength(int handle);  // -1 when it cannot be found
int ToolReadAt(int handle, void* buffer, std::int64_t offset, std::uint32_t count);   // 0 or 3
int ToolWriteAt(int handle, const void* buffer, std::int64_t offset, std::uint32_t count);  // 0 or 9

// Characters up to the last one that is neither blank nor NUL.
int ToolTrimLen(std::string_view text);
// Edits text (its size is the field length) shown width columns a row from (row, column),
// the marker 17 after its end. Fresh: the first printable key clears the field. Returns 13
// (Enter), 27 (Esc) or the scan code of an extended key it does not use itself.
int ToolEditLine(bool fresh, int row, int column, int width, std::string& text);
// The name with `extension` (".sel") added when its file name has none.
std::string ToolDefaultExt(const std::string& name, std::string_view extension);

}  // namespace zor
