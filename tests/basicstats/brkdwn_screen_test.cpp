// The breakdown's screens as key scripts over an in-memory source.
#include <gtest/gtest.h>


#include "basicstats/brkdwn.h"
#include "basicstats/modmsg.h"
#include "tests/basicstats/browser_state.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/report_file.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"
#include "library/filmem.h"
#include "library/prtlin.h"

namespace zor::basic {
namespace {

using test::MemorySource;

class BreakdownScreen : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    test::browserAtRest();
    installModuleMessages();
  }
  int run(MemorySource& src, const char* script) {
    zor::testing::pushScript(console, script);
    return BDMAIN(src, src.allVariables(), "G1      G2      Y       ", true);
  }
  // The last recorded screen that holds the text.
  std::string shotWith(const std::string& text) const {
    for (auto it = console->shots.rbegin(); it != console->shots.rend(); ++it)
      if (it->text.find(text) != std::string::npos) return it->text;
    return {};
  }
};

MemorySource twoFactors() {
  return MemorySource(4, {{1, 1, 2}, {1, 2, 4}, {2, 1, 5}, {2, 2, 9}, {2, 2, 7}, {3, 1, 1}});
}

TEST_F(BreakdownScreen, BandsWalkAndTheStatisticsWindow) {
  MemorySource src = twoFactors();
  EXPECT_EQ(run(src, "1 2<Enter>3<Enter><Enter><Right>t<Esc><Up><Esc><Esc><Esc><Esc>"), 1);
  EXPECT_TRUE(console->keys.empty());
  // The dialog after the dependent entry.
  const std::string dialog = shotWith("r - Reorder or select independent variables");
  EXPECT_NE(dialog.find("d - Dependent variable:  3 - Y"), std::string::npos) << dialog;
  // The factors' numbers under their label.
  EXPECT_NE(dialog.find("\n  Independent variables:\n  1 2\n"), std::string::npos) << dialog;
  // The table at its start: G1 at code 1 (slot 3), G2 under it at code 1 with code 2 beside.
  const std::string first = shotWith("BREAKDOWN: v3 - Y");
  EXPECT_NE(first.find("v1 - G1"), std::string::npos) << first;
  EXPECT_NE(first.find("v2 - G2"), std::string::npos) << first;
  // Right steps the bottom band: G1=1, G2=2 holds the one case of 4.
  const std::string stats = shotWith("Statistics:");
  EXPECT_NE(stats.find("M = 4.66666"), std::string::npos) << stats;  // 28/6
  EXPECT_NE(stats.find("Eta"), std::string::npos) << stats;
  std::string walked;
  for (const auto& s : console->shots)
    if (s.text.find("BREAKDOWN") != std::string::npos && s.text.find("Statistics:") == std::string::npos)
      walked = s.text;
  EXPECT_NE(walked.find("4.000"), std::string::npos) << walked;
}

TEST_F(BreakdownScreen, ReorderRefusesOtherVariablesThenSwapsTheBands) {
  MemorySource src = twoFactors();
  EXPECT_EQ(run(src, "1 2<Enter>3<Enter>r3  <Enter><Esc>2 1<Enter><Enter><Esc><Esc><Esc><Esc>"), 1);
  EXPECT_TRUE(console->keys.empty());
  EXPECT_NE(shotWith(" This variable is not in the independent variable list."), "");
  const std::string table = shotWith("BREAKDOWN: v3 - Y");
  EXPECT_LT(table.find("v2 - G2"), table.find("v1 - G1")) << table;
}

TEST_F(BreakdownScreen, DependentChoiceStaysInTheList) {
  MemorySource src(4, {{1, 5, 2}, {2, 6, 4}, {2, 7, 8}});
  EXPECT_EQ(run(src, "1<Enter>2 3<Enter>d1<Enter><Esc><Esc>d3<Enter><Enter><Esc><Esc><Esc><Esc>"), 1);
  EXPECT_TRUE(console->keys.empty());
  EXPECT_NE(shotWith(" This variable is not in the list of dependent variables."), "");
  EXPECT_NE(shotWith("3 - Y"), "");
  EXPECT_NE(shotWith("BREAKDOWN: v3 - Y"), "");
}

