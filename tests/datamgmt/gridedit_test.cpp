// The data sheet in edit mode: key scripts against the grid, then the bytes of the saved file
// against a file the fixture writer builds with the same change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "datamgmt/lineed.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

// Drives the editing sheets with scripted keys and checks what reaches the work file and the disk.
// Keys and typed text go into the console's queue before EditData, EditSpecs or BrowseData is
// called, and the sheet consumes them in order, including the answers to its questions. Tests of
// accepted edits mostly save and compare the file's bytes with a ZorFixture changed the same way;
// tests of refusals look for the message and an unchanged file. The work file behind DM() and the
// cursor, options and block behind gridView() outlive a call, so repeated runs reset what they
// depend on.
constexpr std::uint16_t kF2 = 0x3C00, kAltM = 0x3200, kAltN = 0x3100, kBack = 0x0E08;

// Takes a string because "─" is several bytes in UTF-8, which the fill constructor of std::string
// cannot repeat. A count of 0 gives an empty string.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The using declarations make these members public, so that the free function runAndCompare can
// queue keys and load files through the fixture.
class GridEdit : public DataManagerTest {
 public:
  using DataManagerTest::console;
  using DataManagerTest::keys;
  using DataManagerTest::load;
  using DataManagerTest::type;

 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    TempDir::write("survey.zor", sampleSurvey(8).build());
    ASSERT_TRUE(load("survey.zor"));
  }
};

// One row of an edit table: moves holds raw key codes, text is typed after them, and change
// applies the expected result to a fresh fixture. The closing Enter and "y" come from
// runAndCompare and do not belong in the row.
struct EditCase {
  const char* name;
  std::vector<std::uint16_t> moves;  // keys before the typed text
  std::string text;
  std::function<void(ZorFixture&)> change;
};

// Each case on a fresh copy of the survey: its keys, Enter and " O.K.?" answered, Save, then
// the file's bytes against the fixture with the case's change.
template <std::size_t N>
void runAndCompare(GridEdit& t, const EditCase (&cases)[N]) {
  for (const auto& c : cases) {
    // Without the close and the reset, the cursor, options or block of the previous row would
    // shift where this row's keys land.
    datmgmt::CloseWorkFile();
    datmgmt::resetGridView();
    TempDir::write("survey.zor", sampleSurvey(8).build());
    ASSERT_TRUE(t.load("survey.zor")) << c.name;
    t.console->keys.insert(t.console->keys.end(), c.moves.begin(), c.moves.end());
    t.type(c.text);
    t.keys({kEnter});
    t.type("y");
    EXPECT_EQ(datmgmt::EditData(), 0) << c.name;
    // The flag drops even when the bytes end up equal, as in the row that marks a variable with
    // Ctrl+D and unmarks it with Ctrl+U.
    EXPECT_FALSE(datmgmt::DM().saved) << c.name;
    t.type(" ");  // the saved note
    EXPECT_EQ(datmgmt::SaveFile(), 0) << c.name;
    ZorFixture expected = sampleSurvey(8);
    c.change(expected);
    EXPECT_EQ(TempDir::read("survey.zor"), expected.build()) << c.name;
  }
}

