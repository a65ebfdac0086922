// The data manager's own message tables, numbered from 0: 98 error texts, 22 yes/no
// questions and 5 questions that also take Esc. The library's numbered messages and
// questions are routed to the first two tables.
#pragma once

namespace zor::datmgmt {

inline constexpr int kErrCount = 98, kConfirmCount = 22, kAskSaveCount = 5;

const char* errText(int n);      // "" out of range
const char* confirmText(int n);
const char* askSaveText(int n);
bool errBeeps(int n);            // all but the notes

// Message n in the message box; beeps (and so marks the batch error) unless it is a note.
void ErrMsg(int n);
// " (Y/N) ": 1 yes, 0 no.
int ConfirmMsg(int n);
// " (Y/N/<esc>) ": 1 yes, 0 no, -1 Esc.
int AskSave(int n);

// Routes the library's numbered messages and questions to these tables.
void installDataMessages();

}  // namespace zor::datmgmt