TEST_F(BreakdownScreen, FiveFactorsFitCompactOnTwentyFiveLines) {
  MemorySource src(4, {{1, 1, 1, 1, 1, 3}, {2, 2, 2, 2, 2, 5}, {1, 2, 1, 2, 1, 4}});
  zor::testing::pushScript(console, "1-5<Enter>6<Enter><Enter>s<Esc><Esc><Esc><Esc>");
  EXPECT_EQ(BDMAIN(src, src.allVariables(), "A       B       C       D       E       Y       ", true), 1);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < console->shots.size(); ++i)
    if (console->shots[i].text.find("code=") != std::string::npos) shown = i;
  const auto& shot = console->shots[shown];
  const std::string& table = shot.text;
  // Only the bottom band shows St.Dev. and N; the frame ends on row 18 (3 x 5 + 3).
  int sd = 0;
  for (auto at = table.find("St.Dev.:"); at != std::string::npos; at = table.find("St.Dev.:", at + 1)) ++sd;
  EXPECT_EQ(sd, 1) << table;
  EXPECT_EQ(shot.row(18).substr(0, 3), "\xE2\x95\x9A") << table;
  EXPECT_NE(table.find("M = 3.0"), std::string::npos) << table;
}

TEST_F(BreakdownScreen, TooManyCellsAndNoCases) {
  MemorySource wide(4, {{1, 1, 0}, {100, 60, 1}});
  EXPECT_EQ(run(wide, "1 2<Enter><Esc><Esc>"), 1);
  const std::string range = shotWith(" MORE THAN 5000 CELLs");
  EXPECT_NE(range.find("Var Name   Minimum    Range"), std::string::npos) << range;
  EXPECT_NE(range.find("G2       |        1 | 60"), std::string::npos) << range;
  MemorySource none(4, {{test::kMissing, 1, 0}});
  console->shots.clear();
  EXPECT_EQ(run(none, "1<Enter><Esc>"), 1);
  EXPECT_NE(shotWith(" NO CASES in this subset "), "");
  EXPECT_GE(console->bells, 1);
}

TEST_F(BreakdownScreen, PrintAllIntoTheReport) {
  zor::testing::TempDir dir;
  PRNDSK();
  test::openReportFile("BDTEST.RPT");
  MemorySource src = twoFactors();
  EXPECT_EQ(run(src, "1<Enter>3<Enter><CtrlEnter><Esc><Esc><Esc>"), 1);
  ENDFIL(6);
  const std::string report = zor::testing::TempDir::read("BDTEST.RPT");
  EXPECT_NE(report.find("Dependent variable: 3 - Y"), std::string::npos) << report;
  EXPECT_NE(report.find("F(2,3)= "), std::string::npos) << report;
  // One block a code.
  EXPECT_NE(report.find("  code           2"), std::string::npos) << report;
  EXPECT_NE(report.find("  Mean    7.000000"), std::string::npos) << report;
  EXPECT_NE(report.find("  StDev   2.000000"), std::string::npos) << report;
}

TEST_F(BreakdownScreen, ColumnPrintAndAllOverSeveralPages) {
  zor::testing::TempDir dir;
  PRNDSK();
  test::openReportFile("BDPAGES.RPT");
  B().linesPerPage = 30;
  std::vector<std::vector<double>> rows;
  for (int c = 1; c <= 20; ++c) rows.push_back({static_cast<double>(c), 10.0 * c});
  MemorySource src(4, rows);
  zor::testing::pushScript(console, "1<Enter>2<Enter><Enter><Right>pc<Esc><CtrlEnter><Esc><Esc><Esc>");
  EXPECT_EQ(BDMAIN(src, src.allVariables(), "G       Y       ", true), 1);
  EXPECT_TRUE(console->keys.empty());
  // The print prompt stands alone on the bottom line, the table's key line gone.
  bool prompt = false;
  for (const auto& shot : console->shots)
    if (shot.row(25).find(" PRINT: c-Column") != std::string::npos) {
      prompt = true;
      EXPECT_EQ(shot.row(25).find("p-Print"), std::string::npos) << shot.row(25);
    }
  EXPECT_TRUE(prompt);
  ENDFIL(6);
  const std::string report = zor::testing::TempDir::read("BDPAGES.RPT");
  auto count = [&](const std::string& t) {
    int n = 0;
    for (auto at = report.find(t); at != std::string::npos; at = report.find(t, at + 1)) ++n;
    return n;
  };
  // The column print holds the code the table stood on; the full print every code once.
  EXPECT_EQ(count("  code"), 21);
  EXPECT_EQ(count("  Mean    20.00000"), 2) << report;
  // 20 blocks of 5 lines on pages of 30: the heading rows again on every new page.
  EXPECT_GE(count("  indep   Var.1"), 5) << report;
  EXPECT_EQ(count("+------------------+\r\n+------------------+"), 0) << report;
}

}  // namespace
}  // namespace zor::basic