TEST_F(GridEdit, EntriesReachTheSavedFile) {
  // The start position is case 1, AGE, which holds 31. With F2 the old text stays: "31." loses its
  // point to the backspace and the typed 5 makes 315. Without F2 the typing replaces the cell.
  const EditCase cases[] = {
      {"number typed over the cell", {}, "42\r", [](ZorFixture& f) { f.cases[0].values[0] = 42.0; }},
      {"F2 keeps the text \"31.\", backspace edits it", {kF2, kBack}, "5\r", [](ZorFixture& f) { f.cases[0].values[0] = 315.0; }},
      {"Alt+M enters the missing-data code", {kDown, kRight, kAltM}, "", [](ZorFixture& f) { f.cases[1].values[1] = -9999.0; }},
      {"empty entry is missing", {kF2, 0x007F}, "\r", [](ZorFixture& f) { f.cases[0].values[0] = -9999.0; }},
      {"a known text value gives its code", {kRight}, "MALE\r", [](ZorFixture& f) { f.cases[0].values[1] = 1.0; }},
      {"a new text value: yes, the next free code offered", {kRight}, "OTHER\ry\r",
       [](ZorFixture& f) {
         // The largest code in SEX's table is 9, so the code offered is 10 and the bare Enter
         // accepts it.
         f.cases[0].values[1] = 10.0;
         f.vars[1].texts.push_back({10, "OTHER", std::nullopt});
       }},
      {"the first text value of a variable is 1, in upper case", {}, "old\ry\r",
       [](ZorFixture& f) {
         f.cases[0].values[0] = 1.0;
         // AGE has no text table yet, so the entry also creates the first one there.
         f.vars[0].texts.push_back({1, "OLD", std::nullopt});
       }},
      {"a code typed over the one offered; a taken code refused", {kRight}, "dark red\ry1\r 25\r",
       [](ZorFixture& f) {
         // The 1 typed over the offer already belongs to MALE; the blank dismisses the message and
         // 25 is taken. The blank inside the text is stored as an underscore.
         f.cases[0].values[1] = 25.0;
         f.vars[1].texts.push_back({25, "DARK_RED", std::nullopt});
       }},
      {"a case name typed on the case-name column, then the next below", {0x3E00, kLeft, kAltN, kAltN, kAltN}, "carl\rdora\r",
       [](ZorFixture& f) {
         // F4 shows the name column and Left enters it. The third Alt+N selects the downward auto
         // move, so the second name lands in case 2 without a cursor key.
         f.cases[0].name = "carl";
         f.cases[1].name = "dora";
       }},
      {"auto move down after each entry", {kAltN, kAltN, kAltN}, "1\r2\r",
       [](ZorFixture& f) {
         f.cases[0].values[0] = 1.0;
         f.cases[1].values[0] = 2.0;
       }},
  };
  runAndCompare(*this, cases);
}

// Texts that add nothing: a text NameFromText refuses (21), "no" to the question, Esc at the
// code; the cell keeps its value and the table its entries.
TEST_F(GridEdit, NewTextValuesRefusedOrDeclined) {
  struct Case {
    const char* typed;
    const char* message;
  };
  for (const Case& c : {Case{"1x\r ", " Wrong alphanumeric value."}, Case{"blue\rn", " Add new alphanumeric value?"},
                        Case{"blue\ry\x1b", " New text value: BLUE; numeric code: "}}) {
    SCOPED_TRACE(c.typed);
    datmgmt::CloseWorkFile();
    ASSERT_TRUE(load("survey.zor"));
    // Clearing the captured screens ties the message check to this row and not to an earlier one.
    console->shots.clear();
    keys({kRight});
    for (const char* p = c.typed; *p; ++p) {
      // Esc goes in as a key code, the rest as typed characters, so the script is fed one
      // character at a time.
      if (*p == '\x1b') keys({kEsc}); else type(std::string(1, *p));
    }
    keys({kEsc, kEsc});  // the cell, the sheet
    EXPECT_EQ(datmgmt::EditData(), 0);
    EXPECT_TRUE(shown(c.message));
    EXPECT_EQ(datmgmt::DM().file.value(1, 2).toDouble(), 2.0);
    EXPECT_EQ(datmgmt::DM().file.variables[1].textValues.size(), 3u);
    EXPECT_TRUE(datmgmt::DM().saved);
  }
}

