// The job panel driven by key scripts on the headless screen: pages without a data file,
// the list limits of each job, the panel's refusals and messages, and what execute and
// leaving hand back.
#include "basicstats/jobpnl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "basicstats/dispatch.h"
#include "basicstats/modblk.h"
#include "basicstats/modmsg.h"
#include "basicstats/hdrchk.h"
#include "basicstats/specsc.h"
#include "library/editln.h"
#include "library/expcmp.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/zorblk.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::basic {
namespace {

class JobPanel : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    insertMode() = true;
    panelFile() = PanelFile{};
    panelSettings() = PanelSettings{};
    jobOptions() = JobOptions{};
    std::memset(listText(), ' ', 152);
    sdDivisor() = 1;
    auto& z = ZOR();
    z.dataFileState = 1;
    z.selectionState = 1;
    z.outputDest = 1;
    std::memset(z.dataFileName, ' ', sizeof z.dataFileName);
    WGHT().on[0] = WGHT().on[1] = 0;
    installModuleMessages();
    installConditionEditor();
  }
  void TearDown() override {
    setMessageRoute({});
    ScriptedTest::TearDown();
  }
  // A data file of n variables (two cases), named in ZOR as not yet checked.
  void dataFile(int n) {
    testing::ZorFixture f;
    for (int i = 1; i <= n; ++i) f.vars.push_back({.name = "X" + std::to_string(i)});
    f.vars[1].texts = {{1, "MALE"}, {2, "FEMALE"}};
    f.cases = {{"", std::vector<testing::FixValue>(static_cast<std::size_t>(n), 1.0)},
               {"", std::vector<testing::FixValue>(static_cast<std::size_t>(n), 2.0)}};
    testing::TempDir::write(dir.path() + "/t.zor", f.build());
    std::string name = dir.path() + "/t.zor";
    std::memcpy(ZOR().dataFileName, name.data(), std::min<std::size_t>(name.size(), 40));
    ZOR().dataFileState = 2;
  }
  // Runs the panel on a script; "<F1>", "<F2>", "<F4>" and "<F8>" are those keys.
  int run(std::string script, std::int16_t& job) {
    const std::pair<const char*, std::uint16_t> fkeys[] = {
        {"<F1>", 0x3B00}, {"<F2>", 0x3C00}, {"<F4>", 0x3E00}, {"<F8>", 0x4200}, {"<F9>", 0x4300}};
    for (;;) {
      std::size_t at = std::string::npos;
      std::uint16_t word = 0;
      for (auto [name, w] : fkeys) {
        std::size_t found = script.find(name);
        if (found < at) at = found, word = w;
      }
      if (at == std::string::npos) break;
      testing::pushScript(screen, script.substr(0, at));
      screen->keys.push_back(word);
      script.erase(0, at + 4);
    }
    testing::pushScript(screen, script);
    int result = JOBPNL(job);
    EXPECT_TRUE(screen->keys.empty()) << "keys left over";
    return result;
  }
  bool shown(const std::string& text) const {
    for (const auto& shot : console->shots)
      if (shot.text.find(text) != std::string::npos) return true;
    return false;
  }
  testing::TempDir dir;
};

TEST_F(JobPanel, WithoutADataFileOnlyTheSdSwitchAndTheCalculatorWork) {
  std::int16_t job = 0;
  EXPECT_EQ(run("cdbtisp<Esc><Esc>", job), 1);
  EXPECT_TRUE(shown("First define input file"));
  EXPECT_EQ(sdDivisor(), 0);
  EXPECT_TRUE(shown("\u221A(\u03A3d\u00B2/n)"));
  EXPECT_TRUE(shown("f - F-test"));
  EXPECT_TRUE(shown("For other tests, see Distribution Fitting in ZOR: NONPARAMETRIC STATISTICS"));
  EXPECT_EQ(testing::cells(line(15), 5, 10), " Wait ... ");
  EXPECT_EQ(job, 0);
  EXPECT_EQ(saveDepth(), 0);
  EXPECT_EQ(line(25), "");  // the calculator's last line given back
}

