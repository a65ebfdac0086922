// The data manager in a real terminal, started from the menu shell: a new file is created,
// browsed, edited in one cell, given a header line and saved (the previous version kept as
// ".BAK"), then loaded again in a second visit; each visit ends back in the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace {

using zor::testing::TempDir;
using zor::testing::Tmux;

// Other, Header line: the text typed in front of the line, Enter.
bool editHeader(const Tmux& tmux, const std::string& text) {
  tmux.send("o");
  if (!tmux.waitFor("h - Header line")) return false;
  tmux.send("h");
  if (!tmux.waitFor(" Header line: ")) return false;
  tmux.send(text, true);
  tmux.send("Enter");
  return true;
}

// File, Create, New: the name, the number of variables when given, then O.K.; true once the
// new file is browsed.
bool createFile(const Tmux& tmux, const std::string& name, const std::string& variables) {
  tmux.send("f");
  if (!tmux.waitFor("c - Create")) return false;
  tmux.send("c");
  if (!tmux.waitFor(" Create new file: ")) return false;
  tmux.send("n");
  if (!tmux.waitFor(" Enter name of new file: ")) return false;
  tmux.send(name, true);
  tmux.send("Enter");
  if (!tmux.waitFor(name + ".ZOR")) return false;
  if (!variables.empty()) {
    tmux.send("v");
    tmux.send(variables, true);
    tmux.send("Enter");
  }
  tmux.send("Enter");
  if (!tmux.waitFor(" O.K.?")) return false;
  tmux.send("y");
  return tmux.waitFor(" BROWSE ");
}

