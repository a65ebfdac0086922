// The menu bar and its pull-downs, the way out, and the message tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "datamgmt/dmmain.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

TEST(DataMessages, TablesAndNotes) {
  EXPECT_STREQ(errText(0), " Internal ZOR error.");
  EXPECT_STREQ(errText(38), " O.K. File saved.");
  EXPECT_STREQ(errText(52), " Select output: printer or disk file     (now press <Esc>, then F9 key).");
  EXPECT_STREQ(errText(65), " 65");
  EXPECT_STREQ(errText(97), " This is Matrix/Icon graph. Only 2D      ZOR:GRAPHICS graphs can be imported.");
  EXPECT_STREQ(errText(98), "");
  EXPECT_STREQ(confirmText(10), " Interrupt reading/writing?");
  EXPECT_STREQ(confirmText(21), " Transpose block?");
  EXPECT_STREQ(askSaveText(3), " Selection conditions not saved. SAVE?");
  int notes = 0;
  for (int n = 0; n < kErrCount; ++n) notes += errBeeps(n) ? 0 : 1;
  EXPECT_EQ(notes, 10);
  EXPECT_FALSE(errBeeps(88));
  EXPECT_TRUE(errBeeps(5));
}

TEST(DataMenu, MenuKeyByScanCode) {
  const std::pair<int, int> cases[] = {{33, kFile}, {25, kProcess}, {48, kBrowse}, {18, kEdit},
                                       {24, kOther}, {35, kHelp},   {30, kNone},   {0, kNone}};
  for (auto [scanCode, pulldown] : cases) EXPECT_EQ(MenuKey(scanCode), pulldown) << scanCode;
}

class DataMenuBar : public DataManagerTest {
 protected:
  void loadSurvey() {
    TempDir::write("survey.zor", sampleSurvey(4).build());
    ASSERT_TRUE(load("survey.zor"));
  }
};

TEST_F(DataMenuBar, MessageBeepsUnlessANote) {
  type("  ");
  ErrMsg(5);
  EXPECT_EQ(screen->bells, 1);
  ErrMsg(38);
  EXPECT_EQ(screen->bells, 1);
  type("y");
  EXPECT_EQ(ConfirmMsg(4), 1);
  keys({kEsc});
  EXPECT_EQ(AskSave(0), -1);
}

TEST_F(DataMenuBar, BarPullDownsAndNeighbours) {
  type("f");
  keys({kRight});       // Process
  keys({kRight, kRight, kRight});  // Browse, Edit, Other
  keys({kAltE});        // Edit
  type("d");            // needs a file: message 11
  type(" ");
  keys({kEsc});         // way out, nothing to ask
  MenuBar();
  EXPECT_TRUE(shown("│ l - Load    │"));
  EXPECT_TRUE(shown("s - Sort"));
  EXPECT_TRUE(shown("c - DOS Command"));
  EXPECT_TRUE(shown(" First load/import/create file."));
  EXPECT_EQ(line(24), "│     File        Process       Browse       Edit        Other        Help/F9  │");
}

TEST_F(DataMenuBar, EscWithAnUnsavedFileAsksAndEscKeepsTheProgramRunning) {
  loadSurvey();
  DM().saved = false;
  type("f");
  keys({kEsc});   // Esc in File: the way out
  keys({kEsc});   // Esc at " File not saved. SAVE?": back to the bar
  type("fx");     // eXit
  type("n");      // do not save
  MenuBar();
  int asked = 0;
  for (const auto& s : console->shots) asked += s.text.find(" File not saved. SAVE?") != std::string::npos;
  EXPECT_GE(asked, 2);
  EXPECT_EQ(ZOR().dataFileState, 3);  // left named for the next program
  EXPECT_FALSE(std::filesystem::exists("~ZOR.3"));
  EXPECT_EQ(TempDir::read("survey.zor"), sampleSurvey(4).build());
}

TEST_F(DataMenuBar, F7BrowsesThenTheSamePullDownOpensAgain) {
  loadSurvey();
  type("o");
  keys({kF7});
  keys({kEsc});   // leaves the data sheet
  keys({kEsc});   // Esc in Other: the way out
  MenuBar();
  bool browsed = false, reopened = false;
  for (const auto& s : console->shots) {
    if (s.text.find(" BROWSE ") != std::string::npos) browsed = true;
    if (browsed && s.text.find("h - Header line") != std::string::npos) reopened = true;
  }
  EXPECT_TRUE(browsed);
  EXPECT_TRUE(reopened);
}

TEST_F(DataMenuBar, SaveFromTheFilePullDownAndPrintNeedsAnOutput) {
  loadSurvey();
  DM().saved = false;
  type("fs ");        // Save, message 38; the pull-down stays
  keys({0x1800});     // Alt+O
  type("d ");        // print Data while output goes to the screen: message 52
  keys({kEsc});
  MenuBar();
  EXPECT_TRUE(shown(" O.K. File saved."));
  EXPECT_TRUE(shown(" Select output: printer or disk file"));
  EXPECT_TRUE(std::filesystem::exists("survey.BAK"));
}

TEST_F(DataMenuBar, ReopenAtStartOrClearTheName) {
  TempDir::write("survey.zor", sampleSurvey(4).build());
  for (int state : {2, 3}) {
    setCurrentName("survey.zor");
    ZOR().dataFileState = static_cast<std::int16_t>(state);
    ReopenDataFile();
    EXPECT_EQ(ZOR().dataFileState, 3);
    EXPECT_EQ(DM().file.cases, 3);
    EXPECT_TRUE(DM().saved);
    CloseWorkFile();
  }
  setCurrentName("gone.zor");
  ZOR().dataFileState = 3;
  type(" ");  // the open check's message
  ReopenDataFile();
  EXPECT_EQ(ZOR().dataFileState, 1);
  EXPECT_EQ(currentName(), "");
  EXPECT_TRUE(shown(" Cannot find file."));
}

}  // namespace
}  // namespace zor::testing
