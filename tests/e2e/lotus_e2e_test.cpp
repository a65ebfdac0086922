// Lotus worksheets in the data manager in a real terminal: a three-dimensional file SheetJS
// wrote is imported from the File pull-down (its second sheet, names from the first row), and
// the imported file is exported as a release 3 worksheet that libwps's wks2csv reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/datamgmt/peer_support.h"
#include "tests/e2e/sheet_steps.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace {

using zor::testing::TempDir;
using zor::testing::Tmux;

// Clears a name box's offer and types `name`.
void typeName(const Tmux& tmux, const std::string& name) {
  tmux.send("Home");
  for (int i = 0; i < 40; ++i) tmux.send("DC");
  tmux.send(name, true);
  tmux.send("Enter");
}

TEST(LotusInTmux, ImportASheetOfAThreeDimensionalFileAndExportItAgain) {
  TempDir dir;
  std::filesystem::copy_file(zor::testing::fixture("sheetjs.wk3"), dir.path() + "/SALES.WK3");
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_dat", dir.path(), 80, 25, std::string("ZOR=") + ZOR_BIN_DIR);
  ASSERT_TRUE(tmux.waitFor("Help/F9"));

  tmux.send("M-f");
  ASSERT_TRUE(tmux.waitFor("i - Import"));
  tmux.send("i");
  ASSERT_TRUE(tmux.waitFor("l - Lotus"));
  tmux.send("l");
  ASSERT_TRUE(tmux.waitFor(" Enter imported file name: "));
  typeName(tmux, "SALES.WK3");
  ASSERT_TRUE(tmux.waitFor(" Lotus Release 3 "));
  ASSERT_TRUE(tmux.waitFor("(A-B)"));
  tmux.send("Home");
  tmux.send("DC");
  tmux.send("B", true);
  tmux.send("Enter");
  ASSERT_TRUE(zor::testing::importNamesFromFirstRow(tmux));
  ASSERT_TRUE(tmux.waitFor("2v * 2c"));
  ASSERT_TRUE(tmux.waitFor("      2.5  "));  // shown with the one decimal its numbers have
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/SALES.ZOR"));

  // Export, Lotus: Space steps the variant /2, /Symf, /3; the texts as texts.
  tmux.send("M-f");
  ASSERT_TRUE(tmux.waitFor("e - Export"));
  tmux.send("e");
  ASSERT_TRUE(tmux.waitFor("l - Lotus/2"));
  for (int i = 0; i < 3; ++i) tmux.send("Down");
  tmux.send("Space");
  ASSERT_TRUE(tmux.waitFor("l - Lotus/Symf"));
  tmux.send("Space");
  ASSERT_TRUE(tmux.waitFor("l - Lotus/3"));
  tmux.send("Enter");
  ASSERT_TRUE(zor::testing::exportTextsAsTexts(tmux));
  ASSERT_TRUE(tmux.waitFor("SALES.WK3"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" File exists. Overwrite?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor("x - eXit"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/SALES.BAK"));
  const std::string peer = zor::testing::run("cd '" + dir.path() + "' && wks2csv SALES.WK3");
  EXPECT_NE(peer.find("\"REGION\",\"SALES\""), std::string::npos) << peer;
  EXPECT_NE(peer.find("\"SOUTH\",\"3\""), std::string::npos) << peer;
  EXPECT_NE(peer.find("\"COAST\",\"2.5\""), std::string::npos) << peer;

  tmux.send("x");
  EXPECT_EQ(tmux.waitExit(), 211);  // back to the menu shell
}

}  // namespace
