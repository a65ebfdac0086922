// The text-values manager driven by key scripts; results checked on the bytes of the work
// file against fixtures built with the expected tables.
#include <gtest/gtest.h>

#include "datamgmt/dmmain.h"
#include "datamgmt/txtval.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/dmsort_support.h"

namespace zor::testing {
namespace {

constexpr std::uint16_t kAltP = 0x1900, kAltD = 0x2000, kAltC = 0x2E00, kAltG = 0x2200, kAltN = 0x3100,
                        kCtrlA = 0x1E01, kDel = 0x5300;

ZorFixture withTexts(std::vector<FixText> texts, std::vector<FixText> other = {}) {
  ZorFixture f;
  f.caseNameLength = 8;
  f.vars = {{.name = "X"}, {.name = "T", .texts = std::move(texts)}, {.name = "U", .texts = std::move(other)}};
  f.cases = {{"anna", {1.0, 1.0, 1.0}}, {"bob", {2.0, 2.0, 1.0}}, {"9x", {3.0, 1.0, 1.0}}};
  return f;
}

class TextValues : public DataManagerTest {
 protected:
  void start(ZorFixture fixture) {
    TempDir::write("t.zor", fixture.build());
    ASSERT_TRUE(load("t.zor"));
    before = work();
  }
  std::string work() const { return TempDir::read(datmgmt::DM().workName); }
  // The work file is what the expected fixture builds.
  void expectTables(std::vector<FixText> texts, std::vector<FixText> other = {}) {
    EXPECT_EQ(work(), withTexts(std::move(texts), std::move(other)).build());
  }
  std::string before;
};

TEST_F(TextValues, AddedEntryIsStoredSortedWithItsLabel) {
  start(withTexts({{2, "TWO", "second"}, {1, "ONE"}}));
  keys({kAltP});
  type("new val\r");  // the text: inner blank becomes "_"
  type("7\r");        // the code
  type("seven\r");    // the label
  type("\ry");        // O.K.?
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 2);
  EXPECT_TRUE(shown(" Alphanumeric values for variable T"));
  expectTables({{1, "ONE"}, {2, "TWO", "second"}, {7, "NEW_VAL", "seven"}});
  EXPECT_FALSE(datmgmt::DM().saved);
}

TEST_F(TextValues, NewRowOffersTheNextFreeCodeAndAlphaText) {
  start(withTexts({{2.5, "A"}}));
  keys({kAltP});
  type("\r\r\r");  // keep the offered text, code and empty label
  type("\ry");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 2);
  expectTables({{2.5, "A"}, {3, std::string("\xE0") + "3"}});
}

TEST_F(TextValues, RefusedCellsChangeNothing) {
  start(withTexts({{1, "ONE"}, {2, "TWO"}}));
  type("9AB\r ");    // a leading digit: 21
  type("TWO\r ");    // another entry's text: 25
  keys({0x4D00});    // the code column
  type("2\r ");      // another entry's code: 25
  type("\x1b");      // nothing stored, no question
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 0);
  EXPECT_TRUE(shown(" Wrong alphanumeric value."));
  EXPECT_TRUE(shown(" Value already exists."));
  EXPECT_EQ(work(), before);
}

TEST_F(TextValues, EnterWithoutChangesAsksNothing) {
  start(withTexts({{1, "ONE"}}));
  type("\r");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 0);
  EXPECT_FALSE(shown(" O.K.?"));
  EXPECT_EQ(work(), before);
}

TEST_F(TextValues, EscAbandonsAfterTheQuestion) {
  start(withTexts({{1, "ONE"}}));
  type("UNO\r");  // typing starts a new edit
  type("\x1bn");  // Abandon changes? no: stay
  type("\x1by");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 0);
  EXPECT_TRUE(shown(" Abandon changes?"));
  EXPECT_EQ(work(), before);
}

TEST_F(TextValues, DeletingAMiddleLabelMovesTheLaterOnes) {
  start(withTexts({{1, "A", "la"}, {2, "B", "label b"}, {3, "C", "lc"}}, {{5, "U5", "ul"}}));
  keys({0x5000, kDel});
  type("y\ry");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 2);
  expectTables({{1, "A", "la"}, {3, "C", "lc"}}, {{5, "U5", "ul"}});
}

