// Keyboard macros through the key reader: recording to "zorterm.mac" with its comments,
// saving as "zorAltnn.mac" with the ".~ac" backup, playing back with comments skipped, the
// break question during playback, and a macro carried into the next program by conf_zor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/conf.h"
#include "library/filmem.h"
#include "library/mempar.h"
#include "library/noecho.h"
#include "library/zorblk.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor {
namespace {

using testing::TempDir;
using Bytes = std::vector<int>;

constexpr std::uint16_t altF(int n) { return static_cast<std::uint16_t>((103 + n) << 8); }

class MacroTest : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    MOUSE() = MouseBlock{};
    for (int u = 1; u <= 9; ++u) ENDFIL(u);
    ZOR().zclFlags = 0;
    ZOR().outputDest = 1;
  }
  void TearDown() override {
    for (int u = 1; u <= 9; ++u) ENDFIL(u);
    ScriptedTest::TearDown();
  }
  // Queues a script; "#n" stands for Alt+Fn (n one digit, 0 for F10).
  void keys(const std::string& script) {
    std::string part;
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (script[i] == '#' && i + 1 < script.size()) {
        testing::pushScript(screen, part);
        part.clear();
        int n = script[++i] - '0';
        screen->keys.push_back(altF(n == 0 ? 10 : n));
      } else {
        part += script[i];
      }
    }
    testing::pushScript(screen, part);
  }
  Bytes read(const std::string& script, int calls) {
    keys(script);
    return testing::noechoBytes(screen, script, calls);
  }
  // Row r of the first recorded screen that shows `text` anywhere ("" when none does).
  std::string shotRow(const std::string& text, int r) const {
    for (const auto& s : console->shots)
      if (s.text.find(text) != std::string::npos) return s.row(r);
    return "";
  }
  bool shown(const std::string& text) const {
    for (const auto& s : console->shots)
      if (s.text.find(text) != std::string::npos) return true;
    return false;
  }
  static bool exists(const char* name) { return std::filesystem::exists(name); }
  TempDir dir;
};

TEST_F(MacroTest, RecordingWritesEveryKeyTheReaderReturns) {
  // F1 goes as 00h 3Bh; the comment is written with its braces and not returned but for
  // its "{"; Ctrl+Home and Alt+F3 are the reader's own.
  EXPECT_EQ(read("<CtrlHome>ab<F1>{hi}c", 6), (Bytes{'a', 'b', 0, 59, '{', 'c'}));
  EXPECT_EQ(TempDir::read("zorterm.mac"), std::string("ab\0;{hi}c", 9));
  FERROR() = 2;  // a failure the program had between two keys
  EXPECT_EQ(read("d<CtrlHome>#3xz", 2), (Bytes{'d', 'z'}));  // x answers the saved message
  EXPECT_EQ(TempDir::read("zorAlt03.mac"), std::string("ab\0;{hi}cd", 10));
  EXPECT_FALSE(exists("zorterm.mac"));
  EXPECT_EQ(std::string(NOECHC().macroNumber, 2), "03");

  // What the user saw while waiting for keys.
  EXPECT_EQ(shotRow("RECORDING", 1), "  RECORDING MACRO; {}-comments; <Ctrl+Home>-finish");
  EXPECT_EQ(testing::cells(shotRow("Comments reading: h", 2), 1, 22), "║ Comments reading: h ");
  EXPECT_EQ(testing::cells(shotRow("Press <Alt>", 2), 1, 42), "║ Press <Alt> and F1..F10 to save macro  ║");
  EXPECT_EQ(testing::cells(shotRow("Press <Alt>", 3), 1, 42), "║ <Ctrl+End> to review macros or <esc>   ║");
  EXPECT_EQ(shotRow("Macro AltF03 saved", 25).find(" Macro AltF03 saved "), 0u);
  EXPECT_EQ(line(1), "");  // every status window is gone after the call
}

