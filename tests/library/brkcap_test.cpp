#include "library/brkcap.h"

#include <gtest/gtest.h>

#include "tests/library/screen_support.h"
#include "platform/printer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

namespace zor {
namespace {

using testing::ScriptedTest;

constexpr std::uint16_t kCtrlBreak = 0x0000, kCtrlC = 0x2E03, kEnter = 0x1C0D, kEsc = 0x011B;
constexpr std::uint16_t kYes = 0x1579, kNo = 0x316E;
const char* const kInterrupt = " INTERRUPT the program and return to ZOR main menu? (Y/N)";

// The library's own break question (the menu shell sets another one).
class BreakCapture : public ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    setBreakQuestion(nullptr);
  }
};

struct CriticalCase {
  int flags, drive, code;
  const char* device;
  const char* message;  // the box's message row inside the double lines
};

TEST_F(BreakCapture, CriticalErrorBoxTextsAndAnswers) {
  const CriticalCase cases[] = {
      {0x00, 0, 0x00, "        ", " Disc A:  I/O error (0) "},
      {0x01, 2, 0x02, "        ", " Disc C:  I/O error (2) "},
      {0x80, 0, 0x09, "PRN     ", " PRN      I/O error (9) "},
      {0x80, 0, 0x0A, "LPT2    ", " LPT2     I/O error (A) "},
      {0x00, 0, 0x0C, "        ", "Access denied-try again?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    console->shots.clear();
    CUPST(12, 20, 12, "under a box!");
    std::string before = fullScreen();
    console->keys = {kEnter, kEsc, kYes, 0x1372};  // only R (scan 13h) or F (21h) answer
    EXPECT_EQ(CEHAND(c.flags, c.drive, c.code, c.device), 1);
    ASSERT_EQ(console->shots.size(), 4u);
    const auto& shot = console->shots[0];
    EXPECT_EQ(testing::cells(shot.row(11), 24, 26), "╔════════════════════════╗");
    EXPECT_EQ(testing::cells(shot.row(12), 24, 26), "║" + std::string(c.message).substr(0, 24) + "║");
    EXPECT_EQ(testing::cells(shot.row(13), 24, 26), "║ Answer:   Retry   Fail ║");
    EXPECT_EQ(testing::cells(shot.row(14), 24, 26), "╚════════════════════════╝");
    std::string boxAttributes;
    for (int i = 0; i < 26; ++i) boxAttributes += "70";
    EXPECT_EQ(shot.attributes[11].substr(46, 52), boxAttributes);
    EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  }
  console->keys = {0x2166};  // f: fail
  EXPECT_EQ(CEHAND(0, 0, 0, "        "), 3);
  console->keys = {0x1352};  // R
  EXPECT_EQ(CEHAND(0, 0, 0, "        "), 1);
}

// A print command that cannot start is a printer not ready: the box names the device and
// code 2; R starts it again, F fails the output.
TEST_F(BreakCapture, APrintCommandThatCannotStartAsksRetryOrFail) {
  testing::TempDir dir;
  testing::ScopedEnv lpt("ZOR_LPT1", "|" + dir.path() + "/no-such-printer");
  SETCEH();
  console->shots.clear();
  console->keys = {0x1372, 0x2166};  // r, then f
  EXPECT_FALSE(platform::printer::send(0, "x", 1));
  ASSERT_EQ(console->shots.size(), 2u);
  for (const auto& shot : console->shots)
    EXPECT_EQ(testing::cells(shot.row(12), 24, 26), "║ PRN      I/O error (2) ║");
  EXPECT_EQ(testing::cells(line(12), 24, 26).find("I/O error"), std::string::npos);  // the box is gone
  platform::printer::closeAll();
}

TEST_F(BreakCapture, BreakKeysAtAPromptAskToInterrupt) {
  testing::TempDir dir;  // the program end writes conf_zor
  for (std::uint16_t breakKey : {kCtrlBreak, kCtrlC}) {
    console->shots.clear();
    CUPST(25, 1, 6, "prompt");
    console->keys = {breakKey, kNo, 0x1E61};
    int key = -1;
    NOECHO(key);  // "no": the reader goes on with the next key
    EXPECT_EQ(key, 'a');
    ASSERT_EQ(console->shots.size(), 3u);
    EXPECT_EQ(console->shots[1].row(25), kInterrupt);
    EXPECT_EQ(line(25), "prompt");
    EXPECT_EQ(screen->bells, breakKey == kCtrlBreak ? 1 : 2);
  }
  console->keys = {kCtrlC, kYes};
  ZOR().exitStatus = 3;
  try {
    int key = -1;
    NOECHO(key);
    FAIL() << "a confirmed break returned";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 211);
  }
  EXPECT_EQ(ZOR().exitStatus, 0);
}

TEST_F(BreakCapture, DuringAProgressBarTheReaderTakesTheBreakWithoutAsking) {
  PROGRS(100);
  console->keys = {kCtrlBreak};
  std::uint16_t word = 0xFFFF;
  EXPECT_EQ(READKM(word), 1);
  EXPECT_EQ(console->shots.size(), 1u);  // no question
  DSTOP();
}

TEST_F(BreakCapture, LookbrAsksOnceAndEndsTheBar) {
  EXPECT_EQ(LOOKBR(), 0);  // nothing waiting
  console->keys = {0x1E61};
  console->typedAhead = 1;
  EXPECT_EQ(LOOKBR(), 0);  // an ordinary key stays for the next read
  EXPECT_EQ(I16A1(), 0x1E61);
  console->keys.clear();
  console->typedAhead = 0;

  PROGRS(1000);
  TERMOM(500);
  console->keys = {kCtrlC, kNo};
  console->typedAhead = 1;
  EXPECT_EQ(LOOKBR(), 0);
  EXPECT_EQ(console->shots.back().row(25), " Break current action? (Y/N)");
  std::size_t asked = console->shots.size();
  EXPECT_EQ(LOOKBR(), 0);  // the break key was taken: not asked again
  EXPECT_EQ(console->shots.size(), asked);
  EXPECT_EQ(CCSTAR().total, 1000);
  EXPECT_EQ(NOCHXX().idle, 0);

  console->keys = {kCtrlBreak, kEnter};
  console->typedAhead = 1;
  EXPECT_EQ(LOOKBR(), 1);
  EXPECT_EQ(CCSTAR().total, -1);
  EXPECT_EQ(NOCHXX().idle, 1);
  EXPECT_EQ(saveDepth(), 0);
}

TEST_F(BreakCapture, LookbrWhileAMacroPlays) {
  NOECHC().playing = 1;
  console->keys = {kCtrlBreak, kNo};
  console->typedAhead = 1;
  EXPECT_EQ(LOOKBR(), 0);
  EXPECT_EQ(console->shots.back().row(25), " INTERRUPT macro? (Y/N)");
  EXPECT_EQ(NOECHC().playing, 1);  // the macro goes on
  EXPECT_EQ(I16A1(), -1);          // and the break key is not asked about again
  console->keys = {kCtrlBreak, kYes};
  console->typedAhead = 1;
  EXPECT_EQ(LOOKBR(), 1);
  EXPECT_EQ(NOECHC().playing, 0);
}

TEST_F(BreakCapture, CaptureIsInstalledOnce) {
  RELBRK();
  EXPECT_FALSE(breakCaptured());
  INSBRK();
  INSBRK();
  EXPECT_TRUE(breakCaptured());
  RELBRK();
  EXPECT_FALSE(breakCaptured());
}

}  // namespace
}  // namespace zor
