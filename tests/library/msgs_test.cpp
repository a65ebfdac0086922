/*
 * Runs the message, question, text box, error end and progress bar routines on a scripted console
 * and compares what they draw with literal rows and attributes. Keys are queued before a call that
 * waits, and console->shots then holds the screens as they stood during the wait, while line(),
 * attrs() and fullScreen() read what is left after the return. Many checks therefore come in
 * pairs: the right text while waiting, and the old screen back afterwards. The shots are cleared
 * between cases so that index 0 belongs to the call under test.
 */
#include "library/msgs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "library/filmem.h"
#include "library/zorerr.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor {
namespace {

using testing::ScriptedTest;

// The high byte is the scan code and the low byte the character: 0x1C0D is scan code 1Ch with
// character 13. F1 has character 0, which makes it an extended key that is read as two values, 0
// and then 3Bh.
constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kF1 = 0x3B00;

// Takes a string for the cell because a frame character is several bytes in UTF-8 and an attribute
// is two hex digits: repeat("47", 80) is 160 characters for one row of 80 cells.
std::string repeat(const std::string& cell, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += cell;
  return s;
}

class Messages : public ScriptedTest {};

TEST_F(Messages, LastLineMessagesAndTheirKeyText) {
  struct Case {
    int n;
    const char* shown;  // the last line while the message waits
  };
  // The key text ends the row, and a long message leaves room for only part of it: message 23
  // keeps just the dots.
  const Case cases[] = {
      {19, " Insufficient space for next window                             Press any key..."},
      {23, " Insufficient disk space for next file.  Save current file and try again    ..."},
      {1, " Invalid file name                                              Press any key..."},
  };
  for (const auto& c : cases) {
    // Gives the last line something to lose, so the check after the call proves that it was
    // restored.
    CUPST(25, 1, 8, "old line");
    console->shots.clear();
    console->pushKeys({kEnter});
    msgs21(c.n);
    ASSERT_EQ(console->shots.size(), 1u);
    EXPECT_EQ(console->shots[0].row(25), c.shown) << c.n;
    EXPECT_EQ(console->shots[0].attributes[24], repeat("47", 80));  // inverse hot letters
    EXPECT_EQ(line(25), "old line");
  }
  // An extended key answers the message whole: its scan code is not left for the next read.
  console->pushKeys({kF1, 0x1E61});
  // F1 delivers 0 and 3Bh. Had msgs21 taken only the 0, the NOECHO below would return 59 instead
  // of 'a'.
  msgs21(4);
  int key = -1;
  NOECHO(key);
  EXPECT_EQ(key, 'a');
}

TEST_F(Messages, QuestionsAndTheirAnswers) {
  struct Case {
    std::vector<std::uint16_t> keys;
    int answer;
  };
  // Enter and either case of y give 1, Esc and either case of n give 0. The last row gets its 1
  // only from the third key.
  const Case cases[] = {
      {{kEnter}, 1}, {{kEsc}, 0}, {{0x1579}, 1}, {{0x1559}, 1}, {{0x314E}, 0}, {{0x316E}, 0},
      {{0x1E61, kF1, 0x1559}, 1},  // other keys and extended keys are passed over
  };
  for (const auto& c : cases) {
    console->shots.clear();
    // assign replaces the queue, so a key left by one case cannot answer the next.
    console->keys.assign(c.keys.begin(), c.keys.end());
    CUPST(25, 1, 3, "old");
    EXPECT_EQ(ask21(5), c.answer);
    EXPECT_EQ(console->shots[0].row(25), " Break current action? (Y/N)");
    EXPECT_EQ(console->shots[0].attributes[24].substr(0, 4), "4747");
    EXPECT_EQ(line(25), "old");
    // The attribute in force must be 70h, not the 47h in which the question was drawn.
    EXPECT_EQ(IGETAT(), 0x70);
  }
  // Keys typed before the question are dropped.
  console->keys = {0x1579, 0x314E};
  // Marks the first queued key as typed ahead. The y is flushed and N answers, hence 0; a kept y
  // would give 1.
  console->typedAhead = 1;
  EXPECT_EQ(ask21(1), 0);
  EXPECT_EQ(console->shots.back().row(25), " OK? (Y/N)");
  // Without echo the answer comes from the BIOS: "y" upper-cased.
  console->keys = {0x1579};
  EXPECT_EQ(ASKYXX(" Go on? (Y/N)", 13, 0), 1);
  EXPECT_STREQ(questionText(4), " \"Rename\" not executed. Copy");
}

TEST_F(Messages, AProgramsOwnTablesTakeTheNumbers) {
  // Static, so that the lambdas below can reach it without a capture. It outlives the test body,
  // which is why it is cleared first.
  static std::vector<int> shown;
  shown.clear();
  MessageRoute own;
  own.message = [](int n) { shown.push_back(n); };
  own.question = [](int n) { return n == 5 ? 1 : 0; };
  // Returning the length gives 13 below, a value no yes or no answer has, so the result shows both
  // that this function was called and that the length was passed on.
  own.ask = [](const char*, int length, int) { return length; };
  MessageRoute previous = setMessageRoute(own);
  ERRORW();
  EXPECT_EQ(shown, std::vector<int>{6});
  EXPECT_EQ(ask21(5), 1);
  EXPECT_EQ(ASKYES(" Go on? (Y/N)", 13), 13);
  EXPECT_TRUE(console->shots.empty());  // nothing on the last line
  // The route outlasts the test; without this, later tests would send their messages to these
  // lambdas.
  setMessageRoute(previous);
}

TEST_F(Messages, PromptLinesAndPressAnyKey) {
  MSGLIN(2);
  EXPECT_EQ(line(25), " Use F10 key to select variable by its name");
  // Column 60 lies past the 43 characters of the prompt, so this shows that the colour runs on
  // beyond the text.
  EXPECT_EQ(attrs(25, 60, 1), "47");
  console->pushKeys({kEnter});
  PRSANY(10, 70);
  // From column 70 only 11 cells remain, so the 13 characters of "press any key" are cut to "press
  // any k".
  EXPECT_EQ(console->shots[0].row(10), std::string(69, ' ') + "press any k");
  EXPECT_EQ(line(10), "");
  EXPECT_EQ(attrs(10, 70, 1), "70");
}

struct BoxCase {
  // Number of characters to show. 0 takes the whole string, while 10 shows only "A text of ".
  int length;
  // 4 asks yes or no, 8 also accepts Esc with result -1, and 0 takes any key.
  int flags;
  std::vector<std::uint16_t> keys;
  int result;
  std::vector<std::string> textRows;  // inside the frame, columns 40 to 79
  int answerColumn;
  const char* answer;                 // on the bottom frame row
};

TEST_F(Messages, DspTxtBoxes) {
  const std::string sixty = "A text of sixty characters that needs two rows in the box ab";
  ASSERT_EQ(sixty.size(), 60u);
  const std::string pad(40, ' ');
  // Rows break at 40 characters without regard to words: the 60 characters fill one row up to "tw"
  // and put the other 20 on the second.
  const BoxCase cases[] = {
      {0, 4, {0x1579}, 1, {"A text of sixty characters that needs tw", ("o rows in the box ab" + pad).substr(0, 40)}, 72,
       " (Y/N) "},
      {10, 0, {0x1E61}, 0, {("A text of " + pad).substr(0, 40)}, 65, " press any key "},
      {10, 8, {0x1E61, kEsc}, -1, {("A text of " + pad).substr(0, 40)}, 66, " (Y/N/<esc>) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    console->shots.clear();
    console->keys.assign(c.keys.begin(), c.keys.end());
    std::string before = fullScreen();
    EXPECT_EQ(DspTxt(sixty.c_str(), c.length, c.flags), c.result);
    ASSERT_FALSE(console->shots.empty());
    const auto& shot = console->shots[0];
    // The top stays at row 20 and the bottom follows the text: two rows put it at 23, one row at
    // 22.
    const int top = 20, bottom = top + static_cast<int>(c.textRows.size()) + 1;
    EXPECT_EQ(testing::cells(shot.row(top), 39, 42), "┌" + repeat("─", 40) + "┐");
    for (std::size_t i = 0; i < c.textRows.size(); ++i)
      EXPECT_EQ(testing::cells(shot.row(top + 1 + static_cast<int>(i)), 39, 42), "│" + c.textRows[i] + "│");
    EXPECT_EQ(testing::cells(shot.row(bottom), 39, 1), "└");
    EXPECT_EQ(testing::cells(shot.row(bottom), 80, 1), "┘");
    EXPECT_EQ(testing::cells(shot.row(bottom), c.answerColumn, static_cast<int>(std::strlen(c.answer))), c.answer);
    // Row 21 has index 20, and two digits per cell make offset 76 the start of column 39, the left
    // frame.
    EXPECT_EQ(shot.attributes[20].substr(76, 6), "474747");  // fill, frame, text: inverse hot letters
    EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  }
  // Bit 1: filled in the inverse normal attribute, the frame reverse; kind 3 does not wait.
  console->shots.clear();
  // An empty shot list is the proof that no key was waited for.
  EXPECT_EQ(DspTxt("gone", 0, 2 | 12), 0);
  EXPECT_TRUE(console->shots.empty());
}

TEST_F(Messages, YnescDropsAPendingScanCode) {
  console->pushKeys({kF1});
  int key = -1;
  NOECHO(key);  // 0: the scan code would come next
  console->pushKeys({0x314E});
  // The 3Bh of F1 is still pending here. It has to be discarded so that the N typed after it gives
  // the answer.
  EXPECT_EQ(YNEsc(), 0);
  console->pushKeys({0x1559});
  EXPECT_EQ(YNEsc(), 1);
  console->pushKeys({kEnter});
  EXPECT_EQ(YNEsc(), 1);
}

TEST_F(Messages, SystemErrorBoxEndsTheProgram) {
  testing::TempDir dir;  // the program end writes conf_zor
  // The box is 30 columns wide, so this letter in column 31 must survive beside it.
  CUPST(1, 31, 1, "A");
  console->pushKeys({kEnter});
  // Caught by hand because the exit code inside the exception is checked too; FAIL covers a plain
  // return.
  try {
    ZORERR(17);
    FAIL() << "ZORERR returned";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 211);
  }
  EXPECT_EQ(ZOR().exitStatus, 0);
  ASSERT_EQ(console->shots.size(), 1u);
  const auto& shot = console->shots[0];
  EXPECT_EQ(testing::cells(shot.row(1), 1, 31), "┌────────────────────────────┐A");
  EXPECT_EQ(testing::cells(shot.row(2), 1, 30), "│  ZOR: system error no    17│");
  EXPECT_EQ(testing::cells(shot.row(3), 1, 30), "│ press any key to continue  │");
  EXPECT_EQ(testing::cells(shot.row(4), 1, 30), "└────────────────────────────┘");
  EXPECT_EQ(shot.attributes[1].substr(0, 4), "1717");
  EXPECT_EQ(screen->bells, 1);
}

TEST_F(Messages, ErrorEnds) {
  console->pushKeys({kEnter, kEnter, kEnter});
  // Status 0 means no error: nothing is shown and no key is waited for.
  EXPECT_EQ(TESMEM(0), 0);
  EXPECT_TRUE(console->shots.empty());
  EXPECT_EQ(TESMEM(8), 1);
  EXPECT_EQ(console->shots.back().row(25).substr(0, 23), " Out of DOS work space ");
  ERRORR();
  EXPECT_EQ(console->shots.back().row(25).substr(0, 21), " Internal read error ");
  EXPECT_EQ(screen->bells, 2);

  // An open bar and a pending error give ERRORX something to clean up; the checks below expect
  // both gone and the saved screen stack empty.
  PROGRS(100);
  FERROR() = 5;
  console->pushKeys({kEnter});
  ERRORX();
  EXPECT_EQ(console->shots.back().row(25), "press any key to continue");
  EXPECT_EQ(FERROR(), 0);
  EXPECT_EQ(NOCHXX().idle, 1);
  EXPECT_EQ(CCSTAR().total, -1);  // the bar ended
  EXPECT_EQ(saveDepth(), 0);
}

// The bar as text: full blocks and a half block.
std::string bar(int percent) {
  // One cell stands for two percent. 15 gives 7 full blocks, a half block and 42 light ones, again
  // 50 cells.
  std::string s = repeat("█", percent / 2);
  if (percent % 2) s += "▌";
  return s + repeat("░", 50 - percent / 2 - percent % 2);
}

TEST_F(Messages, ProgressBarOverItsWholeRange) {
  CUPST(15, 1, 10, "under bar!");
  std::string before = fullScreen();
  PROGRS(990);
  EXPECT_EQ(NOCHXX().idle, 0);
  EXPECT_EQ(testing::cells(line(13), 13, 54), "┌" + repeat("─", 52) + "┐");
  EXPECT_EQ(testing::cells(line(14), 13, 54), "│ Processing the data ..." + std::string(28, ' ') + "│");
  EXPECT_EQ(testing::cells(line(15), 13, 54), "│ " + bar(0) + " │");
  for (int count = 1; count < 990; ++count) {
    TERMOM(count);
    // With a total of 990 the percentage at multiples of ten is count / 10 rounded down: 980 gives
    // 98.98, drawn as 98. Count 15 gives 1.5 and must show 1, not 2.
    if (count % 10 == 0 || count == 15) {
      EXPECT_EQ(testing::cells(line(15), 15, 50), bar(count / 10)) << count;
    }
  }
  EXPECT_EQ(attrs(15, 15, 1), "79");
  // The screen under the bar is held as one entry on the save stack until the bar ends.
  EXPECT_EQ(saveDepth(), 1);
  TERMOM(990);  // the last case removes the bar
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  EXPECT_EQ(NOCHXX().idle, 1);
  EXPECT_EQ(CCSTAR().total, -1);

  // Counts after the end do nothing, even with another window on the stack.
  CADREC(2, 2, 10, 3, 1);
  // The new window is now on top of the save stack. A late count that closed the bar a second time
  // would remove this window instead, so the depth must stay 1.
  std::string withWindow = fullScreen();
  TERMOM(991);
  TERMOM(5000);
  DSTOP();
  EXPECT_EQ(saveDepth(), 1);
  EXPECT_EQ(testing::firstDifference(fullScreen(), withWindow), "");
  RETRSC();
}

TEST_F(Messages, ProgressBarWithLargeCountsAndJumps) {
  // Must be set before PROGRS, which then draws the bar on row 8 rather than 15.
  ZOR().moduleOptions[6] = 8;  // the bar's row
  std::string before = fullScreen();
  PROGRS(1000000);
  EXPECT_EQ(TOMTER(), 8);
  // 505051 of 1000000 is 50.5 percent, drawn as 50 although no earlier count was reported.
  TERMOM(505051);  // past 50 steps at once
  EXPECT_EQ(testing::cells(line(8), 15, 50), bar(50));
  // One short of the total still shows 99, because the fraction is dropped; the bar stays until
  // DSTOP removes it.
  TERMOM(999999);
  EXPECT_EQ(testing::cells(line(8), 15, 50), bar(99));
  DSTOP();
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  // A bar of nothing ends at its first count.
  PROGRS(0);
  // Count and total are both 0, so this first count is also the last and no percentage is needed
  // to end the bar.
  TERMOM(0);
  EXPECT_EQ(CCSTAR().total, -1);
  EXPECT_EQ(saveDepth(), 0);
}

}  // namespace
}  // namespace zor