// The commands on whole variables and cases, each checked in the saved file's bytes.
TEST_F(GridEdit, VariableAndCaseCommandsReachTheSavedFile) {
  constexpr std::uint16_t kEnd = 0x4F00, kAltO = 0x1800, kAltG = 0x2200;
  // A new variable takes width, decimals and missing-data code from its model, but neither the
  // name nor the text table.
  auto newVar = [](int width, int decimals) { return FixVar{.name = "  NEWVAR", .columnWidth = width, .decimals = decimals}; };
  const EditCase cases[] = {
      {"Ctrl+D deletes SEX; SEXFAT takes a copy of the table it borrowed", {kRight}, "\x04",
       [](ZorFixture& f) {
         // The table is copied before the erase, because afterwards index 1 is SEXFAT itself. A
         // borrow of 0 means that the variable has its own table.
         f.vars[2].texts = f.vars[1].texts;
         f.vars[2].borrow = 0;
         f.vars.erase(f.vars.begin() + 1);
         for (auto& c : f.cases) c.values.erase(c.values.begin() + 1);
       }},
      {"Ctrl+D then Ctrl+U keeps it", {kRight}, "\x04\x15",
       [](ZorFixture&) {}},
      {"Ctrl+O moves MEAN in front of AGE; SEXFAT still borrows from SEX", {kEnd}, "\x0f" "b\x7f" "1\r\ry",
       [](ZorFixture& f) {
         std::rotate(f.vars.begin(), f.vars.begin() + 3, f.vars.end());
         // borrow counts variables from 1. With MEAN in front, SEX moves from 2 to 3, and SEXFAT,
         // now at index 3, must follow it.
         f.vars[3].borrow = 3;
         for (auto& c : f.cases) std::rotate(c.values.begin(), c.values.begin() + 3, c.values.end());
       }},
      {"Ctrl+O copies SEX to the end", {kRight}, "\x0fo\ry",
       [](ZorFixture& f) {
         // Unlike an added variable, a copy brings the text table and the values along.
         f.vars.push_back(f.vars[1]);
         for (auto& c : f.cases) c.values.push_back(c.values[1]);
       }},
      {"Ctrl+A adds two variables like SEX at the end", {kRight}, "\x01\r\x7f" "2\r",
       [&](ZorFixture& f) {
         f.vars.push_back(newVar(6, 0));
         f.vars.push_back(newVar(6, 0));
         for (auto& c : f.cases) c.values.insert(c.values.end(), {-9999.0, -9999.0});
       }},
      {"Ctrl+I inserts one like MEAN in front of SEX", {kRight}, "\x09\x7f" "4\r\r",
       [&](ZorFixture& f) {
         auto var = newVar(8, 3);
         // MEAN's missing-data code is 0, so the new column is filled with 0.0 and not with -9999.
         var.missing = 0.0;
         f.vars.insert(f.vars.begin() + 1, var);
         f.vars[3].borrow = 3;
         for (auto& c : f.cases) c.values.insert(c.values.begin() + 1, 0.0);
       }},
      {"Alt+O moves the first case to the end", {kAltO}, "b\x7f" "4\r\ry",
       [](ZorFixture& f) { std::rotate(f.cases.begin(), f.cases.begin() + 1, f.cases.end()); }},
      {"Alt+O deletes the cases 2 to 3", {kDown, kAltO}, "r\r\x7f" "3\roo\ry",
       [](ZorFixture& f) { f.cases.resize(1); }},
      {"Ctrl+T shifts AGE forward by one case", {}, "\x14\ry",
       [](ZorFixture& f) {
         // Shifting forward by one lengthens the file from 3 to 4 cases. The added case has the
         // missing-data code in every other variable, and AGE is copied from the end backwards so
         // that no value is overwritten before it has moved.
         f.cases.push_back({"", {-9999.0, -9999.0, -9999.0, 0.0}});
         f.cases[3].values[0] = f.cases[2].values[0];
         f.cases[2].values[0] = f.cases[1].values[0];
         f.cases[1].values[0] = f.cases[0].values[0];
         f.cases[0].values[0] = -9999.0;
       }},
      {"Ctrl+T shifts SEX backward by two", {kRight}, "\x14" "dl\x7f" "2\r\ry",
       [](ZorFixture& f) {
         f.cases.insert(f.cases.begin(), 2, FixCase{"", {-9999.0, -9999.0, -9999.0, 0.0}});
         // Two cases go in front, making 5, and SEX's three values return to cases 1 to 3. Only
         // SEX moves relative to the other variables; its last two cells become missing.
         for (int c = 0; c < 3; ++c) f.cases[static_cast<std::size_t>(c)].values[1] = f.cases[static_cast<std::size_t>(c + 2)].values[1];
         for (int c = 3; c < 5; ++c) f.cases[static_cast<std::size_t>(c)].values[1] = -9999.0;
       }},
      {"Alt+G makes the case names from SEX's texts", {kRight, kAltG}, "g\r\ry",
       [](ZorFixture& f) {
         f.cases[0].name = "FEMALE";
         f.cases[1].name = "MALE";
         f.cases[2].name = "UNKNOW";
       }},
      {"Alt+G takes the case names away", {kAltG}, "l\x7f" "0\r\ry",
       [](ZorFixture& f) {
         // The length and the names go together: with length 0 the file has no room for a name.
         f.caseNameLength = 0;
         for (auto& c : f.cases) c.name.clear();
       }},
  };
  runAndCompare(*this, cases);
  // The captured screens are not cleared between rows, so each prompt may come from whichever row
  // raised it.
  EXPECT_TRUE(shown(" Delete case names from file?"));
  EXPECT_TRUE(shown(" Default variable: "));
  EXPECT_TRUE(shown("How many variables do you wish to add: "));
  EXPECT_TRUE(shown(" F10: review names "));
}

