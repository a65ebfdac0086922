// The report-output dialogues: opening a disk report file or the printer, the overwrite
// question, the failure questions of a write and the break during output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/brkcap.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/windows.h"
#include "library/prtlin.h"
#include "library/zorblk.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "tests/library/field_text.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

namespace zor {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

using testing::setText;
using testing::trimmed;

class OutputDialogue : public testing::ScriptedTest {
 protected:
  // Units 6 (disk) and 7 (printer) are ended so that no test inherits an open report. Destination
  // 2 means disk, 3 printer and 1 output off. The job header is blank, so the header window has
  // the default one to offer.
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    auto& z = ZOR();
    setText(z.dataFileName, 41, "mydata.zor");
    setText(z.jobHeader, 80, "");
    setText(z.defaultJobHeader, 79, "Default header");
    setText(PRNNAM().name, 42, "");
    z.outputDest = 2;
    z.reportStyle = 1;
    B() = BBlock{};
    ENDFIL(6);
    ENDFIL(7);
    FERROR() = 0;
    BRK__P() = 0;
  }
  // The units and the printer port are closed here because the temporary directory is a member,
  // removed when the fixture is destroyed after this call.
  void TearDown() override {
    ENDFIL(6);
    ENDFIL(7);
    platform::printer::closeAll();
    ScriptedTest::TearDown();
  }
  void keys(const char* script) { testing::pushScript(console, script); }
  void printLine(const std::string& text) {
    // The buffer is cleared first because the copy adds no terminator and would leave the tail of
    // a longer earlier line. The text must fit the line buffer.
    CLRBUF();
    std::memcpy(B1().line, text.data(), text.size());
    PRTLIN();
  }
  // Whether some recorded screen shows the text on a row.
  bool shown(int row, const std::string& text) const {
    // Messages are usually gone by the time a test checks, so all recorded screens are searched.
    // Screens pile up through a test; one that counts or excludes questions must clear them first.
    for (const auto& s : console->shots)
      if (s.row(row).find(text) != std::string::npos) return true;
    return false;
  }
  TempDir dir;
};

TEST_F(OutputDialogue, DiskFileFromTheProposedNameAndANewHeader) {
  // The first Enter accepts the proposed name, which is the data file's name with its extension
  // changed to "d". The typed "Sales" then replaces the offered header instead of adding to it.
  keys("<Enter>Sales<Enter>");
  PRNOPN();
  EXPECT_EQ(ZOR().outputDest, 2);
  EXPECT_EQ(B().outputUnit, 6);
  EXPECT_NE(DISK().handle(6), -1);
  EXPECT_EQ(trimmed(PRNNAM().name, 41), "mydata.d");
  EXPECT_EQ(trimmed(ZOR().jobHeader, 79), "Sales");
  ASSERT_GE(console->shots.size(), 2u);
  // The prompt at column 19, after the frame's corner (3 bytes of UTF-8).
  EXPECT_EQ(console->shots[0].row(22).find(" Enter name of output for PRINTER "), 20u);
  EXPECT_NE(console->shots[0].row(23).find("mydata.d"), std::string::npos);
  // The header window offers the default header under the file's name.
  EXPECT_EQ(console->shots[1].row(22).find(" Enter file header for mydata.d"), 3u);
  EXPECT_NE(console->shots[1].row(23).find("Default header"), std::string::npos);
  // The report goes to that file.
  printLine("first line");
  ENDFIL(6);
  EXPECT_EQ(TempDir::read("mydata.d"), "first line\r\n");
}

TEST_F(OutputDialogue, APageOfTheNewFileCarriesTheTypedHeader) {
  // The title line carries the date and time, so the clock is fixed to make the file's contents
  // predictable. The former source is put back before the checks.
  auto previous = platform::setClockSource([] {
    platform::ClockReading r;
    r.year = 2026, r.month = 1, r.day = 2, r.hour = 3, r.minute = 4, r.second = 5;
    return r;
  });
  auto& z = ZOR();
  setText(z.programTitle, 50, "ZOR/3:  BASIC STATISTICS");
  z.programTitleLength = 24;
  z.reportStyle = 3;
  z.headerOptions = 0;
  resetEject();
  keys("paged.d<Enter>Typed header<Enter>");
  PRNOPN();
  NEWPAG();
  printLine("body");
  ENDFIL(6);
  platform::setClockSource(previous);
  std::string title(79, ' ');
  // The title row is 79 characters wide: program title at 0, date at 49, time at 59, "PAGE" at 71
  // and the page number right-aligned in three places at 76. The job header is padded to the same
  // width, 12 + 67.
  title.replace(0, 24, "ZOR/3:  BASIC STATISTICS").replace(49, 8, "01-02-26").replace(59, 8, "03:04:05");
  title.replace(71, 4, "PAGE").replace(76, 3, "  1");
  std::string job = "Typed header" + std::string(67, ' ');
  EXPECT_EQ(TempDir::read("paged.d"), "\r\n\r\n" + title + "\r\n" + job + "\r\n\r\nbody\r\n");
}

