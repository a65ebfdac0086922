// Excel worksheets in the data manager in a real terminal: a workbook gnumeric wrote is imported
// from the File pull-down (its first sheet, names from the first row), and the imported file is
// exported over it as an early worksheet that python3-xlrd reads back.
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

TEST(ExcelInTmux, ImportTheFirstSheetOfAWorkbookAndExportItOverTheWorkbook) {
  TempDir dir;
  std::filesystem::copy_file(zor::testing::fixture("gnumeric8.xls"), dir.path() + "/SCORES.XLS");
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_dat", dir.path(), 80, 25, std::string("ZOR=") + ZOR_BIN_DIR);
  ASSERT_TRUE(tmux.waitFor("Help/F9"));

  tmux.send("M-f");
  ASSERT_TRUE(tmux.waitFor("i - Import"));
  tmux.send("i");
  ASSERT_TRUE(tmux.waitFor("e - Excel"));
  tmux.send("e");
  ASSERT_TRUE(tmux.waitFor(" Enter imported file name: "));
  tmux.send("SCORES.XLS", true);  // the first key replaces the offer
  tmux.send("Enter");
  ASSERT_TRUE(zor::testing::importNamesFromFirstRow(tmux));
  ASSERT_TRUE(tmux.waitFor("7v * 4c"));
  ASSERT_TRUE(tmux.waitFor("1234.50"));
  ASSERT_TRUE(tmux.waitFor("80000."));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/SCORES.ZOR"));

  // Export, Excel, the texts as texts, over the workbook (kept as its ".BAK").
  tmux.send("M-f");
  ASSERT_TRUE(tmux.waitFor("e - Export"));
  tmux.send("e");
  ASSERT_TRUE(tmux.waitFor("e - Excel"));
  tmux.send("e");
  ASSERT_TRUE(zor::testing::exportTextsAsTexts(tmux));
  ASSERT_TRUE(tmux.waitFor("SCORES.XLS"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" File exists. Overwrite?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor("x - eXit"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/SCORES.BAK"));
  const std::string peer = zor::testing::run("/usr/bin/python3 -c \"import xlrd; s = xlrd.open_workbook('" +
                                             dir.path() + "/SCORES.XLS').sheet_by_index(0); "
                                             "print([s.row_values(r) for r in range(s.nrows)])\"");
  EXPECT_NE(peer.find("['ID', 'HEIGHT', 'NAME', 'MARRIED', 'DOUBLE', 'SHOUT', 'BIG']"), std::string::npos) << peer;
  EXPECT_NE(peer.find("[40000.0, '', 'ANN', 1.0, 80000.0, 'ANN!', 1.0]"), std::string::npos) << peer;
  EXPECT_NE(peer.find("[2.0, -0.25, 'ZO\xC3\xAB', 0.0, 4.0, 'ZO\xC3\xAB!', 1.0]"), std::string::npos) << peer;

  tmux.send("x");
  EXPECT_EQ(tmux.waitExit(), 211);  // back to the menu shell
}

}  // namespace
