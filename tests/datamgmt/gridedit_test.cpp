// The data sheet in edit mode: key scripts against the grid, then the bytes of the saved file
// against a file the fixture writer builds with the same change.
#include <gtest/gtest.h>

#include <functional>

#include "datamgmt/lineed.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

constexpr std::uint16_t kF2 = 0x3C00, kAltM = 0x3200, kAltN = 0x3100, kBack = 0x0E08;

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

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
    datmgmt::CloseWorkFile();
    datmgmt::resetGridView();
    TempDir::write("survey.zor", sampleSurvey(8).build());
    ASSERT_TRUE(t.load("survey.zor")) << c.name;
    t.console->keys.insert(t.console->keys.end(), c.moves.begin(), c.moves.end());
    t.type(c.text);
    t.keys({kEnter});
    t.type("y");
    EXPECT_EQ(datmgmt::EditData(), 0) << c.name;
    EXPECT_FALSE(datmgmt::DM().saved) << c.name;
    t.type(" ");  // the saved note
    EXPECT_EQ(datmgmt::SaveFile(), 0) << c.name;
    ZorFixture expected = sampleSurvey(8);
    c.change(expected);
    EXPECT_EQ(TempDir::read("survey.zor"), expected.build()) << c.name;
  }
}

TEST_F(GridEdit, EntriesReachTheSavedFile) {
  const EditCase cases[] = {
      {"number typed over the cell", {}, "42\r", [](ZorFixture& f) { f.cases[0].values[0] = 42.0; }},
      {"F2 keeps the text \"31.\", backspace edits it", {kF2, kBack}, "5\r", [](ZorFixture& f) { f.cases[0].values[0] = 315.0; }},
      {"Alt+M enters the missing-data code", {kDown, kRight, kAltM}, "", [](ZorFixture& f) { f.cases[1].values[1] = -9999.0; }},
      {"empty entry is missing", {kF2, 0x007F}, "\r", [](ZorFixture& f) { f.cases[0].values[0] = -9999.0; }},
      {"a known text value gives its code", {kRight}, "MALE\r", [](ZorFixture& f) { f.cases[0].values[1] = 1.0; }},
      {"a new text value takes the next free code", {kRight}, "OTHER\r",
       [](ZorFixture& f) {
         f.cases[0].values[1] = 10.0;
         f.vars[1].texts.push_back({10, "OTHER", std::nullopt});
       }},
      {"the first text value of a variable is 1", {}, "old\r",
       [](ZorFixture& f) {
         f.cases[0].values[0] = 1.0;
         f.vars[0].texts.push_back({1, "old", std::nullopt});
       }},
      {"auto move down after each entry", {kAltN, kAltN, kAltN}, "1\r2\r",
       [](ZorFixture& f) {
         f.cases[0].values[0] = 1.0;
         f.cases[1].values[0] = 2.0;
       }},
  };
  runAndCompare(*this, cases);
}

TEST_F(GridEdit, EscAbandonsTheChanges) {
  type("42\r");
  keys({kEsc});
  type("y");  // Abandon changes?
  EXPECT_EQ(datmgmt::EditData(), 0);
  EXPECT_TRUE(shown(" Abandon changes?"));
  EXPECT_TRUE(datmgmt::DM().saved);
  EXPECT_EQ(datmgmt::DM().file.value(1, 1).toDouble(), 31.0);
}

TEST_F(GridEdit, RefusedEntriesKeepTheCell) {
  type("2e16\r ");  // Too big number., any key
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
  EXPECT_EQ(last.row(1), "┌" + repeated("─", 59) + " EDIT; Auto move ↓ ┐");
  EXPECT_NE(last.row(25).find("<cr>-OK  <esc>-abandon  F9-Help"), std::string::npos);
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
  expected.vars[0].name = "   YEARS";
  expected.vars[0].missing = -1.0;
  expected.vars[1].columnWidth = 4;
  expected.vars[1].decimals = 1;
  expected.vars[1].longLabel = "Sex of the person";
  EXPECT_EQ(TempDir::read("survey.zor"), expected.build());
}

TEST_F(GridEdit, SpecificationsRefuseBadEntries) {
  type("9lives\r ");  // Wrong name., any key
  keys({kEsc, kRight});
  type("31.2\r");     // WRONG FORMAT beside the field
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
         f.cases[1].values[2] = 31.0;
         f.cases[0].values[0] = -9999.0;
       }},
      {"TRANSPOSE a square block", {kAltB, kDown, kRight, kAltB, kAltX}, "   \ry",
       [](ZorFixture& f) {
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
  const Case cases[] = {
      {{kAltX}, "", " First define block."},
      {{kAltB, kRight, kAltB, kAltX}, "   \r", " Only square blocks can be transposed."},
      {{kAltB, kRight, kAltB, kEndKey, kAltX}, " \r", " Part of destination block out of data."},
      {{kAltB, kRight, kDown, kAltB, kAltX}, " \r", " Source and destination blocks overlap."},
      {{kAltB, kAltB, kAltX}, "  \r", " Cannot copy/move range into itself."},
  };
  for (const auto& c : cases) {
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
  EXPECT_EQ(datmgmt::NextFreeCode(table), 8.0);
}

}  // namespace
}  // namespace zor::testing
