/*
 * Tests the entry of variable lists from the inside out: the parser on fixed fields, then the line
 * editor PRSVLS, then the framed window GETVLS around it. Keys are queued on the screen before
 * each call, and the calls take them until an ending key is accepted. A field that fails to parse
 * is marked and edited further, so one call can go through several rounds. Insert mode, the
 * attribute table and the list window hook are shared state that the tests set themselves.
 */
#include "library/varlst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/editln.h"
#include "library/noecho.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"

namespace zor {
namespace {

using testing::pushScript;

// error decides what is compared: the list when it is 0, errorAt otherwise. In "5--7" the second
// dash is character 3, so errorAt is 4. An asterisk replaces the whole list and rewrites the
// field, even when the result then exceeds the capacity; fieldAfter is checked only where it is
// given.
struct ParseCase {
  const char* typed;
  int variables, capacity;
  std::vector<int> list;  // when accepted
  int error, errorAt;     // errorAt: position just after the fault
  const char* fieldAfter = nullptr;
};

TEST(VariableLists, TypedListsParse) {
  const ParseCase cases[] = {
      {"3 1 2", 10, 20, {3, 1, 2}, 0, 0},
      {"5 7-9 2", 10, 20, {5, 7, 8, 9, 2}, 0, 0},
      {"4 4", 10, 20, {4, 4}, 0, 0},
      {"2-5", 10, 20, {2, 3, 4, 5}, 0, 0},
      {"   ", 10, 20, {}, 0, 0},
      {"10", 10, 20, {10}, 0, 0},
      {"*", 12, 20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 0, "1-12"},
      {"3 *", 4, 20, {1, 2, 3, 4}, 0, 0, "1-4"},
      {"*", 1, 20, {1}, 0, 0, "1"},
      {"5-5", 10, 20, {}, kListBadRange, 4},
      {"5-2", 10, 20, {}, kListBadRange, 4},
      {"-3", 10, 20, {}, kListDashFirst, 2},
      {"1-3-5", 10, 20, {}, kListDashFirst, 5},
      {"5--7", 10, 20, {}, kListSecondDash, 4},
      {"1,2", 10, 20, {}, kListCharacter, 3},
      {"11", 10, 20, {}, kListTooLarge, 3},
      {"2 99999999999", 10, 20, {}, kListTooLarge, 14},
      {"0", 10, 20, {}, kListTooSmall, 2},
      {"07", 10, 20, {}, kListTooSmall, 3},
      {"1-5", 10, 3, {}, kListTooMany, 4},
      {"1 2 3 4", 10, 3, {}, kListTooMany, 8},
      {"1 2 3   ", 10, 3, {1, 2, 3}, 0, 0},
      {"1-3", 10, 3, {1, 2, 3}, 0, 0},
      {"1 2 3-5", 10, 3, {}, kListTooMany, 7},
      {"*", 5, 3, {}, kListTooMany, 4, "1-5"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    std::string field = k.typed;
    // The parser gets a field of fixed length, padded with blanks, and not a terminated string.
    field.resize(20, ' ');
    std::int16_t list[40] = {};
    // Starting at -1 shows that the parser sets the count itself, also to 0 for a blank field.
    int count = -1, errorAt = 0;
    int error = parseVariableList(field.data(), 20, k.variables, k.capacity, list, count, errorAt);
    EXPECT_EQ(error, k.error);
    if (error == 0) EXPECT_EQ(std::vector<int>(list, list + count), k.list);
    else EXPECT_EQ(errorAt, k.errorAt);
    if (k.fieldAfter) {
      EXPECT_EQ(field.substr(0, field.find_last_not_of(' ') + 1), k.fieldAfter);
    }
  }
}

TEST(VariableLists, ErrorTextsAreElevenCharacters) {
  // The mark is shown from column 69, so eleven characters end at column 79, just inside a frame's
  // right border.
  for (int code = 1; code <= 7; ++code) EXPECT_EQ(std::string(variableListErrorText(code)).size(), 11u) << code;
  EXPECT_STREQ(variableListErrorText(1), " UNEXP. \"-\"");
  // The literal is split because a hex escape takes in all hex digits that follow, and the a would
  // become part of it.
  EXPECT_STREQ(variableListErrorText(7), "b\xF3" "a IN: a-b");
}

TEST(VariableLists, DigitsAndCharacters) {
  struct Case {
    std::int32_t value;
    int digits;
  };
  // A minus sign counts as a character, so -5 needs 2. The lowest value is written as a
  // subtraction because 2147483648 does not fit a 32-bit int.
  for (const Case& k : {Case{0, 1}, Case{1, 1}, Case{9, 1}, Case{10, 2}, Case{999, 3}, Case{-5, 2},
                        Case{2147483647, 10}, Case{-2147483647 - 1, 11}})
    EXPECT_EQ(NDIGIT(k.value), k.digits) << k.value;
  // Positions count from 1, and the call moves on by one after taking the character.
  int position = 2, ch = 0;
  NXTCH(position, "abc", ch);
  EXPECT_EQ(ch, 'b');
  EXPECT_EQ(position, 3);
}

class ListEntryTest : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    insertMode() = true;
    field.assign(30, ' ');
  }
  // Edits the field at row 11, column 5, with the cursor on its first character. Keys left in the
  // queue would mean that the edit ended sooner than the script expects.
  int edit(const char* script, int capacity = 10, int variables = 12) {
    pushScript(screen, script);
    int cursor = 1;
    int result = PRSVLS(cursor, 10, 11, 5, field.data(), 30, 30, list, count, capacity, variables);
    EXPECT_TRUE(screen->keys.empty()) << "keys left over";
    return result;
  }
  std::vector<int> got() const { return std::vector<int>(list, list + count); }

