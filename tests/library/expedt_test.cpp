// The two-line condition editor driven by key scripts: accept, abandon, the include switch,
// the help lines, errors in place and the closing OK question.
#include "library/expedt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/editln.h"
#include "library/windows.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"

namespace zor {
namespace {

constexpr std::uint16_t kF8 = 0x4200;

int textValues(int variable, std::vector<TextValue>& out) {
  // Only V2='yes' is looked up by these scripts, so one entry is enough; its code becomes constant
  // 1001 of the compiled condition.
  if (variable != 2) return 1;
  TextValue yes{0x40000000u, {'Y', 'E', 'S', ' ', ' ', ' ', ' ', ' '}};  // 2.0f
  out = {yes};
  return 0;
}

// Drives the editor from a prepared queue of keys and compares the screen as it stood at each wait
// for a key.
class ExprEditor : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    // The key reader and the insert mode outlive a single test, so both are put into a known state
    // after the base class has set up the screen.
    testing::resetKeyReader();
    insertMode() = true;
  }
  // Runs the edit road on a block holding `stored`; "<F8>" in the script is the F8 key.
  int run(const char* stored, std::string script, INCLUD& block) {
    std::memcpy(block.rec.text, stored, std::strlen(stored));
    block.mode = kExprEdit;
    // F8 is pushed as a key code of its own, so the script is cut around it.
    // "<F8>V0>100<F8><Enter>y" is pushed as F8, then V0>100, then F8, then the rest; the single >
    // is untouched because only the whole tag is searched for.
    for (std::size_t at; (at = script.find("<F8>")) != std::string::npos;) {
      testing::pushScript(screen, script.substr(0, at));
      screen->keys.push_back(kF8);
      script.erase(0, at + 4);
    }
    testing::pushScript(screen, script);
    int result = EDEXPR(5, ExprContext{4, textValues, {}}, block);
    // Keys left in the queue mean that the editor returned earlier than the script assumed, even
    // if its result happens to match.
    EXPECT_TRUE(screen->keys.empty()) << "keys left over";
    return result;
  }
  static std::string text(const INCLUD& block) {
    std::string t(block.rec.text, kExprTextLen);
    // For a field of blanks the search gives npos, and adding 1 wraps to 0, so the result is an
    // empty string.
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  // Shots count from 0 but rows from 1, while the attributes array used further down counts its
  // rows from 0.
  std::string shotRow(std::size_t shot, int row) const { return console->shots.at(shot).row(row); }
};

struct EditCase {
  const char* name;
  const char* stored;
  const char* script;
  int result;
  const char* text;
  int include;
  std::vector<std::int16_t> words;
};

TEST_F(ExprEditor, ScriptsGiveConditions) {
  // The scripts rely on where the editor leaves the cursor. "V1=1)" fails with the cursor on
  // position 5, so a single <Del> removes the bracket and the second <Enter> succeeds. After "n"
  // editing starts again, and <CtrlBS> clears the line before V2=2 is typed.
  const EditCase cases[] = {
      {"first key replaces the stored text", "V3=3", "V1=0 OR V1=1<Enter>y", 0, "V1=0 OR V1=1", 1,
       {1, 1001, -1, 1, 1002, -1, -9}},
      {"F8 switches to exclude", "", "<F8>V2='yes'<Enter>y", 0, "V2='yes'", 0, {2, 1001, -1}},
      {"F8 twice is include again", "", "<F8>V0>100<F8><Enter>y", 0, "V0>100", 1, {0, 1001, -3}},
      {"the cursor lands on a failing bracket", "", "V1=1)<Enter><Del><Enter>y", 0, "V1=1", 1,
       {1, 1001, -1}},
      {"no to OK edits again from position 1", "", "V1=1<Enter>n<CtrlBS>V2=2<Enter>y", 0, "V2=2",
       1, {2, 1001, -1}},
      {"Esc abandons", "V3=3", "V1=1<Enter>n<Esc>", 1, "V3=3", 1, {}},
      {"Esc after an error abandons", "V3=3", "V9=1<Enter><Esc>", 1, "V3=3", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    INCLUD block;
    // Markers for the previous condition: an accepted edit must replace them, an abandoned one
    // must leave both as they are.
    block.rec.m = 2;
    block.rec.opcodes[0] = 77;
    EXPECT_EQ(run(c.stored, c.script, block), c.result);
    EXPECT_EQ(text(block), c.text);
    EXPECT_EQ(block.rec.include, c.include);
    if (c.result == 0) {
      EXPECT_EQ(block.rec.changed, 1);
      // The stored count is one more than the number of words, as in the check-only case.
      ASSERT_EQ(block.rec.m, static_cast<int>(c.words.size()) + 1);
      for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(block.rec.opcodes[i], c.words[i]);
    } else {
      EXPECT_EQ(block.rec.changed, 0);
      EXPECT_EQ(block.rec.m, 2);  // the previous condition stays
      EXPECT_EQ(block.rec.opcodes[0], 77);
    }
    // On either way out the saved screen must be given back, which leaves no saved window and the
    // rows of the frame and the help blank again.
    EXPECT_EQ(saveDepth(), 0);
    EXPECT_EQ(line(25), "");
    EXPECT_EQ(line(21), "");
  }
}

TEST_F(ExprEditor, ScreenHasFrameLabelHintsAndHelp) {
  INCLUD block;
  run("V1=1", "<F8><Esc>", block);
  auto rule = [](int n) {
    // The line character takes several bytes in UTF-8, so it is appended n times instead of using
    // the string constructor that repeats one char.
    std::string s;
    while (n-- > 0) s += "─";
    return s;
  };
  // Each row has to fill 80 columns: the label part takes 15, the rule 64 and the corner 1, and
  // the text row is 6 + 73 + 1.
  std::string want = "┌─ INCLUDE if: " + rule(64) + "┐\n" +
                     "│ V1=1" + std::string(73, ' ') + "│\n" +
                     "│" + std::string(78, ' ') + "│\n" +
                     "└─F8 - (in/exclude)" + rule(3) + "F9 - help" + rule(3) + "F10 - review var.names" +
                     rule(23) + "┘\n" +
                     "Type CASE SELECTION CONDITION.  <cr>-accept condition  <esc>-abandon   [F1-more]\n";
  const auto& first = console->shots.at(0);
  std::string got;
  for (int r = 21; r <= 25; ++r) got += first.row(r) + "\n";
  EXPECT_EQ(testing::firstDifference(got, want), "");
  auto repeat = [](int attr, int n) {
    std::string s;
    while (n-- > 0) s += testing::hex(attr);
    return s;
  };
  // Attributes are two hex digits a cell, so column c starts at 2 * (c - 1): "F8" in columns 3 and
  // 4 is found at 4, and "F10" from column 35 at 68.
  EXPECT_EQ(first.attributes[23].substr(4, 4), repeat(ATTRIB()[3], 2));    // "F8"
  EXPECT_EQ(first.attributes[23].substr(68, 6), repeat(ATTRIB()[3], 3));   // "F10"
  EXPECT_EQ(first.attributes[20].substr(4, 26), repeat(ATTRIB()[6], 13));  // the label
  EXPECT_EQ(testing::cells(shotRow(1, 21), 3, 13), " exclude IF: ");
}

TEST_F(ExprEditor, HelpLinesCycleThroughEightAndWrap) {
  INCLUD block;
  run("", "<F1><F9><F1><F1><F1><F1><F1><F1><Esc>", block);
  ASSERT_EQ(console->shots.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    std::string row = shotRow(static_cast<std::size_t>(i), 25);
    EXPECT_EQ(row, std::string(expHelpLine(i % 8)) + "   [F1-more]") << i;
  }
  EXPECT_EQ(shotRow(1, 25).substr(0, 10), "Example 1:");
}

TEST_F(ExprEditor, ErrorShownInPlaceThenHelpAgain) {
  INCLUD block;
  run("", "V1 OR V2<Enter><F1><Esc>", block);
  std::size_t afterEnter = 9;  // a shot at every wait: eight keys typed, then Enter
  std::string row = shotRow(afterEnter, 25);
  // The message takes columns 3 to 32, its full 30 characters, between frame ends in columns 2 and
  // 33.
  EXPECT_EQ(testing::cells(row, 2, 1), "┤");
  EXPECT_EQ(testing::cells(row, 3, 30), std::string(expErrorText(kExprRelationExpected)));
  EXPECT_EQ(testing::cells(row, 33, 1), "├");
  EXPECT_EQ(testing::cells(row, 47, 34), "edit logical expression or ESCape");
  std::string reversed;
  for (int i = 0; i < 30; ++i) reversed += testing::hex(ATTRIB()[6]);
  EXPECT_EQ(console->shots.at(afterEnter).attributes[24].substr(4, 60), reversed);
  EXPECT_EQ(shotRow(afterEnter + 1, 25), std::string(expHelpLine(1)) + "   [F1-more]");
}

}  // namespace
}  // namespace zor
