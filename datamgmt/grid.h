// The spreadsheet grid: cases down, variables across, the case number or name at the left,
// variable numbers and names on top; this part draws it and browses the data sheet.
#pragma once
#include <cstdint>
#include <string>

#include "library/zorfil.h"

namespace zor::datmgmt {

// Display option bits.
enum : int { kOptCaseNames = 1, kOptSplitNames = 2, kOptFullNames = 4, kOptTextValues = 8, kOptEdit = 16, kOptBlock = 32 };

// View state, reset when a file is loaded.
struct GridView {
  int currentVariable = 0, firstVariable = 0;        // from 0
  std::int32_t currentCase = 0, firstCase = 0;       // from 0
  int options = 0;
};
GridView& gridView();
void resetGridView();

// A cell's text in a column of the given width: the formatted value, blanks when missing,
// the text value in its place with option 8.
std::string cellText(const zorfil::DataFile& file, std::int32_t c, int j, int width, int options);
// The column width of variable j.
int columnWidth(const zorfil::DataFile& file, int j, int options);
// The status line's counts: "10v * 10c /E".
std::string countsText(const zorfil::DataFile& file);

// Draws the grid of the loaded file; 0, or 1 when nothing can be shown.
int GridScreen();
// The data sheet in browse mode until Enter or Esc.
int BrowseData();
// One row of the specifications sheet: number, name, format, missing-data code, long label.
std::string specsRow(const zorfil::DataFile& file, int j);
// The specifications sheet in browse mode until Enter or Esc.
int BrowseSpecs();

}  // namespace zor::datmgmt
