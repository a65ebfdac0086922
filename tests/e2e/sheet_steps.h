// Steps of the spreadsheet imports and exports from the data manager's File pull-down, shared by
// the Excel and Lotus runs in a real terminal.
#pragma once
#include "tests/support/tmux.h"

namespace zor::testing {

// At " Import options ": names from the first row, the offered save name; true at the sheet.
inline bool importNamesFromFirstRow(const Tmux& tmux) {
  if (!tmux.waitFor(" Import options ")) return false;
  tmux.send("n");
  if (!tmux.waitFor("from 1st row")) return false;
  tmux.send("Enter");
  if (!tmux.waitFor(" Save imported file as: ")) return false;
  tmux.send("Enter");
  return tmux.waitFor(" BROWSE ");
}

// At " Export options ": the texts as texts (not their codes); true at the save box.
inline bool exportTextsAsTexts(const Tmux& tmux) {
  if (!tmux.waitFor(" Export options ")) return false;
  tmux.send("t");
  if (!tmux.waitFor(" Text variables ")) return false;
  tmux.send("a");
  tmux.send("n");
  tmux.send("Enter");
  tmux.send("Enter");
  return tmux.waitFor(" Save exported file as: ");
}

}  // namespace zor::testing
