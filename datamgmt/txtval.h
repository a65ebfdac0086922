// The text-values manager: the window in which a variable's text values and long value
// labels are listed, edited, sorted, added, deleted, copied from another variable or made from
// the case names, and stored into the work file on " O.K.?".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

// Bytes a table's long labels take in the label block: each its length + 5.
int LabelBytes(const std::vector<zorfil::TextValue>& entries);

// The working copy of one variable's text values.
struct AlphaCopy {
  int variable = 0;        // from 1
  bool changed = false;
  std::vector<zorfil::TextValue> entries;
};

// Sorts by code (mode 0 ascending, 1 descending) or by text (2 ascending, 3 descending).
void SortEntries(std::vector<zorfil::TextValue>& entries, int mode);
// Appends an entry with the next free code and the text 0xE0 and the code; 1 (message 28)
// when the table is full.
int AddEntry(AlphaCopy& copy);
// Stores a typed cell (column 0 text, 1 code, 2 label) into entry i; 0 stored, 1 refused
// after its message. `adding` picks message 27 for a duplicated code.
int StoreCell(AlphaCopy& copy, std::size_t i, int column, const std::string& text, bool adding);
// Appends the entries of variable `from` (from 1) whose code and text are not both present;
// the number copied (message 29 when none).
int CopyTextValues(AlphaCopy& copy, const zorfil::DataFile& file, int from);
// Appends a text value with the next free code for each case name not yet a text; the number
// added.
int TextValuesFromCaseNames(AlphaCopy& copy, const zorfil::DataFile& file);
// Stores the working copy, sorted by code, as the variable's table of the work file.
int ReplaceTextValues(const AlphaCopy& copy);

// The window for variable j (from 1): 2 when its text values were changed and stored, 0 when
// nothing was stored, 1 on failure. Browse mode only shows.
int AlphaManager(int j, bool edit);

}  // namespace zor::datmgmt
