// Case selection and weight of the data manager: the condition in memory (INCLUD), its
// *.sel file, and the weight variable. Selection state of the ZOR block: 3 a selection file
// holds the condition in memory (it travels to the next program), 2 or 1 no such file. A
// condition changed since it was loaded or saved is the data manager's own flag
// (DM().selectionChanged): a fresh start with state 2 holds no condition and asks nothing.
#pragma once
#include <string>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

// The condition is applied.
bool& selectionActive();
// The selection file's 80-character description.
std::string& selectionText();

// Loads the named selection file for the loaded data file: 0 loaded (state 3, selection on),
// 1 failed (reported; the previous selection stays), -1 Esc at the save question.
int LoadSelection(const std::string& name);
// At program start: the selection file named in the ZOR block when the state is 3, taken
// without questions; one of another width is dropped silently. 0 loaded.
int PendingSelection();
// Writes the condition in memory as the named selection file: 0 saved (state 3), 1 failed.
int SaveSelection(const std::string& name);

// The selection is switched on and holds a condition.
bool SelectionInForce();
// The cases the condition keeps (keep[c - 1] for case c): every case while no selection is
// in force.
std::vector<bool> SelectedCases(const zorfil::DataFile& file);

// The " SELECT CASES: " window.
void SelectCases(int row, int column);
// The " Define weight: " window.
void DefineWeight(int row, int column);
// Weighting is on when the stored number is positive; this folds a number beyond the
// variables back to variable 1, off.
void CheckWeight(int variables);

}  // namespace zor::datmgmt