// F10 on the picker lists the names; the one chosen is taken.
TEST_F(GridEdit, VariablePickerReviewsTheNames) {
  keys({0x4400, kDown, kDown});  // F10, down to SEXFAT
  type("\r\r");                   // chosen, accepted
  int number = 1;
  EXPECT_EQ(datmgmt::VariablePicker(10, 20, number), 1);
  EXPECT_EQ(number, 3);
  EXPECT_TRUE(shown("3 - SEXFAT"));
  // The picker stands at row 10, column 20; "3 - " takes four cells, so the name starts at column
  // 24.
  EXPECT_EQ(cells(line(10), 24, 6), "SEXFAT");
  type("9\r \x1b");  // out of range, then Esc
  number = 2;
  EXPECT_EQ(datmgmt::VariablePicker(10, 20, number, datmgmt::kPickerNegatesOnEsc), 0);
  // The survey has 4 variables, so 9 is refused. Esc then negates the number passed in, 2, and not
  // the refused entry.
  EXPECT_EQ(number, -2);
  EXPECT_TRUE(shown(" Number out of range."));
}

// On the case-name column F10 sends the user to the manager; a file without case names
// says so at F4.
TEST_F(GridEdit, CaseNameColumnRefusals) {
  keys({0x3E00, kLeft, 0x4400});
  type(" ");
  keys({kEsc});
  EXPECT_EQ(datmgmt::EditData(), 0);
  EXPECT_TRUE(shown(" Cannot edit specs of case name field."));
  ZorFixture f;
  f.vars = {{.name = "X"}};
  f.cases = {{"", {1.0}}};
  TempDir::write("plain.zor", f.build());
  datmgmt::CloseWorkFile();
  ASSERT_TRUE(load("plain.zor"));
  keys({0x3E00});
  type(" ");
  keys({kEsc});
  EXPECT_EQ(datmgmt::BrowseData(), 0);
  EXPECT_TRUE(shown(" Case names not defined."));
}

TEST_F(GridEdit, EscAbandonsTheChanges) {
  type("42\r");
  keys({kEsc});
  type("y");  // Abandon changes?
  EXPECT_EQ(datmgmt::EditData(), 0);
  EXPECT_TRUE(shown(" Abandon changes?"));
  // Abandoning brings back both the old value and the saved flag, so nothing is left to write.
  EXPECT_TRUE(datmgmt::DM().saved);
  EXPECT_EQ(datmgmt::DM().file.value(1, 1).toDouble(), 31.0);
}

