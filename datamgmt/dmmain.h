// The data manager's main program: start-up, the reopening of the file the previous program
// left open, the menu bar with its six pull-downs and the way out.
#pragma once

namespace zor::datmgmt {

enum Pulldown : int { kNone = 0, kFile = 1, kProcess, kBrowse, kEdit, kOther, kHelp };

// The pull-down of an Alt letter's scan code, kNone for any other.
int MenuKey(int scan);

void StartUp();
// Reopens the data file named in the ZOR block (the name is cleared on failure).
void ReopenDataFile();
// The menu bar until the way out is taken; the work file is closed and deleted at the end.
void MenuBar();
// Asks about unsaved work; true when the program may end.
bool WayOut();

int FileMenu();
int ProcessMenu();
int BrowseMenu();
int EditMenu();
int OtherMenu();
int HelpMenu();

[[noreturn]] void DataMain();

}  // namespace zor::datmgmt
