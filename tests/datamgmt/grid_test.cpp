// The grid of the loaded file: header rows, case column, cells (missing values blank, text
// values in place of codes on request) and the status line, compared as screen text.
#include <gtest/gtest.h>

#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

// Draws the sample survey in the grid and compares whole screen rows, frame included, with literal
// text. A test either calls GridScreen for a single drawing or queues keys and then runs
// BrowseData or BrowseSpecs, which take them until Esc. The keys must be queued before the call.
// The cursor and options live in gridView(), whose case and variable indexes count from 0 while
// the screen counts from 1.
class Grid : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    TempDir::write("survey.zor", sampleSurvey(8).build());
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // against a file that did not load.
    ASSERT_TRUE(load("survey.zor"));
  }
  std::string rows(int from, int to) const { return screen->text(from, to); }
};

TEST_F(Grid, SurveyFileAsBrowsed) {
  ASSERT_EQ(datmgmt::GridScreen(), 0);
  // MEAN of the first case is (31 + 2) / 2 = 16.500. Values that are not numbers show in two ways:
  // AGE and SEXFAT of case 2 are blank, while its MEAN is "--".
  EXPECT_EQ(rows(1, 9),
            "┌────────────────────────────────────────────────────────────────────── BROWSE ┐\n"
            "│ File: survey.zor  4v * 3c /E                                                 │\n"
            "├──────────────────────────────────────────────────────────────────────────────┤\n"
            "│    1      2      3        4                                                  │\n"
            "│  AGE    SEX SEXFAT     MEAN                                                  │\n"
            "├──────────────────────────────────────────────────────────────────────────────┤\n"
            "│1 31.     2.     1.   16.500                                                  │\n"
            "│2         1.           --                                                     │\n"
            "│3         9.     2.                                                           │\n");
  EXPECT_EQ(line(25), " File: survey.zor  4v * 3c /E                      <cr> or <esc>-exit   F9-Help");
}

TEST_F(Grid, TextValuesAndCaseNamesOnTheirKeys) {
  keys({0x3B00, 0x3E00, kDown, kRight, kEsc});  // F1, F4, then a move
  EXPECT_EQ(datmgmt::BrowseData(), 0);
  EXPECT_EQ(rows(4, 9),
            "│         1      2      3        4                                             │\n"
            "│  CASE AGE    SEX SEXFAT     MEAN                                             │\n"
            "├──────────────────────────────────────────────────────────────────────────────┤\n"
            "│ann    31. FEMALE   MALE   16.500                                             │\n"
            "│bob          MALE           --                                                │\n"
            "│           UNKNOW FEMALE                                                      │\n");
  EXPECT_EQ(datmgmt::gridView().currentCase, 1);
  EXPECT_EQ(datmgmt::gridView().currentVariable, 1);
}

TEST_F(Grid, CaseNameHeadingByLength) {
  zorfil::DataFile& f = datmgmt::DM().file;
  // The lengths lie on both sides of each change of heading: 3 and 4, then 8 and 9.
  const std::pair<int, const char*> cases[] = {{3, "C."}, {4, "CASE"}, {8, "CASE"}, {9, "CASE NAME"}};
  for (auto [length, heading] : cases) {
    f.caseNameLength = length;
    // This replaces the whole option set, so the case-name column is on whatever was set before.
    datmgmt::gridView().options = datmgmt::kOptCaseNames;
    datmgmt::GridScreen();
    EXPECT_NE(line(5).find(heading), std::string::npos) << length << ": " << line(5);
  }
}

TEST_F(Grid, PagesAndTheLastCaseStayInTheFile) {
  ZorFixture many;
  many.vars = {{.name = "       X", .columnWidth = 4, .decimals = 0}};
  for (int c = 1; c <= 40; ++c) many.cases.push_back({"", {static_cast<double>(c)}});
  TempDir::write("many.zor", many.build());
  datmgmt::CloseWorkFile();
  ASSERT_TRUE(load("many.zor"));
  keys({0x5100, kEsc});  // PgDn: rows 7 to 24 hold 18 cases
  datmgmt::BrowseData();
  EXPECT_EQ(line(7), "│19  19.                                                                       │");
  EXPECT_EQ(datmgmt::gridView().currentCase, 18);
  // Three pages of 18 and a Down would pass the end of 40 cases, so the index stops at 39. The
  // last page stays full, with case 40 on row 24.
  keys({0x5100, 0x5100, 0x5100, kDown, kEsc});
  datmgmt::BrowseData();
  EXPECT_EQ(datmgmt::gridView().currentCase, 39);
  EXPECT_EQ(line(24), "│40  40.                                                                       │");
}

TEST_F(Grid, SpecificationsSheet) {
  keys({kDown, kEsc});
  EXPECT_EQ(datmgmt::BrowseSpecs(), 0);
  EXPECT_EQ(rows(5, 10),
            "│  No  Name      Format  MD Code               Long Label                      │\n"
            "├──────────────────────────────────────────────────────────────────────────────┤\n"
            "│   1  AGE       3.0     -9999                 Age in years                    │\n"
            "│   2  SEX       6.0     -9999                                                 │\n"
            "│   3  SEXFAT    6.0     -9999                                                 │\n"
            "│   4  MEAN      8.3     0                     =(v1+v2)/2                      │\n");
  // The attributes come as two hex digits for each cell. Variable 1 is on row 7, so after one Down
  // the highlight belongs to row 8.
  EXPECT_EQ(attrs(7, 2, 4), "70707070");
  EXPECT_EQ(attrs(8, 2, 4), "07070707");  // the current variable in the reverse attribute
  EXPECT_EQ(datmgmt::gridView().currentVariable, 1);
}

TEST_F(Grid, AltQOpensTheTextValuesOfTheCurrentVariable) {
  keys({kRight, 0x1000, kEsc, kEsc});  // to SEX, Alt+Q, out of the manager, out of the sheet
  EXPECT_EQ(datmgmt::BrowseData(), 0);
  // Both windows are closed by now, so the text has to be found among the screens the run went
  // through.
  EXPECT_TRUE(shown(" Alphanumeric values for variable "));
  EXPECT_TRUE(shown("FEMALE"));
}

}  // namespace
}  // namespace zor::testing
