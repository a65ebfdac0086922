// The viewers and the report cleaner in a real terminal: one user's path through each.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

using zor::testing::TempDir;
using zor::testing::Tmux;

namespace {

std::string bin(const std::string& program) { return std::string(ZOR_BIN_DIR) + "/" + program; }

}  // namespace

TEST(ViewersInTmux, TextViewerPagesSearchesAndExitsWithZero) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "report line " + std::to_string(i) + (i == 50 ? " Needle" : "") + "\r\n";
  TempDir::write("my report;$1.txt", text);
  // One argument holding a blank, ";" and "$", quoted for the shell that tmux runs.
  Tmux tmux(bin("zor_tv") + " 'my report;\\$1.txt'", dir.path());
  ASSERT_TRUE(tmux.waitFor("report line 24"));
  EXPECT_TRUE(tmux.waitFor(" File: my report;$1.txt"));
  tmux.send("NPage");
  ASSERT_TRUE(tmux.waitFor("report line 48"));
  tmux.send("F3");
  ASSERT_TRUE(tmux.waitFor(" Enter search text:"));
  tmux.send("needle", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("report line 50 Needle"));
  EXPECT_EQ(tmux.screen().find("report line 50 Needle"), 0u) << tmux.screen();  // on row 1
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("Exit TEXT VIEWER (Y/N) ?"));
  tmux.send("y");
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST(ViewersInTmux, WithoutANameTheUsageLine) {
  TempDir dir;
  Tmux tmux(bin("zor_tv") + " > usage.txt", dir.path());  // the pane may close before a capture
  EXPECT_EQ(tmux.waitExit(), 0);
  EXPECT_EQ(TempDir::read("usage.txt"), " To call ZOR TEXT VIEWER, enter: ZOR_TV filename\n");
}

TEST(ViewersInTmux, SelectionViewerShowsTheConditionUntilEsc) {
  TempDir dir;
  std::string b(512 + 10 + 4 + 6 + 152, '\0');
  b.replace(0, 4, "ZOR ");
  const unsigned char kind[4] = {0x6E, 0xD9, 0xFF, 0xFF};  // -9874
  for (int i = 0; i < 4; ++i) b[4 + static_cast<std::size_t>(i)] = static_cast<char>(kind[i]);
  b[16] = 4;
  b[20] = 2;
  b.replace(48, 80, std::string("Clinic data").append(69, ' '));
  b[512 + 4] = static_cast<char>(1002 & 0xFF), b[512 + 5] = static_cast<char>(1002 >> 8);
  b[512 + 6] = 4;
  b.replace(512 + 10 + 4 + 6, 152, std::string("V1 > 5").append(146, ' '));
  TempDir::write("visit.sel", b);
  Tmux tmux(bin("zor_sv") + " visit", dir.path());
  ASSERT_TRUE(tmux.waitFor("EXCLUDE IF: V1 > 5"));
  EXPECT_TRUE(tmux.waitFor("File name: visit.sel"));
  EXPECT_TRUE(tmux.waitFor("Header: Clinic data"));
  tmux.send("x");
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST(ViewersInTmux, OutstripCleansAReportAndEndsWithZero) {
  TempDir dir;
  TempDir::write("out.rep", "\xDA\xC4\xC4\xBF\r\n\xB3 Mean   -1.25 \xB3\r\n+---+\r\n");
  Tmux tmux(bin("outstrip"), dir.path());
  auto answer = [&](const std::string& name) {
    ASSERT_TRUE(tmux.waitFor(" Enter file name, or <Enter> to exit "));
    if (!name.empty()) tmux.send(name, true);
    tmux.send("Enter");
  };
  ASSERT_TRUE(tmux.waitFor("First specify the input file:"));
  answer("out.rep");
  answer("./out.rep");
  ASSERT_TRUE(tmux.waitFor(" Cannot read and write the same file "));
  tmux.send("Space");
  answer("out.rep");
  answer("clean.txt");
  ASSERT_TRUE(tmux.waitFor("NUMBERS ONLY? (y/n)"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor("Press <Enter> when ready"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" All done; press any key ... "));
  tmux.send("Space");
  answer("");
  EXPECT_EQ(tmux.waitExit(), 0);
  EXPECT_EQ(TempDir::read("clean.txt"), "         -1.25  \r\n");
}
