// The frame demo in a real terminal: glyphs, key words, and the suite's exit.
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

using zor::testing::TempDir;
using zor::testing::Tmux;

TEST(DemoInTmux, GlyphsKeysAndExit211) {
  TempDir dir;
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_demo", dir.path());
  ASSERT_TRUE(tmux.waitFor("ZOR frame demo"));
  std::string s = tmux.screen();
  EXPECT_NE(s.find("╔════"), std::string::npos) << s;
  EXPECT_NE(s.find("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"), std::string::npos) << s;
  EXPECT_NE(s.find("┌─┬┐ │┼│ └┴┘ ░▒▓█"), std::string::npos) << s;
  // Each pair is a tmux key name and the text the demo shows for it. No word occurs twice, so one
  // left on the screen by an earlier key cannot satisfy a later wait. In 1372 the low byte 72 is
  // the ASCII code of r.
  const std::pair<const char*, const char*> keys[] = {
      {"F1", "key 3B00"}, {"M-F3", "key 6A00"}, {"C-Home", "key 7700"},
      {"r", "key 1372"}, {"Up", "key 4800"}, {"S-F1", "key 5400"}, {"C-F10", "key 6700"},
      {"PPage", "key 4900"}, {"DC", "key 5300"}, {"M-a", "key 1E00"}, {"Enter", "key 1C0D"}};
  for (const auto& [name, word] : keys) {
    tmux.send(name);
    EXPECT_TRUE(tmux.waitFor(word)) << name;
  }
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
  // Six records of 81 bytes, 486 in all.
  EXPECT_EQ(TempDir::read(dir.path() + "/conf_zor").size(), 6u * 81);
}

TEST(DemoInTmux, BreakKeyAsksOnceAndYesEndsWithStatusZero) {
  TempDir dir;
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_demo", dir.path());
  ASSERT_TRUE(tmux.waitFor("ZOR frame demo"));
  tmux.send("C-c");
  ASSERT_TRUE(tmux.waitFor("INTERRUPT the program and return to ZOR main menu? (Y/N)"));
  tmux.send("n");
  // The word for r shows that the demo reads keys again after the n; only then does the absence of
  // INTERRUPT prove that the question was taken down.
  tmux.send("r");
  ASSERT_TRUE(tmux.waitFor("key 1372"));
  EXPECT_EQ(tmux.screen().find("INTERRUPT"), std::string::npos) << tmux.screen();
  tmux.send("C-c");
  ASSERT_TRUE(tmux.waitFor("INTERRUPT the program"));
  tmux.send("y");
  // The process itself still ends with 211; the 0 is looked up in conf_zor.
  EXPECT_EQ(tmux.waitExit(), 211);
  std::string conf = TempDir::read(dir.path() + "/conf_zor");
  // 405 bytes take in the whole fifth record, so the substr at 4 * 81 + 60 = 384 cannot throw.
  ASSERT_GE(conf.size(), 5u * 81);
  EXPECT_EQ(conf.substr(4 * 81 + 60, 5), "    0");  // exit status of a confirmed break
}