TEST_F(GridEdit, RefusedEntriesKeepTheCell) {
  type("2e16\r ");  // Too big number., any key
  // One Esc leaves the cell and one the sheet. No "y" follows, since a refused entry is no change
  // to abandon.
  keys({kEsc, kEsc});
  EXPECT_EQ(datmgmt::EditData(), 0);
  EXPECT_TRUE(shown(" Too big number."));
  EXPECT_EQ(datmgmt::DM().file.value(1, 1).toDouble(), 31.0);
  EXPECT_TRUE(datmgmt::DM().saved);
}

TEST_F(GridEdit, ModeLineAndStatus) {
  keys({kAltN, kAltN, kAltN, kEsc});
  EXPECT_EQ(datmgmt::EditData(), 0);
  const auto& last = console->shots.back();  // the sheet before Esc
  // The border fill makes up the 80 columns: 59 dashes, 19 cells of text and two corners here, 57
  // and 21 in browse mode.
  EXPECT_EQ(last.row(1), "┌" + repeated("─", 59) + " EDIT; Auto move ↓ ┐");
  EXPECT_NE(last.row(25).find("<cr>-OK  <esc>-abandon  F9-Help"), std::string::npos);
  // Only the edit bit is cleared on leaving; the auto move set during editing stays on.
  EXPECT_EQ(datmgmt::gridView().options & datmgmt::kOptEdit, 0);
  // Left, the grid shows browse mode at once
  EXPECT_EQ(line(1), "┌" + repeated("─", 57) + " BROWSE; Auto move ↓ ┐");
  EXPECT_NE(line(25).find("<cr> or <esc>-exit   F9-Help"), std::string::npos);
}

TEST_F(GridEdit, SpecificationsReachTheSavedFile) {
  type("years\r");                          // name of variable 1
  keys({kRight, kRight});
  type("-1\r");                             // its missing-data code
  keys({kDown, kLeft});
  type("4.1\r");                            // format of variable 2
  keys({kRight, kRight});
  type("Sex of the person\r");              // its long label
  keys({kEnter});
  type("y");
  EXPECT_EQ(datmgmt::EditSpecs(), 0);
  type(" ");
  ASSERT_EQ(datmgmt::SaveFile(), 0);
  ZorFixture expected = sampleSurvey(8);
  // Names are stored in upper case and right-aligned in 8 characters, so "years" gets three
  // leading blanks.
  expected.vars[0].name = "   YEARS";
  // Only the definition changes. Case 3 keeps its -9999 in AGE although the code is now -1.
  expected.vars[0].missing = -1.0;
  expected.vars[1].columnWidth = 4;
  expected.vars[1].decimals = 1;
  expected.vars[1].longLabel = "Sex of the person";
  EXPECT_EQ(TempDir::read("survey.zor"), expected.build());
}

// The specifications sheet's defaults (Alt+F), applied to a variable (Ctrl+F) and taken by a
// new one (Ctrl+A); a variable marked with Ctrl+D goes on Enter.
TEST_F(GridEdit, SpecificationDefaultsAndVariables) {
  keys({0x2100});            // Alt+F
  // The letters f and m open the two fields of the defaults window, and 0x7F clears the offered
  // code before -1 is typed.
  type("f5.1\rm\x7f-1\r");   // format 5.1, missing-data code -1
  keys({kEsc});
  type("\x06");              // Ctrl+F on AGE
  type("\x01\r");            // Ctrl+A: one variable at the end
  keys({0x4700, kDown, kDown});  // Home, to SEXFAT
  type("\x04");                  // Ctrl+D marks it
  keys({kDown});
  keys({kEnter});
  type("y");
  EXPECT_EQ(datmgmt::EditSpecs(), 0);
  EXPECT_TRUE(shown(" Variable defaults "));
  // The dash after the number is the deletion mark; the variable stays listed until Enter carries
  // the deletion out.
  EXPECT_TRUE(shown("│   3- SEXFAT    6.0     -9999"));
  type(" ");
  ASSERT_EQ(datmgmt::SaveFile(), 0);
  ZorFixture expected = sampleSurvey(8);
  expected.vars[0].columnWidth = 5;
  expected.vars[0].decimals = 1;
  expected.vars[0].missing = -1.0;
  expected.vars.push_back({.name = "  NEWVAR", .columnWidth = 5, .decimals = 1, .missing = -1.0});
  for (auto& c : expected.cases) c.values.push_back(-1.0);
  // The append comes first, as in the sheet, and does not disturb index 2. SEXFAT only borrows its
  // texts, so its removal leaves SEX's table alone.
  expected.vars.erase(expected.vars.begin() + 2);
  for (auto& c : expected.cases) c.values.erase(c.values.begin() + 2);
  EXPECT_EQ(TempDir::read("survey.zor"), expected.build());
}

