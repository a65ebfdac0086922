// Case selection and weight of the data manager: the condition in memory (INCLUD), its
// *.sel file, and the weight variable. Selection state of the ZOR block: 3 a file holds the
// condition in memory, 2 changed and not saved, 1 none.
#pragma once
#include <string>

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

// The " SELECT CASES: " window.
void SelectCases(int row, int column);
// The " Define weight: " window.
void DefineWeight(int row, int column);
// Weighting is on when the stored number is positive; this folds a number beyond the
// variables back to variable 1, off.
void CheckWeight(int variables);

}  // namespace zor::datmgmt
