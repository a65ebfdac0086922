// The data manager killed in a real terminal: during a Save (the file stays whole, the edits
// come back at the next start), by a hang-up while it waits (the terminal given back), and
// by the terminal closing (tmux kill-session).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

namespace {

using zor::testing::TempDir;
using zor::testing::Tmux;
namespace fs = std::filesystem;

std::string zorDat() { return std::string(ZOR_BIN_DIR) + "/zor_dat"; }

// Polls until `done` holds, for up to six seconds.
template <class Done>
bool eventually(Done done) {
  for (int i = 0; i < 300; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Waits until the screen no longer shows the text.
bool vanishes(const Tmux& tmux, const std::string& text) {
  if (eventually([&] { return tmux.screen().find(text) == std::string::npos; })) return true;
  ADD_FAILURE() << "screen kept \"" << text << "\":\n" << tmux.screen();
  return false;
}

// Loads survey.zor and gives it a new header line; true once the edit is made.
bool loadAndEdit(const Tmux& tmux) {
  if (!tmux.waitFor("Help/F9")) return false;
  tmux.send("f");
  if (!tmux.waitFor("l - Load")) return false;
  tmux.send("l");
  if (!tmux.waitFor(" Enter file name: ")) return false;
  tmux.send("survey", true);
  tmux.send("Enter");
  if (!tmux.waitFor(" BROWSE ")) return false;
  tmux.send("o");  // the bar has the keys again
  if (!tmux.waitFor("h - Header line")) return false;
  tmux.send("h");
  if (!tmux.waitFor(" Header line: ")) return false;
  tmux.send("Edited", true);
  tmux.send("Enter");
  if (!vanishes(tmux, " Header line: ")) return false;
  // The Other pull-down stays open; four to the left is File.
  for (int i = 0; i < 4; ++i) tmux.send("Left");
  return tmux.waitFor("l - Load");
}

bool hasTemporary() {
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().rfind("survey.zor.", 0) == 0) return true;
  return false;
}

// Waits until the process of the pid file has gone.
bool gone(const std::string& pidFile) {
  std::ifstream in(pidFile);
  int pid = 0;
  in >> pid;
  return pid > 0 && eventually([pid] { return ::kill(pid, 0) != 0; });
}

TEST(DataSafetyInTmux, KilledDuringSaveTheFileStaysWholeAndTheEditsAreOfferedBack) {
  TempDir dir;
  const std::string original = zor::testing::sampleSurvey(8).build();
  TempDir::write("survey.zor", original);
  {
    Tmux tmux(zorDat(), dir.path(), 80, 25, "ZOR_FAULT_STEP=written ZOR_FAULT_SIGNAL=9");
    ASSERT_TRUE(loadAndEdit(tmux));
    tmux.send("f");
    ASSERT_TRUE(tmux.waitFor("s - Save"));
    tmux.send("s");
    EXPECT_EQ(tmux.waitExit(), 128 + SIGKILL);
  }
  EXPECT_EQ(TempDir::read("survey.zor"), original);
  EXPECT_NE(TempDir::read("~ZOR.3").find("Edited"), std::string::npos);

  Tmux tmux(zorDat(), dir.path());
  ASSERT_TRUE(tmux.waitFor(" Unsaved work of an earlier run is in ~ZOR.3. Load it?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor(" BROWSE "));
  tmux.send("f");
  ASSERT_TRUE(tmux.waitFor("x - eXit"));
  tmux.send("x");
  ASSERT_TRUE(tmux.waitFor(" File not saved. SAVE?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor(" Save file as: "));
  tmux.send("survey", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" File exists. Overwrite?"));
  tmux.send("y");
  ASSERT_TRUE(tmux.waitFor(" O.K. File saved."));
  tmux.send("Enter");
  EXPECT_EQ(tmux.waitExit(), 211);
  EXPECT_NE(TempDir::read("survey.zor").find("Edited"), std::string::npos);
  EXPECT_EQ(TempDir::read("survey.BAK"), original);
  EXPECT_FALSE(fs::exists("~ZOR.3"));
}

TEST(DataSafetyInTmux, AHangUpGivesTheTerminalBackAndKeepsTheEdits) {
  TempDir dir;
  const std::string original = zor::testing::sampleSurvey(8).build();
  TempDir::write("survey.zor", original);
  TempDir::write("run.sh", "stty -g > before.txt\n"
                           "sh -c 'echo $$ > pid.txt; exec \"$0\"' " + zorDat() + "\n"
                           "code=$?\nstty -g > after.txt\nread answer\nexit $code\n");
  Tmux tmux("sh run.sh", dir.path());
  ASSERT_TRUE(loadAndEdit(tmux));
  ASSERT_TRUE(tmux.waitFor("a - save As"));
  tmux.send("a");
  ASSERT_TRUE(tmux.waitFor(" Save file as: "));
  EXPECT_EQ(tmux.run("display-message -p -t 0 '#{alternate_on} #{mouse_sgr_flag}'"), "1 1\n");
  std::ifstream pidFile("pid.txt");
  int pid = 0;
  pidFile >> pid;
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGHUP);
  ASSERT_TRUE(gone("pid.txt"));
  ASSERT_TRUE(eventually([] { return fs::exists("after.txt"); }));
  // The shell that started it has the terminal as it was: no alternate screen, the cursor
  // shown, no mouse reporting, the same terminal modes.
  EXPECT_EQ(tmux.run("display-message -p -t 0 '#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}'"),
            "0 1 0 0\n");
  tmux.send("Enter");
  EXPECT_EQ(tmux.waitExit(), 128 + SIGHUP);
  EXPECT_EQ(TempDir::read("after.txt"), TempDir::read("before.txt"));
  EXPECT_EQ(TempDir::read("survey.zor"), original);
  EXPECT_NE(TempDir::read("~ZOR.3").find("Edited"), std::string::npos);
  EXPECT_FALSE(hasTemporary());
}

TEST(DataSafetyInTmux, ClosingTheTerminalLosesNoEdits) {
  TempDir dir;
  const std::string original = zor::testing::sampleSurvey(8).build();
  TempDir::write("survey.zor", original);
  TempDir::write("run.sh", "echo $$ > pid.txt\nexec " + zorDat() + "\n");
  Tmux tmux("sh run.sh", dir.path());
  ASSERT_TRUE(loadAndEdit(tmux));
  tmux.run("kill-session -t 0");
  ASSERT_TRUE(gone("pid.txt"));
  EXPECT_EQ(TempDir::read("survey.zor"), original);
  EXPECT_NE(TempDir::read("~ZOR.3").find("Edited"), std::string::npos);
  EXPECT_FALSE(hasTemporary());
}

}  // namespace
