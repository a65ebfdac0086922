// The selection-conditions file dialogues of the statistics module: loading a *.sel file
// (OPNCND), saving the condition in force (SAVCND, ASKSAV), the width check, and the F8
// dialogue of the F-key strip (SELDLG).
//
// SAVCND never writes over the open data file, and asks before it replaces a file that is not
// a selection-conditions file; an older selection file of the same name is replaced silently.
#pragma once
#include <functional>

#include "library/expcmp.h"

namespace zor::basic {

// The kind table of the condition-file routines (RETSAV): 1 case selection, 2 recodes.
struct CondKind {
  int fileKind;
  const char* title;  // "CASE SELECT CONDITION ?"
  const char* label;  // the word between double quotes, 8 characters
  char letter;        // the extension letter proposed
};
const CondKind& condKind(int kind);

// Opens a selection-conditions file and loads its record into INCLUD. given: name40 is used as
// it is, else the user is asked. 0 loaded (name40 and text80 set), 1 cancelled or failed,
// 2 refused by the header check.
int OPNCND(bool given, int unit, int row, int kind, char* name40, char* text80);
// Asks for a name and saves the condition; 1 cancelled, 0 saved.
int SAVCND(int unit, int row, int kind);
// Question 9, and SAVCND on unit 5 on yes.
void ASKSAV();
// 1 (and the data file's width back in ZOR88) when the selection file's width differs.
int WIDCHK(int dataWidth);
void GONEWARN(int row, const char* name40);

// The selection editor that "e" runs (the two-line editing screen); none by default.
using SelectionEditor = std::function<int(INCLUD&)>;
SelectionEditor setSelectionEditor(SelectionEditor editor);

// The F8 dialogue at the strip's row: redraw is set when the strip must be redrawn, asksave
// when the condition is to be offered for saving at the next redraw.
void SELDLG(int row, bool& redraw, bool& asksave);

}  // namespace zor::basic