  std::string field;
  std::int16_t list[40] = {};
  int count = -1;
};

TEST_F(ListEntryTest, TypingReplacesTheOldList) {
  field.replace(0, 3, "1-4");
  EXPECT_EQ(edit("5 7-9 2<Enter>"), 0);
  EXPECT_EQ(got(), (std::vector<int>{5, 7, 8, 9, 2}));
  EXPECT_EQ(screen->bells, 0);
}

TEST_F(ListEntryTest, BadListIsMarkedAndEditedOn) {
  // The comma is refused: the bell, the text at column 69 of row 12, the cursor on the
  // comma; the edit goes on without replacing the text.
  ATTRIB()[6] = 0x4F;
  pushScript(screen, "1,2<Enter>");
  // Del takes out the comma under the cursor and the blank goes in its place, giving "1 2". If the
  // edit had started afresh, the typed blank would have cleared the field.
  pushScript(screen, "<Del> <Enter>");
  int cursor = 1;
  EXPECT_EQ(PRSVLS(cursor, 10, 11, 5, field.data(), 30, 30, list, count, 10, 12), 0);
  EXPECT_EQ(got(), (std::vector<int>{1, 2}));
  EXPECT_EQ(screen->bells, 1);
  EXPECT_EQ(line(12).substr(68), " CHARACTER");
  EXPECT_EQ(attrs(12, 69, 11), "4F4F4F4F4F4F4F4F4F4F4F");  // the reverse entry
  EXPECT_EQ(line(11), "    1 2");
}

TEST_F(ListEntryTest, AsteriskShowsTheRewrittenList) {
  // Twelve variables do not fit the default capacity of 10, so a larger one is passed.
  EXPECT_EQ(edit("*<Enter>", 20), 0);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(line(11), "    1-12");
}

TEST_F(ListEntryTest, EscAndF10) {
  field.replace(0, 1, "3");
  // Esc gives an empty list but leaves the text in the field.
  EXPECT_EQ(edit("<Esc>"), 3);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(field.substr(0, 1), "3");
  EXPECT_EQ(edit("<F10>"), 1);
  EXPECT_EQ(edit("<Tab><CtrlBS>4<Enter>"), 0);  // other ending keys go on editing
  EXPECT_EQ(got(), (std::vector<int>{4}));
}

int windowsShown = 0;
void countWindow() { ++windowsShown; }

TEST_F(ListEntryTest, EntryWindowLoopsThroughTheVariableWindow) {
  windowsShown = 0;
  ListWindow previous = setListWindow(countWindow);
  // F10 ends the first edit and shows the list window once; the same call then takes up the edit
  // again and reads the rest of the script.
  pushScript(screen, "<F10>2 3<Enter>");
  EXPECT_EQ(GETVLS(5, "Variables: ", "<F10>-names", field.data(), 30, count, list, 10, 12), 0);
  EXPECT_EQ(windowsShown, 1);
  EXPECT_EQ(got(), (std::vector<int>{2, 3}));
  EXPECT_EQ(line(6).find("\u2502 Variables: 2 3"), 0u);
  EXPECT_EQ(line(7), "\u2502                                                                              \u2502");

  pushScript(screen, "<Esc>");
  // Esc comes out of the window as 1, where PRSVLS itself returns 3.
  EXPECT_EQ(GETVLS(5, "Variables: ", "<F10>-names", field.data(), 30, count, list, 10, 12), 1);
  EXPECT_EQ(count, 0);
  // The hook outlives the test, so the earlier one is put back.
  setListWindow(previous);
}

TEST_F(ListEntryTest, LongFieldKeepsItsHintFrameAndErrorMarkInView) {
  // A 152-character list does not fit after the prompt: it gets two lines of 76 of its own.
  std::string text(152, ' ');
  text.replace(0, 3, "1 x");
  // Index 149 is character 150, the 74th of the second line. Lines start at column 3, so the
  // digits fall in columns 76 and 77.
  text.replace(149, 2, "99");
  pushScript(screen, "<End><Enter>");
  pushScript(screen, "<Esc>");
  int rows = listWindowRows(19, 152);
  // Prompt, hint, two lines of field and two of frame. A short field shares the prompt's line,
  // which gives 4.
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(listWindowRows(11, 30), 4);
  EXPECT_EQ(GETVLS(17, "Enter variable list", "; (eg: \"5 7-9 2\" or \"*\" and <cr>)", text.data(), 152, count,
                   list, 10, 12),
            1);
  const auto& shot = console->shots.back();  // the edit after the mark
  const std::string bar = "\u2502";
  EXPECT_EQ(shot.row(18), bar + " Enter variable list" + std::string(58, ' ') + bar);
  EXPECT_EQ(shot.row(19), bar + " ; (eg: \"5 7-9 2\" or \"*\" and <cr>)" + std::string(33, ' ') + " CHARACTER " + bar);
  EXPECT_EQ(testing::cells(shot.row(20), 1, 5), bar + " 1 x");
  EXPECT_EQ(testing::cells(shot.row(21), 73, 8), "   99  " + bar);  // characters 150 and 151
  std::string bottom = "\u2514";
  for (int i = 0; i < 78; ++i) bottom += "\u2500";
  EXPECT_EQ(shot.row(22), bottom + "\u2518");
}

}  // namespace
}  // namespace zor
