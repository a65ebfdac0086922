// The number helpers on the screen: attribute, placement and the range check's hints.
#include <gtest/gtest.h>

#include <string>

#include "library/conv.h"
#include "library/editln.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"

namespace zor {
namespace {

class ConvScreen : public testing::ScreenTest {
 protected:
  // Gives what attrs() is compared with: two uppercase hex digits per cell, so attribute 07h over
  // two cells is "0707". The three bytes of hex hold the two digits and the terminator.
  std::string attrsOf(int attr, int n) const {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", attr);
    std::string s;
    for (int i = 0; i < n; ++i) s += hex;
    return s;
  }
};

TEST_F(ConvScreen, IntegersAndTextsInTheSecondAttribute) {
  SETATT(0x07);
  // Width 6 from column 10 puts -42 in columns 13 to 15, after nine untouched columns and three
  // blanks of padding.
  cwrtint(5, 10, 6, -42);
  EXPECT_EQ(line(5), std::string(9, ' ') + "   -42");
  EXPECT_EQ(attrs(5, 10, 6), attrsOf(ATTRIB()[2], 6));
  EXPECT_EQ(IGETAT(), 0x07) << "the attribute is given back";

  cwrtrev(7, 3, 8, "abc");
  // line() shows no trailing blanks, so the padding of "abc" to eight cells can be seen only in
  // the attributes: eight changed cells, while column 11 keeps 07h.
  EXPECT_EQ(line(7), "  abc");
  EXPECT_EQ(attrs(7, 3, 8), attrsOf(ATTRIB()[2], 8));
  EXPECT_EQ(attrs(7, 11, 1), "07");
  cwrtrev(8, 1, 2, "abcdef");   // never more than n characters
  EXPECT_EQ(line(8), "ab");
}

TEST_F(ConvScreen, RangeCheck) {
  struct Case {
    std::int32_t value;
    int result;
    const char* hint;
  } cases[] = {
      {1, 0, ""}, {10, 0, ""}, {0, 1, " TOO  SMALL"}, {11, 1, " TOO  LARGE"}, {-5, 1, " TOO  SMALL"},
  };
  for (const auto& c : cases) {
    // Without the reset, the hint of one case would still stand in row 3 when an in-range case
    // expects the row empty.
    testing::resetScreenState();
    ATTRIB()[6] = 0x70;   // a reverse attribute unlike the blank screen's
    BATCH_() = 0;
    // Bells are compared as a difference, so the check holds whether or not the reset clears the
    // count.
    int bells = screen->bells;
    EXPECT_EQ(RANGCK(3, 20, c.value, 1, 10), c.result) << c.value;
    EXPECT_EQ(line(3), c.result ? std::string(19, ' ') + c.hint : std::string()) << c.value;
    EXPECT_EQ(screen->bells - bells, c.result) << c.value;
    if (c.result) {
      // The hint has 11 characters but 12 cells change attribute, one past the last letter.
      EXPECT_EQ(attrs(3, 20, 12), attrsOf(ATTRIB()[6], 12));
      EXPECT_EQ(BATCH_(), 1) << "a beep marks the batch error pending";
    }
  }
}

class NumberEntry : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    // Insert mode is global and outlasts an edit, so an earlier test could otherwise leave it in
    // overwrite.
    insertMode() = true;
  }
  // Runs the window at row 10, column 5 over the script; the value starts at 5.
  int run(const std::string& script, std::int32_t& value, bool asKey = false) {
    testing::pushScript(screen, script);
    value = 5;
    // Both entry points take the same arguments but report differently: EDNUM gives 0 for Enter
    // and 1 for Esc, EditNumWin gives the key code, 13 or 27.
    int result = asKey ? EditNumWin(10, 5, " Groups: ", value, 1, 10)
                       : EDNUM(10, 5, " Groups: ", value, 1, 10);
    EXPECT_TRUE(screen->keys.empty()) << "keys left over";
    EXPECT_EQ(line(10), "") << "the window gives the row back";
    return result;
  }
  bool hintShown(const char* hint) const {
    // Row 10 is blank again once the window closes, so a hint can be found only in the recorded
    // screens.
    for (const auto& shot : console->shots)
      if (shot.row(10).find(hint) != std::string::npos) return true;
    return false;
  }
};

TEST_F(NumberEntry, TakesAValueInRange) {
  std::int32_t value = 0;
  // The first typed digit replaces the old 5; inserted beside it, 7 would make 75 or 57, both out
  // of range.
  EXPECT_EQ(run("7<Enter>", value), 0);
  EXPECT_EQ(value, 7);
  ASSERT_FALSE(console->shots.empty());
  EXPECT_EQ(console->shots[0].row(10), "     Groups: 5          \u25C4");   // the marker after the field
  EXPECT_EQ(screen->bells, 0);
}

TEST_F(NumberEntry, RefusesOutOfRangeAndUnreadableEntries) {
  std::int32_t value = 0;
  // A refused entry stays in the field with the cursor behind it, so two Backspaces are needed to
  // remove "11" before the 3.
  EXPECT_EQ(run("11<Enter><BS><BS>3<Enter>", value), 0);
  EXPECT_EQ(value, 3);
  EXPECT_TRUE(hintShown(" TOO  LARGE"));
  EXPECT_EQ(screen->bells, 1);

  EXPECT_EQ(run("0<Enter><BS>-4<Enter><BS><BS>2<Enter>", value), 0);
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(hintShown(" TOO  SMALL"));

  EXPECT_EQ(run("x<Enter><BS>4<Enter>", value), 0);   // not a number: a beep, edit on
  EXPECT_EQ(value, 4);
  EXPECT_EQ(run("99999999999<Enter><CtrlBS>8<Enter>", value), 0);   // past 32 bits
  EXPECT_EQ(value, 8);
}

TEST_F(NumberEntry, EscLeavesTheValue) {
  std::int32_t value = 0;
  EXPECT_EQ(run("9<Esc>", value), 1);
  // The 9 is dropped and the value is still the 5 that run() stored, not the 0 from above.
  EXPECT_EQ(value, 5);
  EXPECT_EQ(run("9<Esc>", value, true), 27);
  EXPECT_EQ(run("9<Enter>", value, true), 13);
  EXPECT_EQ(value, 9);
}

}  // namespace
}  // namespace zor
