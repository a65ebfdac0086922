// The F-key strip: the check of a named file on entry, F1 with a new name, F2 and F8 without a
// file, F4 round the destinations, hot letters handed back.
#include "basicstats/datfil.h"

#include <gtest/gtest.h>

#include <string>

#include "basicstats/modblk.h"
#include "basicstats/specsc.h"
#include "library/windows.h"
#include "library/filmem.h"
#include "library/zorblk.h"
#include "tests/basicstats/datafile_support.h"

namespace zor::basic::test {
namespace {

constexpr std::uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kF1 = 0x3B00, kF2 = 0x3C00, kF4 = 0x3E00;

class DatfilTest : public DataFileTest {
 protected:
  ZorFixture survey(int cases) {
    ZorFixture f;
    f.header = "strip header";
    f.vars = {FixVar{.name = "A"}, FixVar{.name = "B"}};
    for (int c = 0; c < cases; ++c) f.cases.push_back(FixCase{.values = {1.0, 2.0}});
    return f;
  }
  int pass(bool autoCheck, std::initializer_list<std::uint16_t> keys) {
    console->pushKeys(keys);
    key = 0;
    return DATFIL(18, autoCheck, false, key, "dcb", askSave);
  }
  int key = 0;
  bool askSave = false;
};

TEST_F(DatfilTest, NamedFileIsCheckedOnEntry) {
  ZorFixture f = survey(3);
  TempDir::write("s.zor", f.build());
  setField(ZOR().dataFileName, "s.zor");
  ZOR().dataFileState = kDataNamed;
  EXPECT_EQ(pass(true, {}), 1);  // a fresh file ends the pass at once
  EXPECT_EQ(ZOR().dataFileState, kDataChecked);
  EXPECT_EQ(row(21), " header of D A T A  file: s.zor");
  EXPECT_EQ(row(22), "strip header");
  EXPECT_NE(row(18).find("3 cases,   2 var./N"), std::string::npos);
  // Back on the strip with the file checked: nothing changes, a hot letter goes to the panel.
  EXPECT_EQ(pass(false, {0x2E63}), 0);
  EXPECT_EQ(key, 'c');
}

TEST_F(DatfilTest, F1TakesANewName) {
  ZorFixture f = survey(2);
  TempDir::write("s.zor", f.build());
  TempDir::write("t.zor", survey(5).build());
  ASSERT_EQ(open(f, "s.zor"), 0);
  console->typeText("t.zor");
  std::deque<std::uint16_t> typed = console->keys;
  console->keys.clear();
  console->pushKeys({kF1});
  console->keys.insert(console->keys.end(), typed.begin(), typed.end());
  console->pushKeys({kEnter});
  key = 0;
  EXPECT_EQ(DATFIL(18, false, false, key, "dcb", askSave), 1);
  EXPECT_EQ(ZOR().dataFileState, kDataChecked);
  EXPECT_EQ(BAS().cases, 5);
  EXPECT_TRUE(console->keys.empty());
  // The name entry's hint does not stay on the last line.
  EXPECT_EQ(rowText(console, 25).find("Enter (global) file name"), std::string::npos) << rowText(console, 25);
}

TEST_F(DatfilTest, NameEntryStaysOnItsRowInsideTheFrame) {
  // The 40 characters of a name fit between the prompt and the strip's right frame line; the
  // F4 item under them is left whole.
  ZorFixture f = survey(2);
  TempDir::write("s.zor", f.build());
  ASSERT_EQ(open(f, "s.zor"), 0);
  CADRE(17, 1, 80, 4, 2);
  FKEYBR(18, kAllFKeys);
  console->pushKeys({kF1});
  console->typeText("a-rather-long-name-of-forty-characters.z");
  console->pushKeys({kEnter, kEsc, kEsc});  // the name is not found: a key, then Esc
  key = 0;
  DATFIL(18, false, false, key, "dcb", askSave);
  int editing = 0;
  for (const auto& shot : console->shots) {
    if (shot.row(18).find("Enter DATA file name:") == std::string::npos) continue;
    ++editing;
    EXPECT_EQ(zor::testing::cells(shot.row(19), 34, 13), "F4 - printer:") << shot.row(19);
    EXPECT_EQ(zor::testing::cells(shot.row(18), 80, 1), "\u2551") << shot.row(18);
  }
  EXPECT_GT(editing, 40);
  EXPECT_NE(row(18).find("a-rather-long-name-of-forty-characters.z"), std::string::npos) << row(18);
  EXPECT_EQ(zor::testing::cells(row(18), 80, 1), "\u2551");
}

TEST_F(DatfilTest, TheStripsTabGoesWithThePass) {
  // The line over the strip's key hint is the panel's again once the pass ends.
  CUPST(16, 50, 30, "what the panel has on its row ");
  ZOR().dataFileState = kNoDataFile;
  console->pushKeys({kEsc});
  key = 0;
  DATFIL(18, false, false, key, "dcb", askSave);
  ASSERT_FALSE(console->shots.empty());
  std::string tab;
  for (int i = 0; i < 30; ++i) tab += "\u2550";
  EXPECT_EQ(zor::testing::cells(console->shots.front().row(16), 50, 30), tab);
  EXPECT_EQ(zor::testing::cells(row(16), 50, 30), "what the panel has on its row");
}

TEST_F(DatfilTest, WeightNeedsAFileAndF4GoesRound) {
  ZOR().dataFileState = kNoDataFile;
  ZOR().outputDest = kOutNone;
  char name[40];
  setField(name, "r.d", 40);
  EXPECT_EQ(pass(false, {kF2, kEnter, kF4, kF4, kEsc}), 0);  // F2: message 7
  EXPECT_EQ(ZOR().outputDest, kOutPrinter);
  CREATF(7, name);
  EXPECT_EQ(pass(false, {kF4, kEsc}), 0);
  EXPECT_EQ(ZOR().outputDest, kOutNone);
  EXPECT_EQ(DISK().handle(7), -1);  // the printer unit closed on the way
  EXPECT_NE(row(19).find("F4 - printer: OFF"), std::string::npos);
  EXPECT_TRUE(console->keys.empty());
}

TEST_F(DatfilTest, WeightVariableByNumber) {
  ZorFixture f = survey(2);
  ASSERT_EQ(open(f), 0);
  console->pushKeys({kF2});
  console->typeText("2");
  console->pushKeys({kEnter, kEsc});
  key = 0;
  EXPECT_EQ(DATFIL(18, false, false, key, "dcb", askSave), 0);
  EXPECT_EQ(WGHT().on[0], 1);
  EXPECT_EQ(WGHT().variable, 2);
  EXPECT_EQ(std::string(WGHT().name, 1), "B");
}

}  // namespace
}  // namespace zor::basic::test