struct ListCase {
  const char* name;
  int variables;
  const char* script;
  std::int16_t job;
  std::int16_t kind, rowLength, listLength, nvars;
  const char* message;  // a text the screen showed on the way, or ""
};

TEST_F(JobPanel, ListEntriesKeepTheirLimits) {
  const ListCase cases[] = {
      {"square correlations take at most 100", 120, "cq*<Enter><CtrlBS>1-100<Enter><Enter>", 2, 1, 100, 100, 100, ""},
      {"square t-tests take at most 50", 120, "tq1-51<Enter><CtrlBS>1-50<Enter><Enter>", 3, 1, 50, 50, 50, ""},
      {"a square list needs two variables", 5, "cq3<Enter>x<CtrlBS>3 5<Enter><Enter>", 2, 1, 2, 2, 2,
       "Select at least 2 variables."},
      {"two lists: 40 columns allow 50 rows", 120, "cc1-40<Enter>1-51<Enter><CtrlBS>1-50<Enter><Enter>", 2, 2, 50, 40,
       90, " COLUMN VARIABLES: "},
      {"descriptive statistics: the list opens at once", 5, "d*<Enter><Enter>", 1, 4, 5, 5, 5, ""},
      {"dependent list of the independent t-test", 5, "ii2<Enter>q1 3<Enter><Enter>", 4, 4, 2, 2, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    dataFile(c.variables);
    std::int16_t job = 0;
    ASSERT_EQ(run(c.script, job), 0);
    EXPECT_EQ(job, c.job);
    const auto& jo = jobOptions();
    EXPECT_EQ(jo.listKind, c.kind);
    EXPECT_EQ(jo.rowLength, c.rowLength);
    EXPECT_EQ(jo.listLength, c.listLength);
    EXPECT_EQ(jo.nvars, c.nvars);
    EXPECT_EQ(jo.firstShow, 1);
    EXPECT_FLOAT_EQ(jo.threshold, 0.5f);
    EXPECT_EQ(jo.dependent, c.job == 3 ? 1 : 0);
    if (*c.message) {
      EXPECT_TRUE(shown(c.message));
    }
    EXPECT_EQ(listTables().names.size(), static_cast<std::size_t>(c.nvars <= 50 && c.kind != 2 ? 2 * c.nvars : c.nvars));
  }
}

TEST_F(JobPanel, TwoListsAreRowsThenColumnsAndKeepBothTexts) {
  dataFile(10);
  std::int16_t job = 0;
  ASSERT_EQ(run("cc7 8<Enter>1-3<Enter><Enter>", job), 0);
  const auto& t = listTables();
  EXPECT_EQ(t.list, (std::vector<std::int16_t>{1, 2, 3, 7, 8}));
  EXPECT_EQ(t.names[0], "X1      ");
  EXPECT_EQ(t.names[3], "X7      ");
  // A second visit offers both typed texts again: Enter takes each as it stands.
  ASSERT_EQ(run("cc<Enter><Enter><Enter>", job), 0);
  EXPECT_EQ(listTables().list, (std::vector<std::int16_t>{1, 2, 3, 7, 8}));
  EXPECT_EQ(std::string(listText(), 4), "7 8 ");
}

TEST_F(JobPanel, IndependentCodesNeedAVariableAndDifferentValues) {
  dataFile(5);
  std::int16_t job = 0;
  ASSERT_EQ(run("iaxi2<Enter>a'male'<Enter>b1<Enter>xb'female'<Enter>q1 3<Enter><Enter>", job), 0);
  EXPECT_TRUE(shown("First select an independent variable."));
  EXPECT_TRUE(shown("Select two different codes."));
  const auto& jo = jobOptions();
  EXPECT_EQ(jo.independent, 2);
  EXPECT_EQ(jo.code1, 1.0f);
  EXPECT_EQ(jo.code2, 2.0f);
  EXPECT_EQ(std::string(panelSettings().pointLabels[1], 8), "FEMALE  ");
  EXPECT_EQ(job, 4);
}

TEST_F(JobPanel, ConfidenceLevelRangeAndItsResetAfterARun) {
  dataFile(5);
  std::int16_t job = 0;
  ASSERT_EQ(run("d<Esc>c1<Enter><CtrlBS>0.9999<Enter>v1<Enter><Enter>", job), 0);
  EXPECT_TRUE(shown(" too large "));
  EXPECT_NEAR(panelSettings().alpha, 0.0001f, 1e-6f);
  EXPECT_NEAR(procedureAlpha(), 0.0001f, 1e-6f);
  ASSERT_EQ(job, 1);
  ASSERT_EQ(run("<Esc>", job), 1);  // a new visit after the run starts from 0.95 again
  EXPECT_EQ(panelSettings().alpha, 0.0f);
}

TEST_F(JobPanel, OptionLineFlipsDeletionPrecisionAndMode) {
  dataFile(5);
  std::int16_t job = 0;
  ASSERT_EQ(run("cdpmq1 2<Enter><Enter>", job), 0);
  const auto& s = panelSettings();
  EXPECT_EQ(s.deletion, 1);
  EXPECT_EQ(s.precision, 0);
  EXPECT_EQ(s.corrMode, 0);
  EXPECT_EQ(jobOptions().mode, 2);
  EXPECT_TRUE(shown("PAIRWISE"));
  EXPECT_TRUE(shown("CROSSPR."));
}

TEST_F(JobPanel, StripKeysWeightOutputAndSelection) {
  dataFile(5);
  std::int16_t job = 0;
  ASSERT_EQ(run("<F2>3<Enter><F4><F4><F8>eV2='male'<Enter>yn<Esc><Esc>", job), 1);
  EXPECT_EQ(WGHT().on[0], 1);
  EXPECT_EQ(WGHT().variable, 3);
  EXPECT_EQ(ZOR().outputDest, 3);
  EXPECT_EQ(ZOR().selectionState, 2);  // a changed condition is switched off on leaving
  EXPECT_TRUE(shown("INCLUDE if:"));
  EXPECT_EQ(includ().rec.opcodes[0], 2);
}

TEST_F(JobPanel, StripKeepsItsBarFrameAndHeaderAfterANewFile) {
  // A new file chosen with F1 starts the panel again without a pass of the strip; then a job
  // page is opened.
  dataFile(3);
  testing::ZorFixture f;
  f.vars = {{.name = "A"}, {.name = "B"}};
  f.cases = {{"", {1.0, 2.0}}};
  const std::string other = dir.path() + "/u.zor";
  testing::TempDir::write(other, f.build());
  std::int16_t job = 0;
  ASSERT_EQ(run("<F1>" + other + "<Enter>c<Esc><Esc>", job), 1);
  const testing::ScriptedConsole::Shot* page = nullptr;
  for (const auto& shot : console->shots)
    if (shot.text.find("q - sQuare correlation matrix") != std::string::npos) page = &shot;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(testing::cells(page->row(19), 1, 17), "\u2551F1 - data file: ");
  EXPECT_NE(page->row(19).find("u.zor"), std::string::npos);
  EXPECT_EQ(testing::cells(page->row(20), 1, 71),
            "\u2551F2 - weight: OFF                F4 - printer: OFF         F8 - select:");
  EXPECT_EQ(testing::cells(page->row(21), 1, 2), "\u255A\u2550");  // the strip's bottom line
  EXPECT_EQ(testing::cells(page->row(21), 80, 1), "\u255D");
  EXPECT_EQ(testing::cells(page->row(22), 1, 26), " header of D A T A  file: ");
  // The strip's top line joins the panel's side lines.
  EXPECT_EQ(testing::cells(page->row(18), 1, 2), "\u2560\u2550");
  EXPECT_EQ(testing::cells(page->row(18), 80, 1), "\u2563");
}

TEST_F(JobPanel, OutputSetInTheHotKeyWindowShowsOnTheStrip) {
  dataFile(3);
  FNOECH().services[3] = FNOECH().services[8] = kServiceOn;  // F4 in the window, F9
  std::int16_t job = 0;
  // F9, F4 to DISK, Esc: the report file's name and header are taken as proposed.
  ASSERT_EQ(run("<F9><F4><Esc><Enter><Enter><Esc>", job), 1);
  EXPECT_EQ(ZOR().outputDest, 2);
  const auto& last = console->shots.back();
  EXPECT_EQ(testing::cells(last.row(20), 34, 18), "F4 - printer: DISK") << last.text;
  ENDFIL(6);
}

TEST_F(JobPanel, SelectionFileNameEntryLeavesNothingOfTheHeaderLine) {
  testing::ZorFixture f;
  f.header = "results of the survey";
  f.vars = {{.name = "A"}, {.name = "B"}};
  f.cases = {{"", {1.0, 2.0}}};
  testing::TempDir::write(dir.path() + "/h.zor", f.build());
  const std::string name = dir.path() + "/h.zor";
  std::memcpy(ZOR().dataFileName, name.data(), std::min<std::size_t>(name.size(), 40));
  ZOR().dataFileState = 2;
  std::int16_t job = 0;
  ASSERT_EQ(run("<F8>eV1=1<Enter>yyold.sel<Enter> <Esc><Esc>", job), 1);
  int prompts = 0;
  for (const auto& shot : console->shots)
    if (shot.row(23).find("Enter name of CASE SELECT CONDITION") != std::string::npos) {
      ++prompts;
      EXPECT_EQ(testing::cells(shot.row(23), 1, 2), "  ") << shot.row(23);
    }
  EXPECT_GT(prompts, 0);
  EXPECT_TRUE(shown("results of the survey"));
}

TEST_F(JobPanel, PairGridTakesTheMarkedPairsInGridOrder) {
  dataFile(4);
  std::int16_t job = 0;
  ASSERT_EQ(run("cs<Down><Down> <Up><Right> <Enter><Enter>", job), 0);
  EXPECT_TRUE(shown("to select up to 250 pairs of variables."));
  const auto& jo = jobOptions();
  EXPECT_EQ(jo.listKind, kSinglePairs);
  EXPECT_EQ(jo.listLength, 2);
  EXPECT_EQ(jo.nvars, 3);
  EXPECT_EQ(listTables().list, (std::vector<std::int16_t>{2, 3}));   // rows
  EXPECT_EQ(listTables().list2, (std::vector<std::int16_t>{2, 1}));  // columns
  EXPECT_EQ(listTables().distinct, (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_EQ(job, 2);
  ASSERT_EQ(run("cs <Esc><Esc><Esc>", job), 1);  // Esc in the grid drops every mark
  EXPECT_TRUE(markedPairs().empty());
}

TEST_F(JobPanel, LeavingWithAChangedConditionAsksQuestionNine) {
  dataFile(5);
  std::int16_t job = 0;
  ASSERT_EQ(run("<F8>eV1=1<Enter>yn<Esc><Esc>n", job), 1);
  EXPECT_TRUE(shown(" Do you want to save the selection conditions? (Y/N)"));
  EXPECT_EQ(ZOR().selectionState, 2);
}

TEST_F(JobPanel, SelectionFrameAtExecute) {
  dataFile(5);
  std::int16_t job = 0;
  ASSERT_EQ(run("<F8>eV2='female'<Enter>yncq1 2<Enter><Enter>", job), 0);
  EXPECT_EQ(ZOR().selectionState, 3);
  EXPECT_EQ(testing::cells(line(22), 2, 12), " INCLUDE if ");
  EXPECT_EQ(testing::cells(line(23), 3, 12), "V2='female' ");
}

TEST_F(JobPanel, VariableWindowListsSixARowAndZoomsToOne) {
  dataFile(8);
  ASSERT_EQ(checkDataFile(22), 0);
  syncPanelFile();
  testing::pushScript(screen, "<Enter><Down><Esc>");
  VARWIN(2, 6, false);
  const auto& list = console->shots.at(0);
  EXPECT_EQ(testing::cells(list.row(3), 2, 13), "  1-X1       ");
  EXPECT_EQ(testing::cells(list.row(3), 67, 13), "  6-X6       ");
  EXPECT_EQ(testing::cells(list.row(4), 2, 13), "  7-X7       ");
  EXPECT_EQ(testing::cells(list.row(7), 3, 10), " <cr>-Zoom");
  const auto& zoom = console->shots.at(2);
  EXPECT_EQ(testing::cells(zoom.row(3), 3, 30), " Variable number   1: X1      ");
  EXPECT_EQ(testing::cells(zoom.row(4), 3, 21), " Variable number   2:");
  EXPECT_EQ(zoom.attributes[3].substr(4, 2), testing::hex(ATTRIB()[6]));  // the current line
}

TEST(PairGrid, BitsCellsAndTheLimit) {
  panelFile() = PanelFile{};
  PGCLR(4);
  int attr = 0;
  PGCELL(2, 3, false, true, attr);
  PGCELL(4, 1, true, true, attr);
  EXPECT_TRUE(PGTEST(2, 3));
  EXPECT_FALSE(PGTEST(3, 2));
  EXPECT_EQ(markedPairs(), (std::vector<std::pair<int, int>>{{2, 3}, {4, 1}}));
  EXPECT_TRUE(takePairs(markedPairs(), 2));
  EXPECT_EQ(jobOptions().listKind, kSinglePairs);
  EXPECT_EQ(jobOptions().nvars, 4);
  EXPECT_EQ(jobOptions().listLength, 2);
  EXPECT_EQ(listTables().distinct, (std::vector<std::int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(listTables().list2, (std::vector<std::int16_t>{3, 1}));
  EXPECT_FALSE(takePairs(markedPairs(), 1));
  EXPECT_EQ(pairLimit(false), 500);
  EXPECT_EQ(pairLimit(true), 250);
  EXPECT_EQ(rowListLimit(300, 300), 6);
  EXPECT_EQ(rowListLimit(120, 40), 50);
  EXPECT_EQ(squareListLimit(kJobCorrelations, 120), 100);
  EXPECT_EQ(squareListLimit(kJobDependentT, 120), 50);
}

TEST(SetUpRoutines, SmallOnes) {
  EXPECT_EQ(SDCORR(1), 0.0f);
  EXPECT_FLOAT_EQ(SDCORR(2), std::sqrt(2.0f));
  EXPECT_EQ(NEGR4(0xFFFFFFFFu), 0xFFFFFFFFu);
  float x = 2.5f, y;
  std::uint32_t bits;
  std::memcpy(&bits, &x, 4);
  bits = NEGR4(bits);
  std::memcpy(&y, &bits, 4);
  EXPECT_EQ(y, -2.5f);
  EXPECT_EQ(NARR8(~std::uint64_t{0}), 0xFFFFFFFFu);
  char out[8];
  EXPECT_EQ(TRIMCP(8, "  ab c  ", out), 4);
  EXPECT_EQ(std::string(out, 4), "ab c");
  EXPECT_EQ(TRIMCP(3, "   ", out), 0);
  EXPECT_EQ(HIBIT(0x17), 0x97);
  struct Fit {
    float x;
    int digits, decimals, result, out;
  };
  const Fit fits[] = {{123.456f, 8, 6, 0, 4}, {123.456f, 8, 2, 0, 2}, {-1.5f, 6, 7, 0, 3},
                      {-0.25f, 4, 3, 0, 1}, {123456.0f, 5, 2, 1, 0}, {12345.0f, 5, 2, 0, 0}};
  for (const auto& f : fits) {
    int decimals = f.decimals;
    EXPECT_EQ(DECFIT(f.x, f.digits, decimals), f.result) << f.x;
    EXPECT_EQ(decimals, f.out) << f.x;
  }
}

TEST_F(JobPanel, TextBoxTakesTwoCharactersOrMore) {
  char text[20];
  const std::pair<const char*, int> cases[] = {{"ab<Enter>", 0}, {"a<Enter>", 1}, {"xyz<Esc>", 1}};
  for (auto [script, result] : cases) {
    std::memset(text, ' ', sizeof text);
    testing::pushScript(screen, script);
    EXPECT_EQ(INPBOX(5, 10, " Title ", 20, text), result) << script;
    EXPECT_EQ(std::string(text, 2), result == 0 ? "ab" : "  ") << script;
    EXPECT_EQ(testing::cells(console->shots.back().row(5), 12, 7), " Title ");
    EXPECT_EQ(line(5), "");  // restored
  }
}

}  // namespace
}  // namespace zor::basic
