// Steps of the statistics module's tmux runs: a data file chosen on the strip, a square
// correlation job of all variables up to its execution.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux.h"

namespace zor::testing {

inline void chooseFile(const Tmux& tmux, const std::string& name = "survey.zor", const std::string& shown = "survey.zor") {
  tmux.send("F1");
  ASSERT_TRUE(tmux.waitFor("Enter DATA file name"));
  tmux.send(name, true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(shown));
}

// The square correlation job of all variables, up to its execution.
inline void squareJobOfAll(const Tmux& tmux) {
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("q - sQuare correlation matrix (one var.list)"));
  tmux.send("q");
  ASSERT_TRUE(tmux.waitFor("Enter variable list"));
  tmux.send("'*'", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(": [3*3]"));
  tmux.send("Enter");
}

}  // namespace zor::testing
