// The spreadsheet grid: cases down, variables across, the case number or name at the left,
// variable numbers and names on top; this part draws it and browses the data sheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datamgmt/lineed.h"
#include "library/zorfil.h"

namespace zor::datmgmt {

// Display option bits.
enum : int { kOptCaseNames = 1, kOptSplitNames = 2, kOptFullNames = 4, kOptTextValues = 8, kOptEdit = 16, kOptBlock = 32 };

// View state, reset when a file is loaded.
struct GridView {
  int currentVariable = 0, firstVariable = 0;        // from 0
  std::int32_t currentCase = 0, firstCase = 0;       // from 0
  int options = 0;
  int autoMove = 0;  // after an entry: 0 none, 1 right, 2 left, 3 down, 4 up
  // The block, from 0; -1 for none. While marking, it spans the anchor and the cursor.
  int blockFirstVariable = -1, blockLastVariable = -1;
  std::int32_t blockFirstCase = -1, blockLastCase = -1;
  int anchorVariable = 0;
  std::int32_t anchorCase = 0;
  bool onCaseName = false;  // edit mode: the cursor stands on the case-name column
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
// The data sheet in edit mode: Enter keeps the changes in the work file, Esc abandons them.
int EditData();
// Search (and with replace, replacement after " Replace?") from the cell after the current
// one; the cursor stays on the last match. 1 when the entry was left with Esc.
int SearchCells(bool replace, bool& changed);
// Runs a block operation (0 delete, 1 copy to cursor, 2 move to cursor, 3 transpose) after
// its checks and question; 0 when the block changed.
int BlockOperation(int operation);
// Cases marked for deletion on the data sheet (edit mode); they go when the sheet is left
// with Enter.
CaseNumberSet& deletionMarks();
// Variables (numbers from 1) marked for deletion on the data sheet; they go with the cases.
CaseNumberSet& variableMarks();
// Removes the marked cases' records; the number removed.
int DeleteMarkedCases(zorfil::DataFile& file, const CaseNumberSet& marks);
// The code a new text value of the table gets: the largest code plus 1, rounded down; 1
// for an empty table.
double NextFreeCode(const std::vector<zorfil::TextValue>& table);
// The value a typed cell text stands for in variable j (from 0): empty for missing, a number,
// or a text value; a new text (refused with message 21 unless NameFromText takes it) is added
// through NewTextValue. 1 after a refusal or when the user declined.
int CellValue(zorfil::DataFile& file, int j, const std::string& text, zorfil::Value& result);
// " Add new alphanumeric value?", then " New text value: ... ; numeric code: " on the file
// line with the next free code offered: the text (NameFromText's form) added to the table of
// variable `owner` (from 0) with the code typed; 1 when declined, left or refused (27, 28).
int NewTextValue(zorfil::DataFile& file, int owner, const std::string& text, zorfil::Value& code);
// What the specifications sheet's <Alt> F defines and new variables there take.
struct SpecDefaults {
  int width = 8, decimals = 2;
  double missing = -9999;
  std::string longLabel;
};
SpecDefaults& specDefaults();
// The specifications sheet in browse mode until Enter or Esc.
int BrowseSpecs();
// The specifications sheet in edit mode: Left and Right choose the field (name, format,
// missing-data code, long label), F2, blank or a typed key edits it.
int EditSpecs();

}  // namespace zor::datmgmt