TEST(ZorDatInTmux, CreateBrowseSaveAndLoadFromTheMenu) {
  TempDir dir;
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor", dir.path(), 80, 25, "ZOR=");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("D");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));

  ASSERT_TRUE(createFile(tmux, "mydata", "3"));
  ASSERT_TRUE(tmux.waitFor("VAR1     VAR2     VAR3"));
  EXPECT_EQ(TempDir::read("mydata.ZOR").size(), 512u + 10 * 3 * 8);

  // The data sheet from the Browse pull-down; Esc back to the bar.
  tmux.send("M-b");
  ASSERT_TRUE(tmux.waitFor("d - Data  (F7)"));
  tmux.send("d");
  ASSERT_TRUE(tmux.waitFor("<cr> or <esc>-exit   F9-Help"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));

  // Edit, Data: 12.5 typed into case 1 of the second variable.
  tmux.send("M-e");
  ASSERT_TRUE(tmux.waitFor("s - Specs"));
  tmux.send("d");
  ASSERT_TRUE(tmux.waitFor("<cr>-OK  <esc>-abandon  F9-Help"));
  tmux.send("Right");
  tmux.send("12.5", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("12.50"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" O.K.?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));

  // A header line makes the file unsaved; Save keeps the old version as .BAK.
  ASSERT_TRUE(editHeader(tmux, "Survey91"));
  tmux.send("M-f");
  ASSERT_TRUE(tmux.waitFor("s - Save"));
  tmux.send("s");
  ASSERT_TRUE(tmux.waitFor(" O.K. File saved."));
  tmux.send("Space");
  tmux.send("x");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  EXPECT_NE(TempDir::read("mydata.ZOR").find("Survey91"), std::string::npos);
  EXPECT_EQ(TempDir::read("mydata.BAK").find("Survey91"), std::string::npos);
  EXPECT_EQ(TempDir::read("mydata.BAK").size(), 752u);
  // The 8-byte real 12.5 as the second value of case 1; the old version still has the code.
  const std::string twelveAndAHalf("\0\0\0\0\0\0\x29\x40", 8);
  EXPECT_EQ(TempDir::read("mydata.ZOR").substr(512 + 8, 8), twelveAndAHalf);
  EXPECT_NE(TempDir::read("mydata.BAK").substr(512 + 8, 8), twelveAndAHalf);
  EXPECT_FALSE(std::filesystem::exists("~ZOR.3"));

  // Second visit: the file is reopened from conf_zor and shown; an unsaved change asks on the
  // way out, and "n" leaves the file on disk as it was.
  tmux.send("D");
  ASSERT_TRUE(tmux.waitFor("File: mydata.ZOR"));
  EXPECT_TRUE(std::filesystem::exists("~ZOR.3"));
  ASSERT_TRUE(editHeader(tmux, "X"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor(" File not saved. SAVE?"));
  tmux.send("n");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  EXPECT_EQ(TempDir::read("mydata.ZOR").find("XSurvey91"), std::string::npos);
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);
}

}  // namespace

namespace {

// F9, F10 reviews the loaded file's variable names; before a file is loaded it says so.
TEST(ZorDatInTmux, HotKeyWindowReviewsTheLoadedFilesVariables) {
  TempDir dir;
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_dat", dir.path(), 80, 25, "ZOR=");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("F10 - review data specs"));
  tmux.send("F10");
  ASSERT_TRUE(tmux.waitFor(" First load/import/create file."));
  tmux.send("Escape");
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));
  ASSERT_TRUE(createFile(tmux, "mydata", "3"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("F10 - review data specs"));
  tmux.send("F10");
  ASSERT_TRUE(tmux.waitFor("V A R I A B L E  L I S T"));
  EXPECT_TRUE(tmux.waitFor("VAR1"));
  EXPECT_TRUE(tmux.waitFor("VAR3"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("F10 - review data specs"));
  EXPECT_EQ(tmux.screen().find("V A R I A B L E"), std::string::npos);
}

}  // namespace

namespace {

// A condition entered and not saved: on the way out "n" to both questions; the next visit
// starts without a condition and asks nothing, and a text typed into a cell asks before it
// becomes a text value, which the saved file keeps in upper case.
TEST(ZorDatInTmux, UnsavedSelectionThroughARestartAndANewTextValue) {
  TempDir dir;
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor", dir.path(), 80, 25, "ZOR=");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("D");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));
  ASSERT_TRUE(createFile(tmux, "seldata", "2"));
  tmux.send("M-o");
  ASSERT_TRUE(tmux.waitFor("s - Select (F8)"));
  tmux.send("s");
  ASSERT_TRUE(tmux.waitFor(" SELECT CASES: "));
  tmux.send("e");
  ASSERT_TRUE(tmux.waitFor("INCLUDE if:"));
  tmux.send("V1=1", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("OK?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor("s - Status: ON "));
  tmux.send("Enter");
  tmux.send("Escape");  // Esc in a pull-down is the way out
  ASSERT_TRUE(tmux.waitFor(" Selection conditions not saved. SAVE?"));
  tmux.send("n");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));

  tmux.send("D");
  ASSERT_TRUE(tmux.waitFor("File: seldata.ZOR"));
  tmux.send("M-e");
  ASSERT_TRUE(tmux.waitFor("s - Specs"));
  tmux.send("d");
  ASSERT_TRUE(tmux.waitFor("<cr>-OK  <esc>-abandon  F9-Help"));
  tmux.send("red", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" Add new alphanumeric value?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor(" New text value: RED; numeric code:"));
  tmux.send("Enter");
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" O.K.?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor(" BROWSE "));
  tmux.send("M-o");
  ASSERT_TRUE(tmux.waitFor("s - Select (F8)"));
  tmux.send("s");
  ASSERT_TRUE(tmux.waitFor("s - Status: OFF"));
  tmux.send("Enter");
  tmux.send("M-f");  // from the Other pull-down to the File one
  ASSERT_TRUE(tmux.waitFor("s - Save"));
  tmux.send("s");
  ASSERT_TRUE(tmux.waitFor(" O.K. File saved."));
  tmux.send("Space");
  tmux.send("x");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  EXPECT_FALSE(tmux.screen().find("Selection conditions not saved") != std::string::npos);
  EXPECT_NE(TempDir::read("seldata.ZOR").find("RED     "), std::string::npos);
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);
}

}  // namespace
