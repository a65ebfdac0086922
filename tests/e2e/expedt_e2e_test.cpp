// The condition editor in a real terminal, through the demo's F2: a text value looked up in
// the data file, the include switch, an error shown in place and mended, and the OK question.
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

using zor::testing::TempDir;
using zor::testing::Tmux;

TEST(ConditionEditorInTmux, EditsCompilesAndConfirms) {
  TempDir dir;
  zor::testing::ZorFixture f;
  f.vars = {{.name = "AGE"}, {.name = "ANSWER", .texts = {{1, "NO"}, {2, "YES"}}}};
  f.cases = {{"", {31.0, 2.0}}};
  TempDir::write(dir.path() + "/demo.zor", f.build());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_demo", dir.path());
  ASSERT_TRUE(tmux.waitFor("ZOR frame demo"));
  tmux.send("F2");
  ASSERT_TRUE(tmux.waitFor("INCLUDE if:"));
  EXPECT_TRUE(tmux.waitFor("Type CASE SELECTION CONDITION."));
  EXPECT_TRUE(tmux.waitFor("F10 - review var.names"));
  tmux.send("\"V2='yes')\"", true);  // quoted for the shell that runs tmux
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Too many rigth brackets"));
  EXPECT_TRUE(tmux.waitFor("edit logical expression or ESCape"));
  tmux.send("DC");  // the cursor stands on the bracket
  tmux.send("F8");
  ASSERT_TRUE(tmux.waitFor("exclude IF:"));
  tmux.send("F1");
  ASSERT_TRUE(tmux.waitFor("Example 1: V1=0 OR V1=1"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("OK?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor("words: 2 1001 -1 exclude"));
  EXPECT_EQ(tmux.screen().find("exclude IF:"), std::string::npos) << tmux.screen();
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
}
