// Quick VQL in a real terminal, from the menu shell: a program file loaded into the window,
// a syntax error shown and mended in the program editor, the run over the cases, and the
// result saved with the data file.
#include <gtest/gtest.h>

#include <string>

#include "library/zorfil.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

namespace {

using zor::testing::TempDir;
using zor::testing::Tmux;

TEST(QvqlInTmux, LoadMendExecuteAndSave) {
  TempDir dir;
  zor::testing::ZorFixture f;
  f.vars = {{.name = "A"}, {.name = "B"}, {.name = "C"}};
  f.cases = {{"", {1.0, 10.0, 0.0}}, {"", {2.0, 20.0, 0.0}}, {"", {3.0, 30.0, 0.0}}};
  TempDir::write("d.zor", f.build());
  TempDir::write("prog.QVL", "C := A + B\r\nIF A = 2 THEN DELETE;\r\nB := Sqrt(-A)\r\n");
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor", dir.path(), 80, 25, "ZOR=");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("D");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));
  tmux.send("M-f");
  ASSERT_TRUE(tmux.waitFor("l - Load"));
  tmux.send("l");
  tmux.send("d.zor", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("3v * 3c"));

  tmux.send("M-p");
  ASSERT_TRUE(tmux.waitFor("q - Quick VQL"));
  tmux.send("q");
  ASSERT_TRUE(tmux.waitFor(" Quick VQL "));
  tmux.send("l");
  ASSERT_TRUE(tmux.waitFor(" Enter program name: "));
  tmux.send("prog", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Program: prog.QVL"));
  tmux.send("x");  // the first line has no ";"
  ASSERT_TRUE(tmux.waitFor(" Quick VQL Compiler 1A. Syntax error:"));
  ASSERT_TRUE(tmux.waitFor(" \";\" expected."));
  tmux.send("Space");
  ASSERT_TRUE(tmux.waitFor(" Quick VQL program "));
  ASSERT_TRUE(tmux.waitFor(" 2:1 "));  // the cursor on the fault
  tmux.send("Up");
  tmux.send("End");
  tmux.send("'\\;'", true);
  ASSERT_TRUE(tmux.waitFor(" 1:12 "));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Program: prog.QVL"));
  tmux.send("x");  // Sqrt(-A) stops the run: nothing changes
  ASSERT_TRUE(tmux.waitFor(" QVQL run time error. Case no: 1."));
  ASSERT_TRUE(tmux.waitFor("Argument out of domain."));
  tmux.send("Space");
  tmux.send("o");
  ASSERT_TRUE(tmux.waitFor(" Quick VQL options "));
  tmux.send("o");
  ASSERT_TRUE(tmux.waitFor("set MD"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("e - Enter/Edit"));
  tmux.send("x");
  // Keys wait for the run's end, where an Esc would ask to interrupt it: the options window
  // opening shows the run is over.
  tmux.send("o");
  ASSERT_TRUE(tmux.waitFor(" Quick VQL options "));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitGone(" Quick VQL options "));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor(" Program not saved. SAVE?"));
  tmux.send("n");
  ASSERT_TRUE(tmux.waitFor("3v * 2c"));
  ASSERT_TRUE(tmux.waitFor("33.00"));

  tmux.send("M-f");
  ASSERT_TRUE(tmux.waitFor("s - Save"));
  tmux.send("s");
  ASSERT_TRUE(tmux.waitFor(" O.K. File saved."));
  tmux.send("Space");
  tmux.send("x");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);

  zor::zorfil::DataFile saved;
  ASSERT_FALSE(zor::zorfil::readFile(dir.path() + "/d.zor", saved));
  ASSERT_EQ(saved.cases, 2);
  EXPECT_EQ(saved.value(1, 3).toDouble(), 11);
  EXPECT_EQ(saved.value(2, 3).toDouble(), 33);
  EXPECT_EQ(saved.value(1, 2).toDouble(), -9999);  // Sqrt(-1) set missing
  EXPECT_EQ(TempDir::read("prog.QVL"), "C := A + B\r\nIF A = 2 THEN DELETE;\r\nB := Sqrt(-A)\r\n");
}

}  // namespace
