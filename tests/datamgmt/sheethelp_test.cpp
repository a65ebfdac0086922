// F9 on the sheets: the command lines of each sheet, the screen given back, F9 on to the
// hot-key window and from there the data manager's help at the sheet's page.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "datamgmt/sheethelp.h"
#include "library/noecho.h"
#include "library/szorqj.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

constexpr std::uint16_t kF9 = 0x4300;

class SheetHelp : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    TempDir::write("survey.zor", sampleSurvey(8).build());
    ASSERT_TRUE(load("survey.zor"));
  }
  void TearDown() override {
    FNOECH().services[8] = hotKeyService_;
    HLPPAG() = helpPage_;
    ID_PRG() = program_;
    DataManagerTest::TearDown();
  }
  // The recorded screen that shows the text; -1 for none.
  int shotWith(const std::string& text) const {
    for (std::size_t i = 0; i < console->shots.size(); ++i)
      if (console->shots[i].text.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

 private:
  std::uint8_t hotKeyService_ = FNOECH().services[8];
  std::int16_t helpPage_ = HLPPAG();
  std::int16_t program_ = ID_PRG();
};

TEST_F(SheetHelp, EachSheetListsItsCommandsAndGivesTheScreenBack) {
  struct Case {
    const char* name;
    std::function<int()> sheet;
    std::vector<const char*> lines;
    const char* absent;
  };
  const Case cases[] = {
      {"edit data", datmgmt::EditData,
       {"OPERATION       CASE-<Alt> VAR-<Ctrl>", "Jump to ...            J       J", "Delete/Undelete       D/U     D/U",
        "mOve/cOpy/del (shifT)  O       O (T)", "BLOCK: move/copy/del/transp  <Alt> X",
        "edit value             F2 or <space>", "edit Variable specs   F10 or <Alt> V",
        "enter \"Missing\"              <Alt> M", "auto move directioN          <Alt> N"},
       "review full cell"},
      {"browse data", datmgmt::BrowseData,
       {"OPERATION       CASE-<Alt> VAR-<Ctrl>", "review full cell       F2 or <space>",
        "review Variable specs F10 or <Alt> V", "auto move directioN          <Alt> N"},
       "edit value"},
      {"edit specs", datmgmt::EditSpecs,
       {"define deFaults            <Alt> F", "enter fieLd default       <Ctrl> L", "Insert variable(s)        <Ctrl> I",
        "edit cell            F2 or <space>", "recalculate Var/aLL           V/L"},
       "OPERATION"},
      {"browse specs", datmgmt::BrowseSpecs,
       {"define deFaults            <Alt> F", "mOve/copy/del var(s)      <Ctrl> O", "recalculate Var/aLL           V/L"},
       "OPERATION"},
  };
  for (const auto& c : cases) {
    console->shots.clear();
    keys({kF9, kEsc, kEsc});  // the help, a key closes it, Esc leaves the sheet
    EXPECT_EQ(c.sheet(), 0) << c.name;
    ASSERT_EQ(console->shots.size(), 3u) << c.name;
    const std::string& help = console->shots[1].text;
    for (const char* l : c.lines) EXPECT_NE(help.find(l), std::string::npos) << c.name << ": " << l << "\n" << help;
    EXPECT_NE(help.find(" F9 - more help "), std::string::npos) << c.name;
    EXPECT_EQ(help.find(c.absent), std::string::npos) << c.name;
    EXPECT_EQ(firstDifference(console->shots[2].text, console->shots[0].text), "") << c.name;
  }
}

TEST_F(SheetHelp, AllTwentyOneDataLinesFitAboveTheStatusLine) {
  keys({kF9, kEsc, kEsc});
  datmgmt::EditData();
  ASSERT_EQ(console->shots.size(), 3u);
  EXPECT_NE(console->shots[1].row(25).find("<cr>-OK  <esc>-abandon  F9-Help"), std::string::npos);
  int first = -1, last = -1;
  for (int r = 1; r <= 25; ++r) {
    if (console->shots[1].row(r).find("OPERATION       CASE-<Alt>") != std::string::npos) first = r;
    if (console->shots[1].row(r).find("auto move directioN") != std::string::npos) last = r;
  }
  EXPECT_EQ(last - first, 20);
  EXPECT_GE(first, 2);
  EXPECT_LE(last, 23);
}

// From the sheet: F9 the command lines, F9 the hot-key window, F9 its "more help", which
// opens DAT.HLP at the data sheet's page; each Esc closes one of them.
TEST_F(SheetHelp, MoreHelpGoesOnToTheHotKeyWindowAndTheSheetsHelpPage) {
  ScopedEnv zor("ZOR", std::string(ZOR_BIN_DIR));
  std::memcpy(SZORQJ().PGMTAB[0], "ZOR_DAT", 7);
  ID_PRG() = 1;
  HLPPAG() = datmgmt::kMenuHelpPage;
  FNOECH().services[8] = kServiceOn;
  keys({kF9, kF9, kF9, kEsc, kEsc, kEsc});
  EXPECT_EQ(datmgmt::BrowseData(), 0);
  int hotKeys = shotWith("F9  - more help");
  ASSERT_GE(hotKeys, 0);
  int viewer = shotWith("DAT/HELP:");
  ASSERT_GT(viewer, hotKeys);
  EXPECT_EQ(console->shots[static_cast<std::size_t>(viewer)].row(1).find("HELP  THE DATA SHEET"), 0u);
  // The sheet gave back the hot-key service and the help page of the menu.
  EXPECT_EQ(FNOECH().services[8], kServiceOn);
  EXPECT_EQ(HLPPAG(), datmgmt::kMenuHelpPage);
}

}  // namespace
}  // namespace zor::testing