TEST_F(MacroTest, CommentsAreEditedAndClosed) {
  // Each comment is followed by q, and the recording is saved as macro 9.
  struct Case {
    const char* what;
    std::string comment;
    std::string file;
  };
  const Case cases[] = {
      {"backspace takes a character back", "{ab<BS>c}", "{ac}q"},
      {"Left does the same", "{abc<Left><Left>}", "{a}q"},
      {"no blank stays behind at the end", "{abc<BS><BS><BS>}", "{}q"},
      {"Enter closes the comment", "{ab<Enter>", "{ab}q"},
      {"keys outside 32..122 are ignored", "{a~<Up>|b}", "{ab}q"},
      {"a backspace in an empty comment", "{<BS>a}", "{a}q"},
      {"80 characters end it", "{" + std::string(80, 'x'), "{" + std::string(80, 'x') + "}q"},
  };
  for (const auto& c : cases) {
    testing::resetKeyReader();
    EXPECT_EQ(read("<CtrlHome>" + c.comment + "q<CtrlHome>#9xz", 3), (Bytes{'{', 'q', 'z'})) << c.what;
    EXPECT_EQ(TempDir::read("zorAlt09.mac"), c.file) << c.what;
    std::filesystem::remove("zorAlt09.mac");
  }
  // The comment window keeps the last 59 characters in view, in the emphasised attribute.
  testing::resetKeyReader();
  std::string text;
  for (int i = 0; i < 70; ++i) text += static_cast<char>('A' + i % 26);
  console->shots.clear();
  read("<CtrlHome>{" + text + "}q", 2);
  const auto& shot = console->shots[72];  // before the closing brace
  EXPECT_EQ(testing::cells(shot.row(2), 1, 80), "║ Comments reading: " + text.substr(11) + "║");
  EXPECT_EQ(shot.attributes[1].substr(40, 2), testing::hex(ATTRIB()[2]));
}

TEST_F(MacroTest, ANewRecordingLeavesNothingOfALongerOldOne) {
  TempDir::write("zorterm.mac", "0123456789");
  EXPECT_EQ(read("<CtrlHome>ab<CtrlHome>#9xz", 3), (Bytes{'a', 'b', 'z'}));
  EXPECT_EQ(TempDir::read("zorAlt09.mac"), "ab");
}

TEST_F(MacroTest, SavingOverAMacroKeepsTheOldOneAsBackup) {
  TempDir::write("zorAlt03.mac", "old");
  TempDir::write("zorAlt03.~ac", "older");
  // No at the question keeps the recording waiting; yes saves.
  EXPECT_EQ(read("<CtrlHome>n<CtrlHome>#3n#3yxz", 2), (Bytes{'n', 'z'}));
  EXPECT_TRUE(shown(" OVERWRITE? (y/n)"));
  EXPECT_EQ(TempDir::read("zorAlt03.mac"), "n");
  EXPECT_EQ(TempDir::read("zorAlt03.~ac"), "old");
  EXPECT_EQ(NOECHC().recorded, 0);

  // Alt+F10 saves as macro 10.
  EXPECT_EQ(read("<CtrlHome>t<CtrlHome>#0xz", 2), (Bytes{'t', 'z'}));
  EXPECT_EQ(TempDir::read("zorAlt10.mac"), "t");
}

TEST_F(MacroTest, AMacroThatCannotGiveWayIsNotSaved) {
  TempDir::write("zorAlt04.mac", "old");
  std::filesystem::create_directory("zorAlt04.~ac");
  TempDir::write("zorAlt04.~ac/keep", "");  // the backup cannot be deleted
  EXPECT_EQ(read("<CtrlHome>n<CtrlHome>#4yx<Esc>yz", 2), (Bytes{'n', 'z'}));
  EXPECT_TRUE(shown(" Macro NOT saved "));
  EXPECT_EQ(TempDir::read("zorAlt04.mac"), "old");
  EXPECT_FALSE(exists("zorterm.mac"));  // abandoned after all
}

TEST_F(MacroTest, AbandoningDeletesTheRecording) {
  EXPECT_EQ(read("<CtrlHome>x<CtrlHome><Esc>nq<Esc>yz", 2), (Bytes{'x', 'z'}));
  EXPECT_TRUE(shown(" Abandon macro? (Y/N)"));
  EXPECT_FALSE(exists("zorterm.mac"));
  EXPECT_EQ(NOECHC().recorded, 0);
  EXPECT_EQ(DISK().handle(9), -1);
}

TEST_F(MacroTest, RecordingFailures) {
  // The recording file cannot be created.
  std::filesystem::create_directory("zorterm.mac");
  EXPECT_EQ(read("<CtrlHome>a", 1), Bytes{'a'});
  EXPECT_EQ(line(25), " File zorterm.maccan not be opend");
  EXPECT_GE(console->bells, 1);
  EXPECT_EQ(NOECHC().recording, 0);
  std::filesystem::remove("zorterm.mac");

  // A write fails: message 6, the recording ends and its file goes; the key still counts.
  EXPECT_EQ(read("<CtrlHome>a", 1), Bytes{'a'});
  ENDFIL(9);
  DISK().setHandle(9, static_cast<std::int16_t>(YOPEN("zorterm.mac")));  // cannot write
  EXPECT_EQ(read("bxc", 2), (Bytes{'b', 'c'}));
  EXPECT_EQ(shotRow("Internal write error", 25).find(" Internal write error "), 0u);
  EXPECT_EQ(NOECHC().recording, 0);
  EXPECT_EQ(DISK().handle(9), -1);
  EXPECT_FALSE(exists("zorterm.mac"));
}

