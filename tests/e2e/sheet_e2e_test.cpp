// Worksheets in a real terminal: a data file exported from the File pull-down as an Excel
// worksheet, imported back with its names row and case names, and the named ranges of a
// workbook that LibreOffice wrote picked from the ranges window's F1 list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

namespace {

using zor::testing::TempDir;
using zor::testing::Tmux;

// Waits until the screen no longer shows the text.
bool vanishes(const Tmux& tmux, const std::string& text) {
  for (int i = 0; i < 300; ++i) {
    if (tmux.screen().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "screen kept \"" << text << "\":\n" << tmux.screen();
  return false;
}

// The File pull-down's item: true once its first window shows the title.
bool fileItem(const Tmux& tmux, const std::string& key, const std::string& title) {
  tmux.send("f");
  if (!tmux.waitFor("l - Load")) return false;
  tmux.send(key);
  return tmux.waitFor(title);
}

// File, Import, Excel and the file's name: true once its options show.
bool importExcel(const Tmux& tmux, const std::string& name) {
  if (!fileItem(tmux, "i", " Import from: ")) return false;
  tmux.send("e");
  if (!tmux.waitFor(" Enter imported file name: ")) return false;
  tmux.send(name, true);
  tmux.send("Enter");
  return tmux.waitFor(" Import options ");
}

TEST(SheetInTmux, ExcelExportImportAndNamedRanges) {
  TempDir dir;
  zor::testing::ZorFixture f;
  f.width = 8;
  f.caseNameLength = 4;
  f.vars = {{.name = "     AGE", .columnWidth = 4, .decimals = 0},
            {.name = "  WEIGHT", .columnWidth = 7, .decimals = 2}};
  f.cases = {{"ann", {31.0, 61.25}}, {"bob", {47.0, -9999.0}}, {"cy", {52.0, 80.5}}};
  TempDir::write("survey.zor", f.build());
  std::filesystem::copy_file(std::string(ZOR_SOURCE_DIR) + "/tests/datamgmt/data/lofice8.xls", dir.path() + "/lofice8.xls");
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_dat", dir.path(), 80, 25, "ZOR=");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));

  ASSERT_TRUE(fileItem(tmux, "l", " Enter file name: "));
  tmux.send("survey", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" BROWSE "));

  // Export: Excel with the case names, under the offered name.
  ASSERT_TRUE(fileItem(tmux, "e", " Export to: "));
  tmux.send("e");
  ASSERT_TRUE(tmux.waitFor("n - variable Names:"));
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("c - Case names:              YES"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("survey.XLS"));
  tmux.send("Enter");
  ASSERT_TRUE(vanishes(tmux, " Save exported file as: "));
  ASSERT_TRUE(std::filesystem::exists(dir.path() + "/survey.XLS")) << tmux.screen();

  // Import: names from the first row, the first column the case names, saved as back.ZOR.
  ASSERT_TRUE(importExcel(tmux, "survey.xls"));
  tmux.send("n");
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("from 1st row"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" Save imported file as: "));
  tmux.send("back", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("File: back.ZOR  2v * 3c"));
  ASSERT_TRUE(tmux.waitFor("AGE")) << tmux.screen();
  const std::string grid = tmux.screen();
  EXPECT_NE(grid.find("WEIGHT"), std::string::npos) << grid;
  EXPECT_NE(grid.find("  80.50"), std::string::npos) << grid;  // two decimals, as the numbers have
  EXPECT_NE(grid.find("  52."), std::string::npos) << grid;

  // A workbook of two sheets with named ranges: F1 lists them; the second, one column of the
  // first sheet, is taken.
  ASSERT_TRUE(importExcel(tmux, "lofice8.xls"));
  tmux.send("c");  // no case names this time
  tmux.send("r");
  ASSERT_TRUE(tmux.waitFor(" F1:review ranges "));
  ASSERT_TRUE(tmux.waitFor("s - Sheets:                  A"));
  tmux.send("F1");
  ASSERT_TRUE(tmux.waitFor(" N A M E D  R A N G E S "));
  ASSERT_TRUE(tmux.waitFor("Heights           A:B2..A:B5"));
  tmux.send("Down");
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("v - Vars:                    B"));
  tmux.send("Enter");
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" Save imported file as: "));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("File: lofice8.ZOR  1v * 3c")) << tmux.screen();
  ASSERT_TRUE(tmux.waitFor("1234.5")) << tmux.screen();
  // Nothing of the windows is left on the grid.
  const std::string last = tmux.screen();
  EXPECT_EQ(last.find("R A N G E S"), std::string::npos) << last;
  EXPECT_EQ(last.find("Import options"), std::string::npos) << last;
}

}  // namespace
