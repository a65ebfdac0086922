// zor_zor, the menu shell: the 29 modules in two columns on 36 rows, a user menu of favourite
// items, a description box and a status line with the free memory. A chosen item whose
// program file exists ends the menu with exit code 211 + item for the launcher; Esc ends the
// suite with 0 through the menu's own stop routine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zor::menu {

inline constexpr int kRows = 36;        // 18 a column
inline constexpr int kUserShown = 8;    // entries the USER MENU box has room for

// Main-menu rows and items: the empty rows (2, 8, 13, 21, 25, 29, 30) are skipped.
int ItemToRow(int item);
int RowToItem(int row);

// Text of main-menu row 1..36 ("" for an empty row) and of item 1..29.
const char* RowText(int row);
const char* ItemText(int item);
// Nine description lines: index 0 the user menu, 1..29 the items.
const char* const* Description(int index);

// The user menu as shown: the module table's list (the menu's own default 1, 3, 4, 5, 7,
// 16, 24, 2 when its count is 0 or less), items outside 1..29 left out, at most 8 entries.
std::vector<int> UserItems(int count, const int* items);

// The letter menu's descriptor (first row 4, spacing 1, columns at 3, 30 and 55 holding the
// user entries, 18 and 18 rows) and its grid of option numbers (18 x 3, column-major, 0 for
// the empty places).
struct Layout {
  std::vector<int> user;
  std::vector<std::uint8_t> descriptor;
  std::vector<std::uint8_t> grid;
  int count() const { return static_cast<int>(user.size()); }
  int itemOf(int option) const;         // item of option t
  bool empty(int option) const;         // an empty main-menu row
};
Layout MakeLayout(const std::vector<int>& user);

// Option the cursor starts on for the item word.
int StartOption(const Layout& layout, int item);
// Column move of PgUp (73), Left (75), Right (77) or PgDn (81) from option t; 0 for another key.
int ColumnMove(const Layout& layout, int scan, int t);

// Screen parts.
void DsplBox(int row, int column, int width, int height, const char* title);
void DsplInfoBox(int row, int column, int width, int height);
void DsplInfo(int index);
void DsplMemLine();
void GetMemSizes(std::uint16_t& conventional, std::uint16_t& expanded, std::uint16_t& extended);
void EMSMEM(std::int32_t& total, std::int32_t& free);
int ISEMMD();

int FindProgram(const char* name);      // 1 when the program file is found
int CheckProgram(int item);             // 1 when found, else the message and 0

int SelectModule(std::int16_t& item);   // 0 a module chosen and found, 1 Esc
int RunMenu(std::int16_t& item);
void MNWIND();
[[noreturn]] void MNMAIN();
// The menu's own stop routine: conf_zor written, the screen blanked, exit code 0.
[[noreturn]] void SZORX(std::int16_t status);

}  // namespace zor::menu