TEST_F(TextValues, DeleteAllLeavesAnEmptyTable) {
  start(withTexts({{1, "A", "la"}, {2, "B"}}));
  keys({kAltD});
  type("y\ry");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 2);
  expectTables({});
}

TEST_F(TextValues, LabelEditReplacesTheOldLabel) {
  start(withTexts({{1, "A", "first"}, {2, "B", "second"}}));
  keys({0x4B00});  // Left from the text goes to the label
  type("one\r\ry");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 2);
  expectTables({{1, "A", "one"}, {2, "B", "second"}});
}

TEST_F(TextValues, CopyTakesOnlyNewPairs) {
  // NINE's code belongs to NEUN already: taking it would make the table ambiguous.
  start(withTexts({{1, "ONE"}, {9, "NEUN"}}, {{1, "ONE"}, {4, "FOUR", "four"}, {9, "NINE"}}));
  keys({kAltC});
  type("3\r");
  keys({kAltC});
  type("3\r ");  // a second time nothing is new: 29
  type("\ry");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 2);
  EXPECT_TRUE(shown(" No new text values copied."));
  expectTables({{1, "ONE"}, {4, "FOUR", "four"}, {9, "NEUN"}}, {{1, "ONE"}, {4, "FOUR", "four"}, {9, "NINE"}});
}

TEST_F(TextValues, CaseNamesBecomeTexts) {
  start(withTexts({{1, "BOB"}}));
  keys({kAltG});
  type("\ry");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 2);
  expectTables({{1, "BOB"}, {2, "ANNA"}});  // "9x" is no text value
}

TEST_F(TextValues, BrowseSortsAndViewsTheDisplayOnly) {
  start(withTexts({{1, "B"}, {2, "A", "the whole label"}}));
  keys({kCtrlA, kAltN, 0x5000, 0x4B00});
  type("  ");  // view the label, a key; Del and typing do nothing here
  keys({kDel});
  type("x");
  type("\r");
  EXPECT_EQ(datmgmt::AlphaManager(2, false), 0);
  EXPECT_EQ(work(), before);
  EXPECT_TRUE(shown("the whole label"));
  type(" ");
  EXPECT_EQ(datmgmt::AlphaManager(1, false), 0);
  EXPECT_TRUE(shown(" No alphanumeric values for the variable"));
}

TEST_F(TextValues, FullTableRefusesAnotherEntry) {
  std::vector<FixText> texts;
  for (int i = 0; i < zorfil::kMaxTextValues; ++i) texts.push_back({static_cast<double>(i), "V" + std::to_string(i)});
  start(withTexts(texts));
  keys({kAltP});
  type(" \x1b");
  EXPECT_EQ(datmgmt::AlphaManager(2, true), 0);
  EXPECT_TRUE(shown(" Too many value labels."));
  EXPECT_EQ(work(), before);
}

TEST_F(TextValues, LabelBlockLimit) {
  datmgmt::AlphaCopy copy;
  for (int i = 0; i < 720; ++i)
    copy.entries.push_back({zorfil::Value::ofDouble(i, 4), zorfil::padded("L" + std::to_string(i), 8), std::string(40, 'x')});
  EXPECT_EQ(datmgmt::LabelBytes(copy.entries), 720 * 45);
  copy.entries.push_back({zorfil::Value::ofDouble(999, 4), zorfil::padded("LAST", 8), std::nullopt});
  type(" ");
  EXPECT_EQ(datmgmt::StoreCell(copy, 720, 2, "y", false), 1);  // 32,406 bytes would be too many
  EXPECT_FALSE(copy.entries.back().label);
  EXPECT_FALSE(copy.changed);
}


TEST_F(TextValues, AltQInAPullDownOpensTheManagerForTheCurrentVariable) {
  start(withTexts({{1, "ONE"}}));
  datmgmt::gridView().currentVariable = 1;
  keys({0x1000});   // Alt+Q
  type("UNO\r\ry"); // a new text, O.K.?
  keys({kEsc});
  EXPECT_EQ(datmgmt::EditMenu(), datmgmt::kNone);
  EXPECT_TRUE(shown(" Alphanumeric values for variable T"));
  expectTables({{1, "UNO"}});
}

}  // namespace
}  // namespace zor::testing