// Split names put the rest of a long name on a second header row; the rows start a line
// lower. F10 shows the current variable's specifications.
TEST_F(GridEdit, SplitNamesAndSpecsFromTheDataSheet) {
  ZorFixture f;
  f.vars = {{.name = "LONGNAME", .columnWidth = 4, .decimals = 0}};
  f.cases = {{"", {7.0}}};
  TempDir::write("split.zor", f.build());
  datmgmt::CloseWorkFile();
  ASSERT_TRUE(load("split.zor"));
  keys({kF7, 0x4400, kEsc, kEsc});
  EXPECT_EQ(datmgmt::BrowseData(), 0);
  // A screen is captured at each wait for a key: index 1 is the sheet after F7, index 2 the
  // specifications after F10.
  const auto& split = console->shots[1];
  EXPECT_EQ(cells(split.row(5), 1, 7), "│  LONG");
  EXPECT_EQ(cells(split.row(6), 1, 7), "│  NAME");
  EXPECT_EQ(cells(split.row(8), 1, 7), "│1   7.");
  EXPECT_NE(console->shots[2].text.find("   1  LONGNAME  4.0"), std::string::npos);
}

TEST_F(GridEdit, SpecificationsRefuseBadEntries) {
  type("9lives\r ");  // Wrong name., any key
  keys({kEsc, kRight});
  type("31.2\r");     // WRONG FORMAT beside the field
  // WRONG FORMAT needs no key of its own, unlike the message for the name, so both Esc keys go to
  // the cell and the sheet.
  keys({kEsc, kEsc});
  EXPECT_EQ(datmgmt::EditSpecs(), 0);
  EXPECT_TRUE(shown(" Wrong name."));
  EXPECT_TRUE(shown("WRONG FORMAT"));
  EXPECT_TRUE(datmgmt::DM().saved);
  EXPECT_EQ(datmgmt::DM().file.variables[0].name, "     AGE");
}

constexpr std::uint16_t kAltS = 0x1F00, kAltR = 0x1300;

TEST_F(GridEdit, SearchStopsOnEachMatch) {
  keys({kAltS});
  type("2\ry");  // first match case 1, SEX: go on
  type("n");      // second match case 3, SEXFAT: stop
  keys({kEsc});
  EXPECT_EQ(datmgmt::EditData(), 0);
  EXPECT_TRUE(shown(" Continue search?"));
  // The search runs through the variables of a case before it goes to the next case, and the
  // cursor stays on the match where the user stopped: case 3, SEXFAT, counted from 0.
  EXPECT_EQ(datmgmt::gridView().currentCase, 2);
  EXPECT_EQ(datmgmt::gridView().currentVariable, 2);
}

TEST_F(GridEdit, SearchRefusals) {
  const std::pair<std::string, const char*> cases[] = {
      {"NOTHING", " Value not found."}, {"TOOLONGTXT", " Invalid value."}, {"1e16", " Too big number."},
      {"FEMALE", " Value not found."}};  // only in SEX, and the search starts behind its first case
  for (const auto& [text, message] : cases) {
    console->shots.clear();
    datmgmt::gridView().currentVariable = 1;
    keys({kAltS});
    type(text + "\r ");
    // FEMALE is a known text, so its search runs and ends back in the sheet, where one Esc is
    // enough. The other entries need one more Esc to leave the entry field.
    keys(text == "FEMALE" ? std::initializer_list<std::uint16_t>{kEsc} : std::initializer_list<std::uint16_t>{kEsc, kEsc});
    EXPECT_EQ(datmgmt::EditData(), 0) << text;
    EXPECT_TRUE(shown(message)) << text;
  }
}