TEST_F(OutputDialogue, GivingUpLeavesOutputOffAndTheOldHeader) {
  // An existing file, even an empty one, is what brings up the overwrite question in the third
  // case.
  TempDir::write("mydata.d", "");
  struct Case {
    const char* name;
    const char* keys;
  };
  // Esc in the header window and "n" to overwriting both lead back to the name window, so these
  // cases need a final Esc to give up. A header typed on the way must not survive.
  const Case cases[] = {
      {"Esc in the name window", "<Esc>"},
      {"Esc in the header window, then in the name window", "<Enter>New header<Esc><Esc>"},
      {"a new header, no overwrite, then Esc", "<Enter>New header<Enter>n<Esc>"},
  };
  for (const auto& c : cases) {
    ZOR().outputDest = 2;
    setText(ZOR().jobHeader, 80, "Old header");
    keys(c.keys);
    PRNOPN();
    EXPECT_EQ(ZOR().outputDest, 1) << c.name;
    EXPECT_EQ(trimmed(ZOR().jobHeader, 79), "Old header") << c.name;
    EXPECT_EQ(DISK().handle(6), -1) << c.name;
    EXPECT_TRUE(console->keys.empty()) << c.name;
  }
  // Without a file name the header window asks for the job header.
  char header[80];
  setText(header, 80, "old");
  keys("<Esc>");
  // Here the same buffer is both the offered text and the result, and Esc returns 1 with it
  // unchanged. The null name leaves the two spaces seen in the title below.
  EXPECT_EQ(GETHDR(10, header, header, nullptr), 1);
  EXPECT_EQ(console->shots.back().row(10).substr(0, 22), "\xE2\x94\x8C Enter  job header ");
  EXPECT_EQ(trimmed(header, 79), "old");
}

TEST_F(OutputDialogue, AnExistingFileIsOverwrittenOnlyOnYes) {
  // After "n" the name is typed anew and the header window appears again, hence the two Enters at
  // the end.
  TempDir::write("mydata.d", "old contents");
  // No: back to the name window, where another name is typed.
  keys("<Enter><Enter>nother.d<Enter><Enter>");
  PRNOPN();
  EXPECT_TRUE(shown(22, " OVERWRITE? (Y/N) "));
  EXPECT_EQ(trimmed(PRNNAM().name, 41), "other.d");
  EXPECT_EQ(TempDir::read("mydata.d"), "old contents");
  ENDFIL(6);
  // Yes: written over from the start.
  keys("<Enter><Enter>y");
  PRNOPN();
  // A bare Enter gives mydata.d although the previous report went to other.d: the proposal is made
  // afresh from the data file's name.
  EXPECT_EQ(trimmed(PRNNAM().name, 41), "mydata.d");
  printLine("new");
  ENDFIL(6);
  EXPECT_EQ(TempDir::read("mydata.d"), "new\r\n");
}

TEST_F(OutputDialogue, AFileThatCannotBeCreatedAsksForTheNameAgain) {
  // The name is tried after the header has been accepted, so two Enters come before the failure.
  // "x" takes the message away and Esc leaves the name window that returns.
  keys("nodir/x.d<Enter><Enter>x<Esc>");
  PRNOPN();
  EXPECT_TRUE(shown(25, " Invalid file name "));
  EXPECT_EQ(ZOR().outputDest, 1);
  EXPECT_TRUE(console->keys.empty());
}

TEST_F(OutputDialogue, PrinterOpensOrIsGivenUp) {
  ZOR().outputDest = 3;
  {
    ScopedEnv lpt("ZOR_LPT1", dir.path() + "/printed.txt");
    PRNOPN();
    EXPECT_EQ(B().outputUnit, 7);
    EXPECT_NE(DISK().handle(7), -1);
    printLine("to the printer");
    ENDFIL(7);
    // The port is closed separately from unit 7 before the printed file is read back.
    platform::printer::closeAll();
    EXPECT_EQ(TempDir::read("printed.txt"), "to the printer\r\n");
  }
  ScopedEnv lpt("ZOR_LPT1", dir.path() + "/no/such/dir/printer");
  ZOR().outputDest = 3;
  console->shots.clear();
  // The directory does not exist, so opening fails each time. "y" tries again and "n" gives up,
  // which makes two questions.
  keys("yn");
  PRNOPN();
  int asked = 0;
  for (const auto& s : console->shots) asked += s.row(25).find(" Is printer ok?") == 0;
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ZOR().outputDest, 1);
  EXPECT_EQ(DISK().handle(7), -1);
}

