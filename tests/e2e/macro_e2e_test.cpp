// Keyboard macros in a real terminal, across programs: a recording that goes on in the next
// run of the demo, saved with Alt+F2, and a macro that ends one run with Esc and plays the
// rest of its keys in the next, carried by conf_zor line 8.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

using zor::testing::TempDir;
using zor::testing::Tmux;

namespace {

std::string demo() { return std::string(ZOR_BIN_DIR) + "/zor_demo -m"; }

// Line 8 of a conf_zor without line 7: the seventh record.
std::string line8(const std::string& conf) { return conf.size() == 7 * 81 ? conf.substr(6 * 81, 50) : ""; }

std::string padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// Waits until the demo's line of typed keys ends with `tail`.
bool typedEndsWith(const Tmux& tmux, const std::string& tail) {
  std::string typed;
  for (int i = 0; i < 250; ++i) {
    std::string screen = tmux.screen();
    std::size_t at = screen.find("typed: ");
    if (at != std::string::npos) {
      typed = screen.substr(at + 7, screen.find('\n', at) - at - 7);
      typed = typed.substr(0, typed.find("\u2551"));
      typed.erase(typed.find_last_not_of(' ') + 1);
      if (typed.size() >= tail.size() && typed.compare(typed.size() - tail.size(), tail.size(), tail) == 0)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ADD_FAILURE() << "typed keys never ended with \"" << tail << "\": " << typed;
  return false;
}

// Keys sent (tmux key names, or literal text), then the screen waited for.
bool step(const Tmux& tmux, const std::string& keys, const std::string& shows, bool literal = false) {
  tmux.send(keys, literal);
  return tmux.waitFor(shows);
}

// conf_zor's stream mode (1 playing, 2 recording) and its line 8.
void expectStream(const std::string& conf, const char* mode, const std::string& name, const char* position) {
  EXPECT_EQ(conf.substr(4 * 81 + 65, 5), mode);
  EXPECT_EQ(line8(conf), padded(name, 40) + position);
}

}  // namespace

TEST(MacroInTmux, RecordAndPlayAcrossTwoPrograms) {
  TempDir dir;
  const std::string conf = dir.path() + "/conf_zor";
  {
    // Recording starts, and Esc, recorded too, ends the program.
    Tmux tmux(demo(), dir.path());
    ASSERT_TRUE(tmux.waitFor("ZOR frame demo"));
    ASSERT_TRUE(step(tmux, "C-Home", "RECORDING MACRO; {}-comments; <Ctrl+Home>-finish"));
    ASSERT_TRUE(step(tmux, "ab", "typed: ab", true));
    tmux.send("Escape");
    EXPECT_EQ(tmux.waitExit(), 211);
  }
  expectStream(TempDir::read(conf), "    2", "zorterm.mac", "         3");
  {
    // The next run goes on recording, with a comment, and saves the macro as Alt+F2.
    Tmux tmux(demo(), dir.path());
    ASSERT_TRUE(tmux.waitFor("RECORDING MACRO"));
    ASSERT_TRUE(step(tmux, "cd{two-runs", "Comments reading: two-runs", true));
    ASSERT_TRUE(step(tmux, "}e", "typed: cd{e", true));
    ASSERT_TRUE(step(tmux, "C-Home", "Press <Alt> and F1..F10 to save macro"));
    ASSERT_TRUE(step(tmux, "M-F2", "Macro AltF02 saved"));
    tmux.send("x", true);
    ASSERT_TRUE(step(tmux, "F1", "typed: cd{e<3B>"));
    EXPECT_EQ(TempDir::read(dir.path() + "/zorAlt02.mac"), "ab\x1B" "cd{two-runs}e");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/zorterm.mac"));

    // Playing it: "ab", then its Esc ends this run while "cd" is still to come.
    tmux.send("M-F2");
    EXPECT_EQ(tmux.waitExit(), 211);
  }
  expectStream(TempDir::read(conf), "    1", "zorAlt02.mac", "         3");
  {
    // The next run plays the rest without a key typed, then the keyboard takes over.
    Tmux tmux(demo(), dir.path());
    ASSERT_TRUE(tmux.waitFor("typed: cde"));
    ASSERT_TRUE(step(tmux, "z", "typed: cdez", true));
    tmux.send("Escape");
    EXPECT_EQ(tmux.waitExit(), 211);
  }
  EXPECT_EQ(TempDir::read(conf).size(), 6u * 81);  // nothing plays any more
}

TEST(MacroInTmux, BreakDuringPlaybackAsksAboutTheMacro) {
  TempDir dir;
  // A macro far too long to end before the break arrives.
  TempDir::write(dir.path() + "/zorAlt01.mac", std::string(5000000, 'k'));
  Tmux tmux(demo(), dir.path());
  ASSERT_TRUE(tmux.waitFor("ZOR frame demo"));
  tmux.send("M-F1");
  tmux.send("C-c");
  ASSERT_TRUE(tmux.waitFor(" INTERRUPT macro? (Y/N)"));
  EXPECT_NE(tmux.screen().find("Executing macro AltF01"), std::string::npos) << tmux.screen();
  tmux.send("y", true);
  // Keys typed before the playing has stopped are dropped with it.
  for (int i = 0; i < 200 && tmux.screen().find("INTERRUPT") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  tmux.send("q", true);
  ASSERT_TRUE(typedEndsWith(tmux, "q"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
  EXPECT_EQ(TempDir::read(dir.path() + "/conf_zor").size(), 6u * 81);
}

TEST(MacroInTmux, AnErrorUnderACommandStreamEndsTheRunForItsDriver) {
  TempDir dir;
  const std::string conf = dir.path() + "/conf_zor";
  {
    Tmux tmux(demo(), dir.path());
    ASSERT_TRUE(tmux.waitFor("ZOR frame demo"));
    tmux.send("Escape");
    ASSERT_EQ(tmux.waitExit(), 211);
  }
  // The driver's hand-over: ZCL flag bit 0, stream mode 1 and line 8 naming the stream,
  // which starts with a record for the job header and the report style.
  std::string start = TempDir::read(conf);
  ASSERT_EQ(start.size(), 6u * 81);
  start.replace(4 * 81 + 35, 5, "    1");
  start.replace(4 * 81 + 65, 5, "    1");
  start += padded(padded("run.zcl", 40) + "         0", 79) + "\r\n";
  TempDir::write(conf, start);
  TempDir::write(dir.path() + "/run.zcl", std::string("\xFF\x07\x03\x05" "BATCHab!cd"));
  {
    Tmux tmux(demo(), dir.path());
    EXPECT_EQ(tmux.waitExit(), 211);
  }
  EXPECT_EQ(TempDir::read(dir.path() + "/run.zcl"), "4");
  std::string saved = TempDir::read(dir.path() + "/~zor.scr");
  ASSERT_EQ(saved.size(), 4000u);
  std::string text;
  for (std::size_t i = 0; i < saved.size(); i += 2) text += saved[i];
  EXPECT_EQ(text.substr(9 * 80 + 11, 9), "typed: ab");
  EXPECT_EQ(text.substr(24 * 80, 22), " Internal read error  ");
  std::string after = TempDir::read(conf);
  ASSERT_EQ(after.size(), 7u * 81);
  EXPECT_EQ(after.substr(0, 6), "BATCH ");
  EXPECT_EQ(after.substr(4 * 81 + 25, 5), "    3");  // report style
  EXPECT_EQ(after.substr(4 * 81 + 35, 5), "    3");  // ZCL flags: the error exit taken
  EXPECT_EQ(after.substr(4 * 81 + 60, 5), "    1");  // exit status
  expectStream(after, "    1", "run.zcl", "         0");
}
