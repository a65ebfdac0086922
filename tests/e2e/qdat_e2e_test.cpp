// The quick data editor in a real terminal: one edit of a value, written in place, and the
// usage line without a file name.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

using zor::testing::TempDir;
using zor::testing::Tmux;

namespace {

std::string bin(const std::string& program) { return std::string(ZOR_BIN_DIR) + "/" + program; }

}  // namespace

TEST(QuickEditorInTmux, EditsOneValueInPlaceAndExitsWithZero) {
  TempDir dir;
  zor::testing::ZorFixture f;
  f.header = "Clinic visits";
  f.vars = {{.name = "WEIGHT", .columnWidth = 7, .decimals = 1}, {.name = "PULSE", .columnWidth = 5, .decimals = 0}};
  for (int c = 1; c <= 10; ++c) f.cases.push_back({"", {60.0 + c, 70.0 + c}});
  std::string before = f.build();
  TempDir::write("my data;$1.zor", before);
  // One argument holding a blank, ";" and "$", quoted for the shell that tmux runs.
  Tmux tmux(bin("zor_qdat") + " 'my data;\\$1.zor'", dir.path());
  ASSERT_TRUE(tmux.waitFor(" ZOR QUICK EDITOR "));
  ASSERT_TRUE(tmux.waitFor("2v * 10c /N"));
  EXPECT_TRUE(tmux.waitFor(" File: my data;$1.zor"));
  EXPECT_TRUE(tmux.waitFor("   62.0    72"));
  tmux.send("Down");
  tmux.send("Right");
  tmux.send("F2");
  ASSERT_TRUE(tmux.waitFor(" Value of current data cell: 72"));
  tmux.send("x", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("WRONG VALUE"));
  tmux.send("BSpace");
  tmux.send("123", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("   62.0   123"));
  tmux.send("F6");
  ASSERT_TRUE(tmux.waitFor("Clinic visits"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("<esc>-exit  F9-Help"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Exit QUICK EDITOR (Y/N) ?"));
  tmux.send("y");
  EXPECT_EQ(tmux.waitExit(), 0);
  // Only the four bytes of case 2, variable 2 changed: 123 as a 4-byte real.
  std::string expected = before;
  std::size_t at = f.offsetOf("data") + 1 * 8 + 4;
  expected.replace(at, 4, std::string("\x00\x00\xF6\x42", 4));
  EXPECT_EQ(TempDir::read("my data;$1.zor"), expected);
}

TEST(QuickEditorInTmux, WithoutANameTheUsageLine) {
  TempDir dir;
  Tmux tmux(bin("zor_qdat") + " > usage.txt", dir.path());  // the pane may close before a capture
  EXPECT_EQ(tmux.waitExit(), 0);
  EXPECT_EQ(TempDir::read("usage.txt"), " To call ZOR: QUICK EDITOR, enter: ZOR_QDAT filename\n");
}