TEST_F(OutputDialogue, PrinterNotReadyWhilePrinting) {
  // This device can be opened but refuses writes for lack of space, so the failure appears while
  // printing and not in PRNOPN.
  ScopedEnv lpt("ZOR_LPT1", "/dev/full");
  ZOR().outputDest = 3;
  PRNOPN();
  ASSERT_NE(DISK().handle(7), -1);
  keys("yn");
  printLine("lost?");
  int asked = 0;
  for (const auto& s : console->shots) asked += s.row(25).find(" Printer not ready. Try again? (Y/N)") == 0;
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ZOR().outputDest, 1);
  EXPECT_EQ(DISK().handle(7), -1);
}

class WriteFailure : public OutputDialogue {
 protected:
  // The file is created directly on unit 6 instead of through PRNOPN, so no opening dialogue uses
  // up keys and the first printed line is the one that fails.
  void SetUp() override {
    OutputDialogue::SetUp();
    B().outputUnit = 6;
    char full[40];
    setText(full, 40, "/dev/full");
    CREATF(6, full);
    ASSERT_NE(DISK().handle(6), -1);
  }
};

TEST_F(WriteFailure, NoNewFileAndNoExitEndsTheOutput) {
  keys("xnn");  // the write-error message, then question 6 and question 7
  printLine("full");
  EXPECT_TRUE(shown(25, " Disk output file full, redirect output to a NEW file? (Y/N)"));
  EXPECT_TRUE(shown(25, " Do you want to exit this program? (Y/N)"));
  EXPECT_EQ(ZOR().outputDest, 1);
  EXPECT_EQ(DISK().handle(6), -1);
}

TEST_F(WriteFailure, ANewFileTakesTheLineAgain) {
  // "x" dismisses the error message, "y" accepts a new file, then come its name and header. The
  // line is printed once by the test, so its presence in new.d shows that the failed write was
  // repeated there.
  keys("xynew.d<Enter><Enter>");
  printLine("again");
  EXPECT_EQ(ZOR().outputDest, 2);
  ENDFIL(6);
  EXPECT_EQ(TempDir::read("new.d"), "again\r\n");
}

TEST_F(WriteFailure, TheProgramEndsOnlyWhenTheUserSaysSo) {
  keys("xny");
  // Leaving the program is an exception that passes out through PRTLIN, so the checks sit in the
  // handler. Output is already off when it arrives.
  try {
    printLine("full");
    ADD_FAILURE() << "the program went on";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, EXBASE);
    EXPECT_EQ(ZOR().exitStatus, 0);
    EXPECT_EQ(ZOR().outputDest, 1);
  }
}

TEST_F(WriteFailure, PrinterFailureOffersADiskFile) {
  ZOR().outputDest = 3;
  B().outputUnit = 7;
  keys("yrescue.d<Enter><Enter>");
  // A result of 0 means output can go on, here on unit 6 in rescue.d. The script has no leading
  // "x", since no message comes before this question.
  EXPECT_EQ(OUTERR(7), 0);
  EXPECT_TRUE(shown(25, " Printer is not available, redirect output to a disk file? (Y/N)"));
  EXPECT_EQ(ZOR().outputDest, 2);
  EXPECT_NE(DISK().handle(6), -1);
  // With output off there is nothing to ask.
  ZOR().outputDest = 1;
  console->shots.clear();
  // The destination decides, not the unit: 6 is still open on rescue.d, yet the result is 1 and no
  // screen is recorded.
  EXPECT_EQ(OUTERR(6), 1);
  EXPECT_TRUE(console->shots.empty());
}

TEST_F(OutputDialogue, ABreakDuringOutput) {
  // Disk file: the line is replaced by CR LF and "Terminated by user".
  keys("<Enter><Enter>");
  PRNOPN();
  // The zero word is the Break key, and typedAhead makes it visible as waiting when the line is
  // about to be written. It must be queued before the "y" that answers the interrupt question.
  console->pushKeys({0x0000});
  console->typedAhead = 1;
  keys("y");
  printLine("never written");
  EXPECT_EQ(BRK__P(), 1);
  ENDFIL(6);
  EXPECT_EQ(TempDir::read("mydata.d"), "\r\nTerminated by user");
  // Printer: output is switched off.
  ScopedEnv lpt("ZOR_LPT1", dir.path() + "/printed.txt");
  ZOR().outputDest = 3;
  PRNOPN();
  console->pushKeys({0x0000});
  console->typedAhead = 1;
  keys("y");
  printLine("not printed");
  EXPECT_EQ(ZOR().outputDest, 1);
  platform::printer::closeAll();
  EXPECT_EQ(TempDir::read("printed.txt"), "");
}

}  // namespace
}  // namespace zor