TEST_F(GridEdit, ReplaceAsksForEachMatch) {
  keys({kAltR});
  type("-9999\r");  // the missing-data code of AGE, SEXFAT
  type("5\r");
  type("n");         // case 2 SEXFAT kept
  keys({kEsc});      // case 3 AGE: replacing ends
  // The second replace goes on from case 3, AGE, where the first one ended, and reaches SEX in the
  // same case.
  keys({kAltR});
  type("9\r1\ry");  // case 3 SEX 9 becomes 1
  keys({kEnter});
  type("y");
  EXPECT_EQ(datmgmt::EditData(), 0);
  EXPECT_TRUE(shown(" Replace?"));
  const auto& f = datmgmt::DM().file;
  EXPECT_EQ(f.value(2, 3).toDouble(), -9999.0);
  EXPECT_EQ(f.value(3, 1).toDouble(), -9999.0);
  EXPECT_EQ(f.value(3, 2).toDouble(), 1.0);
  EXPECT_FALSE(datmgmt::DM().saved);
}

constexpr std::uint16_t kAltB = 0x3000, kAltX = 0x2D00, kEndKey = 0x4F00;

TEST_F(GridEdit, BlockOperations) {
  // Alt+B sets one corner of the block, then the other; Alt+X opens the menu for it. Each blank in
  // the text moves one entry down, so none is DELETE, one COPY, two MOVE and three TRANSPOSE. The
  // cursor's cell is the upper left corner of the destination.
  const EditCase cases[] = {
      {"DELETE writes the missing-data codes", {kRight, kAltB, kDown, kRight, kAltB, kAltX, kEnter}, "y",
       [](ZorFixture& f) {
         for (int c : {0, 1})
           for (int j : {1, 2}) f.cases[c].values[j] = -9999.0;
       }},
      {"COPY to cursor", {kRight, kAltB, kRight, kAltB, kDown, kDown, kLeft, kAltX}, " \ry",
       [](ZorFixture& f) {
         f.cases[2].values[1] = 2.0;
         f.cases[2].values[2] = 1.0;
       }},
      {"a copied missing value takes the code of its new variable", {kDown, kDown, kAltB, kAltB, kUp, kUp, kEndKey, kAltX},
       " \ry", [](ZorFixture& f) { f.cases[0].values[3] = 0.0; }},
      {"MOVE to cursor empties the source", {kAltB, kAltB, kDown, kRight, kRight, kAltX}, "  \ry",
       [](ZorFixture& f) {
         // The source gets the missing-data code of its own variable, -9999 for AGE.
         f.cases[1].values[2] = 31.0;
         f.cases[0].values[0] = -9999.0;
       }},
      {"TRANSPOSE a square block", {kAltB, kDown, kRight, kAltB, kAltX}, "   \ry",
       [](ZorFixture& f) {
         // Only the two cells off the diagonal change places. The special value of case 2 moves as
         // it is and is not turned into a missing-data code.
         f.cases[0].values[1] = FixValue::Special(3);
         f.cases[1].values[0] = 2.0;
       }},
  };
  runAndCompare(*this, cases);
}

TEST_F(GridEdit, BlockRefusals) {
  struct Case {
    std::vector<std::uint16_t> moves;
    std::string choice;
    const char* message;
  };
  // The transposed block is 1 by 2. In the third row the same width, started at the last variable,
  // would run past the edge. In the fourth the cursor is still on the block's second corner, so
  // the copy would cover part of its source.
  const Case cases[] = {
      {{kAltX}, "", " First define block."},
      {{kAltB, kRight, kAltB, kAltX}, "   \r", " Only square blocks can be transposed."},
      {{kAltB, kRight, kAltB, kEndKey, kAltX}, " \r", " Part of destination block out of data."},
      {{kAltB, kRight, kDown, kAltB, kAltX}, " \r", " Source and destination blocks overlap."},
      {{kAltB, kAltB, kAltX}, "  \r", " Cannot copy/move range into itself."},
  };
  for (const auto& c : cases) {
    // The reset drops the previous row's block and cursor. The file need not be loaded again,
    // because a refusal changes nothing.
    datmgmt::resetGridView();
    console->shots.clear();
    console->keys.insert(console->keys.end(), c.moves.begin(), c.moves.end());
    type(c.choice + " ");  // the message's key
    keys({kEsc});
    EXPECT_EQ(datmgmt::EditData(), 0) << c.message;
    EXPECT_TRUE(shown(c.message)) << c.message;
    EXPECT_TRUE(datmgmt::DM().saved) << c.message;
  }
}

