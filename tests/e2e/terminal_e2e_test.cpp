// The terminal at the edges, in tmux: a window shrunk below 80 x 25 and grown back, a
// terminal without cursor addressing, one too small for the launcher, a locale without the
// line characters, and a DOS command whose output stays to be read.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace {

using zor::testing::TempDir;
using zor::testing::Tmux;

// Waits until the plain screen is `want` again.
bool waitForScreen(const Tmux& tmux, const std::string& want, int timeoutMs = 8000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string last;
  while (std::chrono::steady_clock::now() < end) {
    last = tmux.screen();
    if (last == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ADD_FAILURE() << "the screen did not come back:\n" << last << "\nwanted:\n" << want;
  return false;
}

TEST(TerminalInTmux, ShrinkingWaitsForRoomAndGrowingRepaintsEverything) {
  const std::string bin = ZOR_BIN_DIR;
  const struct {
    const char* program;
    const char* ready;
  } cases[] = {
      {"zor_zor", "ZOR:VELANDRIKA"},
      {"zor_dat", "Help/F9"},
      {"zor_bas", "d - Descriptive statistics"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    Tmux tmux(bin + "/" + c.program, dir.path(), 80, 25, "ZOR=" + bin);
    ASSERT_TRUE(tmux.waitFor(c.ready));
    std::string whole = tmux.screen();
    tmux.run("resize-window -t 0 -x 70 -y 20");
    ASSERT_TRUE(tmux.waitFor("ZOR needs 80 x 25 (now 70 x 20): enlarge the terminal"));
    tmux.run("resize-window -t 0 -x 80 -y 24");
    ASSERT_TRUE(tmux.waitFor("ZOR needs 80 x 25 (now 80 x 24): enlarge the terminal"));
    tmux.send("x");  // dropped while the terminal is too small
    tmux.run("resize-window -t 0 -x 80 -y 25");
    EXPECT_TRUE(waitForScreen(tmux, whole));
  }
}

TEST(TerminalInTmux, UnfitTerminalsAreRefusedOnceAndTheSuiteStopsQuietly) {
  const std::string bin = ZOR_BIN_DIR;
  const struct {
    int columns, rows;
    const char* environment;
    const char* message;
  } cases[] = {
      {80, 25, "TERM=dumb", "ZOR needs a terminal with cursor addressing (TERM=dumb has none)."},
      {79, 24, "", "ZOR needs a terminal of at least 80 x 25 (this one has 79 x 24)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    Tmux tmux(bin + "/zor 2>said.txt", dir.path(), c.columns, c.rows, std::string("ZOR= ") + c.environment);
    EXPECT_EQ(tmux.waitExit(), 2);
    // One line, the program's own: the launcher adds nothing.
    EXPECT_EQ(TempDir::read(dir.path() + "/said.txt"), std::string(c.message) + "\n");
  }
}

TEST(TerminalInTmux, WithoutAUnicodeLocaleFramesUseTheLineCharacters) {
  TempDir dir;
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_zor", dir.path(), 80, 25, "LC_ALL=C");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  // The terminal's alternate set: l, q and k are the corners and the line.
  std::string screen = tmux.screen();
  EXPECT_EQ(screen.substr(0, 80),
            "lqqqqqqqqqqqqqqqqqqqqqqqqqklqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk");
  EXPECT_NE(tmux.screen(true).find("\x0e"), std::string::npos);  // drawn in the alternate set
}

TEST(TerminalInTmux, ADosCommandsOutputStaysOnTheScreenUntilAKey) {
  TempDir dir;
  const std::string bin = ZOR_BIN_DIR;
  Tmux tmux(bin + "/zor_dat", dir.path(), 80, 25, "ZOR=" + bin + " COMSPEC=/bin/sh");
  ASSERT_TRUE(tmux.waitFor("Help/F9"));
  std::string whole = tmux.screen();
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("F8  - DOS commands"));
  tmux.send("F8");
  ASSERT_TRUE(tmux.waitFor("Type DOS command"));
  tmux.send("'echo one; echo two'", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("one\ntwo\n press any key"));
  tmux.send("x");
  ASSERT_TRUE(tmux.waitFor("F8  - DOS commands"));
  tmux.send("Escape");
  EXPECT_TRUE(waitForScreen(tmux, whole));
}

}  // namespace
