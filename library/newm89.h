// Letter menus. NEWM89 takes one key at a time: the caller reads a key, hands it over (a
// character with arrows 0, the scan code of an extended key with arrows 1) and acts on the
// exit code; the menu repaints itself. ARROWS is the two-dimensional cursor mover that other
// grids use too, with scrolling; GTMJOB paints the options.
//
// Menu descriptor (bytes): first row r0, row spacing d, options n, menu columns m, the m
// screen columns, the m option counts, the n text lengths (0 an empty place), the texts.
// Options are numbered column by column; option j of a menu column stands at row
// j x d + r0 - d. The option grid is column-major (rows per column x columns), each cell the
// option number shown there or 0.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zor {

// Exit codes of NEWM89.
enum : int { kMenuStay = 0, kMenuForward = 1, kMenuBackward = 2, kMenuNotMine = 3 };

void NEWM89(int mode, int paintOnly, int arrows, int& key, int& row, int& column, int rows, int columns,
            int marking, const std::uint8_t* descriptor, const std::uint8_t* grid, std::uint32_t& marks,
            int& current, int& exit);

// 0 when the key moved the position or the offsets, 1 when it is not a movement key or the
// move would leave the grid without wrap. Positions are 1-based within the visible window;
// offsets count the rows and columns scrolled off.
int ARROWS(int key, int& row, int& column, int& rowOffset, int& columnOffset, int visibleRows,
           int visibleColumns, int totalRows, int totalColumns, int wrap);

void GTMJOB(int current, std::uint32_t marks, const std::uint8_t* descriptor, int highlight, int markAttribute);

// Hot key of option k (1-based): its first character, minus the scan code for an "F1".."F10"
// option, 0 for an empty place.
int menuHotKey(const std::uint8_t* descriptor, int k);

// Builders for callers: the descriptor from its parts (one entry a menu column: its screen
// column and its option texts) and the grid with the options of each column from row 1.
struct MenuColumn {
  int screenColumn;
  std::vector<std::string> texts;
};
std::vector<std::uint8_t> menuDescriptor(int firstRow, int spacing, const std::vector<MenuColumn>& columns);
std::vector<std::uint8_t> menuGrid(const std::uint8_t* descriptor, int rows);

}  // namespace zor