TEST_F(GridEdit, JumpToVariableByNumberOrName) {
  constexpr std::uint16_t kCtrlJ = 0x240A, kF1 = 0x3B00;
  keys({kCtrlJ});
  type("3\r");
  // F1 switches the question from number to name. The refused ZZZ stays in the field, so it has to
  // be cleared before MEAN is typed.
  keys({kCtrlJ, kF1});
  type("ZZZ\r ");  // Name not found., any key
  keys({0x0E7F});   // Ctrl+Backspace clears the field
  type("MEAN\r");
  keys({kEsc});
  EXPECT_EQ(datmgmt::BrowseData(), 0);
  EXPECT_TRUE(shown(" Name not found."));
  EXPECT_TRUE(shown(" F1:search for number "));
  EXPECT_EQ(datmgmt::gridView().currentVariable, 3);
  keys({kCtrlJ});
  type("7\r ");
  keys({kEsc, kEsc});
  datmgmt::BrowseData();
  EXPECT_TRUE(shown(" Number out of range."));
}

TEST_F(GridEdit, AddedCasesGoToTheEnd) {
  const EditCase cases[] = {
      {"two cases, every value missing", {0x1E00}, "0\r \x7f" "2\r",
       [](ZorFixture& f) {
         // The refused 0 leaves the question open for the 2. Each new cell holds its variable's
         // own missing-data code, 0 for MEAN.
         for (int k = 0; k < 2; ++k) f.cases.push_back({"", {-9999.0, -9999.0, -9999.0, 0.0}});
       }},
  };
  runAndCompare(*this, cases);
  EXPECT_TRUE(shown("How many cases do you wish to add: "));
  EXPECT_TRUE(shown(" Number out of range."));
}

TEST_F(GridEdit, MarkedCasesGoOnEnter) {
  constexpr std::uint16_t kAltD = 0x2000, kAltU = 0x1600;
  const EditCase cases[] = {
      {"case 2 marked and removed", {kDown, kAltD}, "", [](ZorFixture& f) { f.cases.erase(f.cases.begin() + 1); }},
      {"an unmarked case stays", {kAltD, kDown, kAltD, kUp, kAltU}, "",
       [](ZorFixture& f) { f.cases.erase(f.cases.begin() + 1); }},
  };
  runAndCompare(*this, cases);
  // The last row leaves its file open with the cursor on case 1, so this mark falls there. The
  // dashes fill each column's width, 3, 6, 6 and 8, and Esc with "y" drops the mark again.
  keys({kAltD});
  keys({kEsc});
  type("y");
  datmgmt::EditData();
  EXPECT_TRUE(shown("│1 --- ------ ------ --------"));
}

TEST(NextFreeCode, LargestPlusOneRoundedDown) {
  using zorfil::TextValue;
  using zorfil::Value;
  EXPECT_EQ(datmgmt::NextFreeCode({}), 1.0);
  std::vector<TextValue> table{{Value::ofFloat(1), "A"}, {Value::ofFloat(7.5f), "B"}, {Value::ofFloat(2), "C"}};
  // The largest code stands in the middle, so the order of the table does not matter: 7.5 + 1 =
  // 8.5, rounded down to 8.
  EXPECT_EQ(datmgmt::NextFreeCode(table), 8.0);
}

}  // namespace
}  // namespace zor::testing
