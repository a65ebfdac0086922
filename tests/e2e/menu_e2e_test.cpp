// The suite in a real terminal: the launcher starts the menu, a stand-in module is run for
// its item and hands back, the menu's cursor follows the item word, Esc ends with 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace {

using zor::testing::TempDir;
using zor::testing::Tmux;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(MenuInTmux, LauncherMenuStubModuleAndBack) {
  TempDir dir;
  const std::string bin = ZOR_BIN_DIR;
  ASSERT_EQ(::symlink((bin + "/zor_stub").c_str(), "zor_bas"), 0);
  std::filesystem::create_directories("sys");
  TempDir::write("sys/view", "#!/bin/sh\necho system view > view.ran\n");
  ::chmod("sys/view", 0755);
  Tmux tmux(bin + "/zor", dir.path(), 80, 25, "ZOR= PATH=" + dir.path() + "/sys:/usr/local/bin:/usr/bin:/bin");

  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  ASSERT_TRUE(tmux.waitFor("ZOR:VELANDRIKA"));
  auto screen = lines(tmux.screen());
  ASSERT_GE(screen.size(), 25u);
  EXPECT_EQ(screen[0], "┌─────────────────────────┐┌───────────────────────────────────────────────────┐");
  EXPECT_EQ(screen[3], "│ d - Data management     ││ d - Data management      a - ANOVA/MANOVA         │");
  EXPECT_EQ(screen[12], "┌───────── INFO ──────────┐│ o - nOnlinear models     x - eXperimental design  │");
  EXPECT_EQ(screen[22], "└─────────────────────────┘└──────────── <space>-execute  <esc>-exit  F9-help ─┘");
  EXPECT_EQ(screen[24].rfind(" ZOR:VELANDRIKA            Available memory, conv: ", 0), 0u) << screen[24];

  // Item 24: "view" along PATH is a system program, never the module.
  tmux.send("1");
  ASSERT_TRUE(tmux.waitFor(" File view.exe not found."));
  EXPECT_NE(tmux.screen().find("press any key"), std::string::npos);
  tmux.send("x");
  ASSERT_TRUE(tmux.waitFor("ZOR:VELANDRIKA"));
  EXPECT_FALSE(std::filesystem::exists("view.ran"));

  // "B" runs the stand-in for item 3, handed keep-screen 1 and the item; its normal end (211)
  // brings the menu back with the cursor on that item.
  tmux.send("B");
  ASSERT_TRUE(tmux.waitFor("STUB zor_bas item 3; handed keep 1 word 3"));
  tmux.send("q");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("STUB zor_bas item 3"));
  // A confirmed break writes 0: the cursor is on the first user entry.
  tmux.send("C-c");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  // The first user entry is the data manager: it starts, and with no file loaded Esc ends it.
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("ZOR:VELANDRIKA"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);

  EXPECT_EQ(TempDir::read("stub.log"),
            "STUB zor_bas item 3; handed keep 1 word 3\nSTUB zor_bas item 3; handed keep 1 word 3\n");
  std::string conf = TempDir::read("conf_zor");
  ASSERT_GE(conf.size(), 5u * 81);
  EXPECT_EQ(conf.substr(4 * 81 + 45, 5), "    0");  // keep-screen word after the menu's stop
  EXPECT_EQ(conf.substr(4 * 81 + 60, 5), "    0");  // item word
}

TEST(MenuInTmux, CtrlCAsksAndYesEndsTheSuite) {
  TempDir dir;
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor", dir.path(), 80, 25, "ZOR=");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("C-c");
  ASSERT_TRUE(tmux.waitFor(" INTERRUPT the program and exit to DOS? (Y/N)"));
  tmux.send("n");
  tmux.send("Down");
  ASSERT_TRUE(tmux.waitFor("Descriptive statistics,"));
  tmux.send("C-c");
  ASSERT_TRUE(tmux.waitFor(" INTERRUPT the program and exit to DOS? (Y/N)"));
  tmux.send("y");
  EXPECT_EQ(tmux.waitExit(), 0);
}

}  // namespace
