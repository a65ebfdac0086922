// Help from the launcher in a real terminal: the menu's general help, the statistics
// module's help at the page of the job panel's screen and back, and the data manager's
// sheets listing their commands on F9.
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

using zor::testing::TempDir;
using zor::testing::Tmux;

namespace {

// The tests that load this file compare no figures from it; it only has to load so that the panel
// and the sheets can be opened.
void writeSurvey(const std::string& dir) {
  zor::testing::ZorFixture f;
  f.vars = {{.name = "A"}, {.name = "B"}};
  f.cases = {{"", {1.0, 2.0}}, {"", {2.0, 4.0}}, {"", {3.0, 5.0}}};
  TempDir::write(dir + "/survey.zor", f.build());
}

// The suite from its launcher, the programs and help files found through ZOR alone.
Tmux suite(const TempDir& dir) {
  const std::string bin = ZOR_BIN_DIR;
  // PATH holds just the system directories, so the build directory can be reached only through
  // ZOR. The object is constructed directly in the caller's variable, without a copy or a move of
  // the running session.
  return Tmux(bin + "/zor", dir.path(), 80, 25, "ZOR=" + bin + " PATH=/usr/bin:/bin");
}

}  // namespace

// F9 goes one layer deeper each time, from the menu to the hot-key window to the help, and each
// Escape comes back by one. The launcher ends with status 0, where a module started directly ends
// with 211.
TEST(HelpInTmux, MenuHotKeyWindowOpensTheGeneralHelp) {
  TempDir dir;
  Tmux tmux = suite(dir);
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("F9  - more help"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("general help 1"));
  EXPECT_TRUE(tmux.waitFor("ZOR/HELP: F1,2,...6;"));
  // Position 0 means that the help heading starts in the top left corner of the screen.
  EXPECT_EQ(tmux.screen().find("HELP  ZOR: THE SUITE"), 0u) << tmux.screen();
  tmux.send("F3");
  ASSERT_TRUE(tmux.waitFor("general help 3"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("M O U S E"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  EXPECT_EQ(tmux.screen().find("general help"), std::string::npos);
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST(HelpInTmux, CorrelationsPageOpensItsModulePageAndEnterSwitches) {
  TempDir dir;
  writeSurvey(dir.path());
  Tmux tmux = suite(dir);
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("B");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("F1");
  ASSERT_TRUE(tmux.waitFor("Enter DATA file name"));
  tmux.send("survey.zor", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("survey.zor"));
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("q - sQuare correlation matrix (one var.list)"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("F9  - more help"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("HELP  CORRELATIONS"));
  EXPECT_TRUE(tmux.waitFor("BAS/HELP:  Type page number"));
  // The page number shows that the help opened at the page for the correlations panel and not at
  // its beginning.
  EXPECT_NE(tmux.screen().find("page 5"), std::string::npos);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("general help 1"));
  // The second Enter comes back to the correlations page that was left, not to the first page of
  // the module's help.
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("HELP  CORRELATIONS"));
  tmux.send("4");  // a page by its number
  ASSERT_TRUE(tmux.waitFor("HELP  BREAKDOWNS AND ONE-WAY ANALYSIS OF VARIANCE"));
  // One Escape is enough after the switches and the page jump: they replace the page shown and add
  // no layers to go back through.
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("M O U S E"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("q - sQuare correlation matrix (one var.list)"));
  // From here each Escape ends one level: the correlations panel, then the statistics module, then
  // the launcher.
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST(HelpInTmux, SheetsListTheirCommandsOnF9) {
  TempDir dir;
  writeSurvey(dir.path());
  Tmux tmux = suite(dir);
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("D");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));
  tmux.send("f");
  ASSERT_TRUE(tmux.waitFor("l - Load"));
  tmux.send("l");
  tmux.send("survey.zor", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("File: survey.zor"));

  // Edit, Data: the command lines, a key closes them; F9 there goes on to the hot-key window.
  tmux.send("M-e");
  ASSERT_TRUE(tmux.waitFor("s - Specs"));
  tmux.send("d");
  ASSERT_TRUE(tmux.waitFor("<cr>-OK  <esc>-abandon  F9-Help"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("OPERATION       CASE-<Alt> VAR-<Ctrl>"));
  EXPECT_TRUE(tmux.waitFor("edit value             F2 or <space>"));
  EXPECT_TRUE(tmux.waitFor(" F9 - more help "));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("M O U S E"));
  // With a sheet underneath, the same window leads to the page on the data sheet instead of the
  // general help.
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("HELP  THE DATA SHEET"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("M O U S E"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("<cr>-OK  <esc>-abandon  F9-Help"));
  // The command lines were closed on the way in, so the way back skips them and ends at the sheet
  // itself.
  EXPECT_EQ(tmux.screen().find("OPERATION"), std::string::npos);
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));

  // Browse, Data (F7 in a pull-down) shows the browse lines.
  tmux.send("M-b");
  ASSERT_TRUE(tmux.waitFor("d - Data  (F7)"));
  tmux.send("d");
  ASSERT_TRUE(tmux.waitFor("<cr> or <esc>-exit   F9-Help"));
  tmux.send("F9");
  // The edit sheet lists "edit value" for these same keys, so this text tells the two lists apart.
  ASSERT_TRUE(tmux.waitFor("review full cell       F2 or <space>"));
  // The first key only closes the list; the Escape after it leaves the sheet.
  tmux.send("Space");
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));

  // Edit, Specs.
  tmux.send("M-e");
  ASSERT_TRUE(tmux.waitFor("s - Specs"));
  tmux.send("s");
  ASSERT_TRUE(tmux.waitFor("Long Label"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("recalculate Var/aLL           V/L"));
  EXPECT_TRUE(tmux.waitFor("define deFaults            <Alt> F"));
  tmux.send("Space");
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));
  // Nothing was changed in the sheets, so the data manager ends without asking about a save and
  // the menu comes straight back.
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);
}
