// Selection-conditions file dialogues: saving and loading a condition, the names SAVCND will
// not write over, the load proposal and the width check.
#include "basicstats/selfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "basicstats/modblk.h"
#include "library/selrec.h"
#include "library/expcmp.h"
#include "tests/basicstats/datafile_support.h"

namespace zor::basic::test {
namespace {

constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kYes = 0x1579, kNo = 0x316E;

class SelfileTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    f.width = 4;
    f.header = "the survey";
    f.vars = {FixVar{.name = "AGE"}, FixVar{.name = "SEX"}};
    f.cases = {FixCase{.values = {30.0, 1.0}}, FixCase{.values = {40.0, 2.0}}};
    ASSERT_EQ(open(f, "mydata.zor"), 0);
    setField(ZOR().selectionFileName, "");
    auto c = compileCondition("V1>35 AND V2=2", 2, 4, nullptr);
    ASSERT_EQ(c.error, kExprOk);
    includ().rec = SELREC();
    storeCompiled(c, 4, includ().rec);
    std::memcpy(includ().rec.text, "V1>35 AND V2=2", 14);
    includ().rec.changed = 1;
  }
  int save(const std::string& name, std::initializer_list<std::uint16_t> keys) {
    setField(ZOR().selectionFileName, name);
    screen->keys.clear();
    screen->pushKeys(keys);
    return SAVCND(kSelectionUnit, 22, 1);
  }
  ZorFixture f;
};

TEST_F(SelfileTest, SavedConditionLoadsBack) {
  ASSERT_EQ(save("cond.s", {kEnter, kEnter}), 0);  // the name, then the box
  EXPECT_TRUE(screen->keys.empty());
  EXPECT_FALSE(CNDCHG());
  const std::string b = TempDir::read("cond.s");
  ASSERT_GT(b.size(), 512u);
  EXPECT_EQ(b.substr(0, 4), "ZOR ");
  EXPECT_EQ(b.substr(24 + 4 + 20, 10), "the survey");
  EXPECT_EQ(std::string(ZOR().selectionFileName, 6), "cond.s");

  const SELREC saved = includ().rec;
  includ().rec = SELREC();
  char name[40], text[80];
  setField(name, "cond.s", 40);
  ASSERT_EQ(OPNCND(true, kSelectionUnit, 19, 1, name, text), 0);
  EXPECT_EQ(std::memcmp(&includ().rec, &saved, sizeof saved), 0);
  EXPECT_EQ(row(19), " header of \"SELECT\" file: cond.s");
  EXPECT_EQ(row(20).substr(0, 10), "the survey");
  EXPECT_EQ(DISK().handle(kSelectionUnit), -1);
}

// The name is the output-file dialogue's: the first letter typed replaces the proposal.
TEST_F(SelfileTest, TypedNameReplacesTheProposal) {
  setField(ZOR().selectionFileName, "small.s");
  screen->keys.clear();
  for (char ch : std::string("old.sel")) screen->pushKeys({static_cast<std::uint16_t>(static_cast<unsigned char>(ch))});
  screen->pushKeys({kEnter, kEnter});
  ASSERT_EQ(SAVCND(kSelectionUnit, 22, 1), 0);
  EXPECT_TRUE(screen->keys.empty());
  EXPECT_EQ(TempDir::read("old.sel").substr(0, 4), "ZOR ");
  EXPECT_EQ(std::string(ZOR().selectionFileName, 8), "old.sel ");
}

TEST_F(SelfileTest, NeverWritesOverTheDataFile) {
  const std::string before = TempDir::read("mydata.zor");
  EXPECT_EQ(save("mydata.zor", {kEnter, kEnter, kEsc}), 1);  // refused with message 15, then Esc
  EXPECT_TRUE(screen->keys.empty());
  EXPECT_EQ(TempDir::read("mydata.zor"), before);
}

TEST_F(SelfileTest, AsksBeforeReplacingAnotherKindOfFile) {
  TempDir::write("notes.txt", "my notes");
  EXPECT_EQ(save("notes.txt", {kEnter, kNo, kEsc}), 1);
  EXPECT_EQ(TempDir::read("notes.txt"), "my notes");
  EXPECT_EQ(save("notes.txt", {kEnter, kYes, kEnter}), 0);
  EXPECT_EQ(TempDir::read("notes.txt").substr(0, 4), "ZOR ");
  // A selection file of the same name is replaced without a question.
  EXPECT_EQ(save("notes.txt", {kEnter, kEnter}), 0);
  EXPECT_TRUE(screen->keys.empty());
}

TEST_F(SelfileTest, LoadProposesTheDataFileNameWithTheLetter) {
  ASSERT_EQ(save("mydata.sx", {kEnter, kEnter}), 0);
  includ().rec = SELREC();
  char name[40], text[80];
  setField(name, "", 40);
  screen->pushKeys({kEsc});
  EXPECT_EQ(OPNCND(false, kSelectionUnit, 19, 1, name, text), 1);
  // "mydata.s" with the cursor behind the s: one more letter names the file saved above.
  screen->pushKeys({0x2D78, kEnter});
  EXPECT_EQ(OPNCND(false, kSelectionUnit, 19, 1, name, text), 0);
  EXPECT_EQ(std::string(name, 10), "mydata.sx ");
  EXPECT_EQ(includ().rec.m, 8);
  EXPECT_TRUE(screen->keys.empty());
}

TEST_F(SelfileTest, WidthOfAnotherDataFileIsRefused) {
  ASSERT_EQ(save("cond.s", {kEnter, kEnter}), 0);
  std::string b = TempDir::read("cond.s");
  b[16] = 8;  // the file claims 8-byte values
  TempDir::write("cond.s", b);
  screen->pushKeys({kEnter});  // the width box
  char name[40], text[80];
  setField(name, "cond.s", 40);
  EXPECT_EQ(OPNCND(true, kSelectionUnit, 19, 1, name, text), 1);
  EXPECT_EQ(ZOR88().width, 4);
  EXPECT_TRUE(screen->keys.empty());
}

TEST_F(SelfileTest, F8SwitchesAndLoads) {
  ASSERT_EQ(save("mydata.s", {kEnter, kEnter}), 0);
  bool redraw = false, asksave = false;
  ZOR().selectionState = kSelOn;
  BAS().selectionSwitch = 1;
  SELDLG(18, redraw, asksave);  // on: switched off without a dialogue
  EXPECT_EQ(ZOR().selectionState, kSelOff);
  EXPECT_EQ(BAS().selectionSwitch, 0);
  EXPECT_TRUE(redraw);

  screen->pushKeys({kEsc});
  SELDLG(18, redraw, asksave);  // Esc in the menu leaves it off
  EXPECT_EQ(ZOR().selectionState, kSelOff);
  EXPECT_EQ(BAS().selectionSwitch, 0);

  screen->pushKeys({0x266C, kEnter});  // l, then the proposed name mydata.s
  SELDLG(18, redraw, asksave);
  EXPECT_EQ(ZOR().selectionState, kSelOn);
  EXPECT_EQ(BAS().selectionSwitch, 1);
  EXPECT_TRUE(screen->keys.empty());
}

}  // namespace
}  // namespace zor::basic::test