TEST_F(MacroTest, PlaybackGivesTheFileBytesWithoutComments) {
  struct Case {
    const char* what;
    std::string file;
    Bytes bytes;
  };
  const Case cases[] = {
      {"plain keys", "ab\r", {'a', 'b', 13}},
      {"a comment is skipped", std::string("a{say \0 hello}b", 15), {'a', 'b'}},
      {"comments in a row", "{one}{two}c", {'c'}},
      {"a brace after 00h is a scan code", std::string("\0{x", 3), {0, 0x7B, 'x'}},
      {"after a scan code of 0 a brace opens a comment", std::string("\0\0{x}c", 6), {0, 0, 'c'}},
      {"an unclosed comment ends the macro", "a{never closed", {'a'}},
  };
  for (const auto& c : cases) {
    TempDir::write("zorAlt07.mac", c.file);
    testing::resetKeyReader();
    Bytes want = c.bytes;
    want.push_back('k');  // the keyboard once the macro has ended
    EXPECT_EQ(read("#7k", static_cast<int>(want.size())), want) << c.what;
    EXPECT_EQ(NOECHC().playing, 0) << c.what;
    EXPECT_EQ(DISK().handle(9), -1) << c.what;
  }
}

TEST_F(MacroTest, AMissingMacroIsReported) {
  EXPECT_EQ(read("#5xk", 1), Bytes{'k'});
  EXPECT_EQ(shotRow("not found", 25).find(" Macro zorAlt05.mac not found "), 0u);
  EXPECT_EQ(NOECHC().playing, 0);
}

TEST_F(MacroTest, ABreakDuringPlaybackAsksWhetherToStop) {
  TempDir::write("zorAlt02.mac", "abc");
  EXPECT_EQ(read("#2", 1), Bytes{'a'});
  // Answered no: the macro goes on.
  keys("<Break>n");
  console->typedAhead = 1;
  EXPECT_EQ(read("", 1), Bytes{'b'});
  const std::string question = shotRow("INTERRUPT macro?", 25);
  EXPECT_EQ(question.find(" INTERRUPT macro? (Y/N)"), 0u);
  EXPECT_EQ(testing::cells(shotRow("INTERRUPT macro?", 2), 1, 28), "║ Executing macro AltF02   ║");
  // Yes: the keyboard takes over.
  keys("<CtrlC>yk");
  console->typedAhead = 1;
  EXPECT_EQ(read("", 1), Bytes{'k'});
  EXPECT_EQ(NOECHC().playing, 0);
  EXPECT_EQ(DISK().handle(9), -1);
}

// One program ends while the macro plays or records; the next one starts from conf_zor.
class MacroAcrossPrograms : public MacroTest {
 protected:
  void nextProgram() {
    OUT498();
    testing::resetKeyReader();
    for (int u = 1; u <= 9; ++u) ENDFIL(u);
    ZOR().streamMode = 0;
    ASSERT_EQ(readConfiguration(), 0);
  }
};

TEST_F(MacroAcrossPrograms, PlayingGoesOnWhereItStood) {
  TempDir::write("zorAlt01.mac", "ab\x1b{next}cd");
  EXPECT_EQ(read("#1", 3), (Bytes{'a', 'b', 27}));
  nextProgram();
  std::string conf = TempDir::read("conf_zor");
  ASSERT_EQ(conf.size(), 7u * 81);
  EXPECT_EQ(conf.substr(6 * 81, 50), "zorAlt01.mac" + std::string(28, ' ') + "         3");
  EXPECT_EQ(NOECHC().playing, 1);
  EXPECT_EQ(read("k", 3), (Bytes{'c', 'd', 'k'}));
}

TEST_F(MacroAcrossPrograms, RecordingGoesOnWhereItStood) {
  EXPECT_EQ(read("<CtrlHome>a<F1>", 3), (Bytes{'a', 0, 59}));
  nextProgram();
  EXPECT_EQ(NOECHC().recording, 1);
  EXPECT_EQ(read("b<CtrlHome>#2xz", 2), (Bytes{'b', 'z'}));
  EXPECT_EQ(TempDir::read("zorAlt02.mac"), std::string("a\0;b", 4));

  // A program broken off while a comment is typed leaves the comment closed.
  testing::resetKeyReader();
  EXPECT_EQ(read("<CtrlHome>{", 1), Bytes{'{'});
  keys("no<CtrlC>y");
  EXPECT_THROW({
    int key = 0;
    NOECHO(key);
  }, platform::ProgramExit);
  MEMPAR() = MemparBlock{};  // the next program's save area
  INIMEM();
  testing::resetKeyReader();
  ASSERT_EQ(readConfiguration(), 0);
  EXPECT_EQ(read("c<CtrlHome>#3xz", 2), (Bytes{'c', 'z'}));
  EXPECT_EQ(TempDir::read("zorAlt03.mac"), "{no}c");
}

}  // namespace
}  // namespace zor
