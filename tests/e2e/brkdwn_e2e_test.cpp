// Breakdowns in a real terminal: from the job panel's "b", a grouping variable and a dependent,
// the dialog, the table screen with its statistics window, and the way back.
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

using zor::testing::TempDir;
using zor::testing::Tmux;

TEST(BreakdownInTmux, GroupsMeansAndBackToThePanel) {
  TempDir dir;
  zor::testing::ZorFixture f;
  f.vars = {{.name = "GROUP"}, {.name = "SCORE"}};
  f.cases = {{"", {1.0, 2.0}}, {"", {1.0, 4.0}}, {"", {2.0, 5.0}}, {"", {2.0, 9.0}}, {"", {2.6, 7.0}}};
  TempDir::write(dir.path() + "/grp.zor", f.build());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path());
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("F1");
  ASSERT_TRUE(tmux.waitFor("Enter DATA file name"));
  tmux.send("grp.zor", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("grp.zor"));
  tmux.send("b");
  ASSERT_TRUE(tmux.waitFor("Enter independent variable list"));
  tmux.send("1", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Enter dependent variable list, (up to   2 variables)"));
  tmux.send("2", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("r - Reorder or select independent variables"));
  EXPECT_TRUE(tmux.waitFor("2 - SCORE"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("BREAKDOWN: v2 - SCORE"));
  // Codes 1 and 2 (2.6 counts under 2): means 3 and 7, SDs 1.414 and 2.
  std::string s = tmux.screen();
  EXPECT_NE(s.find("3.000"), std::string::npos) << s;
  EXPECT_NE(s.find("1.414"), std::string::npos) << s;
  tmux.send("Right");
  ASSERT_TRUE(tmux.waitFor("7.000"));
  tmux.send("t");
  ASSERT_TRUE(tmux.waitFor("Statistics:"));
  EXPECT_TRUE(tmux.waitFor("M = 5.4000"));  // the total mean 27/5
  EXPECT_TRUE(tmux.waitFor("F(1,3)= 5.760"));
  tmux.send("Escape");
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Breakdown"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Enter dependent variable list"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Enter independent variable list"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
}
