// The results panel and the square-matrix results loop, driven by key scripts on the headless
// screen: the screens it draws, its menus by procedure, the return codes, the alpha level with
// its range check and re-marking, the means table handed to the browser, and messages 31/32.
#include "basicstats/resmnu.h"

#include <gtest/gtest.h>

#include "basicstats/core/probdist.h"
#include "basicstats/sigmark.h"
#include "basicstats/sqrmat.h"
#include "library/filmem.h"
#include "tests/basicstats/browser_state.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/recording_sink.h"
#include "tests/basicstats/report_file.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;
using test::RecordingSink;

// Shared fixture for the panel tests. The panel state p points at the engine e and at the alpha
// member, so a test changes e between runs and sees the effect on the next screen, and a level
// edited in the panel can be read back from alpha.
class Panel : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    // The panel remembers the last chosen item between runs, so without this reset the current
    // item would depend on which test ran before.
    resetResultsPanel();
    // With the first two flags set the header reads double precision and pairwise deletion; with
    // both clear it reads single and casewise.
    e.opt = {true, true, false, false};
    // Three different counts (300 in the file, 250 read, 200 valid) make it visible which one
    // lands on which header line.
    e.jobopt.casesRead = 250;
    e.jobopt.validCases = 200;
    p.engine = &e;
    p.fileName = "mydata.d";
    p.fileCases = 300;
    p.alpha = &alpha;
    // The significance block is reached through a global accessor, so marks and level from an
    // earlier test are wiped here.
    SIGBLK() = SigBlock{};
  }
  // Keys are queued before the panel runs. A script has to end with a key that leaves the panel,
  // or the run is left waiting for input.
  void keys(std::string_view script) { zor::testing::pushScript(console, script); }
  int run() { return RESMNU(p, "Square Correlation Matrix", 25); }
  std::string shot(std::size_t k, int row) const { return console->shots.at(k).row(row); }

  Engine e;
  ResPanel p;
  float alpha = 0.05f;
};

// Rows of a recorded screen, first..last, one line each.
std::string screenRows(const zor::testing::ScriptedConsole::Shot& s, int first, int last) {
  // Rows count from 1 and both ends are included, so 1 to 25 is the whole screen.
  std::string out;
  for (int r = first; r <= last; ++r) out += s.row(r) + "\n";
  return out;
}

TEST_F(Panel, ScreenOfASquareCorrelationRun) {
  // Code 3 joins the texts of codes 1 and 2 in one warning on row 25.
  e.warningCode = 3;  // zero variances and missing data: the save item is withheld
  keys("<Esc>");
  EXPECT_EQ(run(), 4);
  ASSERT_EQ(console->shots.size(), 1u);
  EXPECT_EQ(screenRows(console->shots[0], 1, 25),
            "╔══════════════════════════════════════════════════════════════════════════════╗\n"
            "║                          Square Correlation Matrix                           ║\n"
            "║                                                                              ║\n"
            "║ file name:                 mydata.d        mode:        standard             ║\n"
            "║ No. of cases in data file: 300             precision:   double               ║\n"
            "║ No. of valid cases:        200             MD deletion: pairwise             ║\n"
            "║                                                                              ║\n"
            "╠══════════════════════════════════════════════════════════════════════════════╣\n"
            "║                                                                              ║\n"
            "║                                                                              ║\n"
            "║                                                                              ║\n"
            "║        c - Correlations (full multi-layered matrix)                          ║\n"
            "║                                                                              ║\n"
            "║        l - alpha Level: 0.0500                                               ║\n"
            "║                                                                              ║\n"
            "║        e - correlations (Extended report format matrix)                      ║\n"
            "║                                                                              ║\n"
            "║        m - Mean and st.dev. (computed for all accepted cases)                ║\n"
            "║                                                                              ║\n"
            "║                                                                              ║\n"
            "║                                                                              ║\n"
            "║                                                                              ║\n"
            "║                                                                              ║\n"
            "╚══════════════════════════════════════════════════════════════════════════════╝\n"
            " WARNING: zero variances & more than 50% MD cases\n");
  // The first item is current (reverse), the others show their hot letter.
  const auto& a = console->shots[0].attributes;
  // Attributes are indexed from 0 and hold two hex digits per screen cell. Index 11 is therefore
  // row 12, the "c" item, and 9 * 2 is the cell of its letter after the border and eight blanks.
  // Four digits cover two cells, which shows that the bar extends beyond the letter.
  EXPECT_EQ(a[11].substr(9 * 2, 4), "0707");
  EXPECT_EQ(a[13].substr(9 * 2, 2), "74");
  // The screen under the panel is given back.
  EXPECT_EQ(line(2), "");
  // A depth of zero means that each screen save made by the panel was matched by a restore.
  EXPECT_EQ(saveDepth(), 0);
}

// Covers the variable part of the header. A selection adds the selected count and the condition,
// and include = false words it as EXCLUDE. For t-tests the mode entry disappears and precision and
// MD deletion move up one line.
TEST_F(Panel, HeaderWithSelectionForTTests) {
  p.selection = true;
  p.include = false;
  // The condition is 82 characters long. A panel line holds 76 between its border and margin
  // blanks, so the last six, "v1 > 3", must wrap to a second line.
  p.condition = std::string(76, 'a') + "v1 > 3";
  p.tTests = true;
  e.opt = {false, false, true, false};
  keys("<Esc>");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(screenRows(console->shots[0], 4, 14),
            "║ file name:                 mydata.d        precision:   single               ║\n"
            "║ No. of cases in data file: 300             MD deletion: casewise             ║\n"
            "║ No. of cases selected:     250                                               ║\n"
            "║ No. of valid cases:        200                                               ║\n"
            "║  EXCLUDE if                                                                  ║\n"
            "║ " + std::string(76, 'a') + " ║\n"
            "║ v1 > 3                                                                       ║\n"
            "║                                                                              ║\n"
            "║        r - review t-tests                                                    ║\n"
            "║                                                                              ║\n"
            "║        l - alpha Level: 0.0500                                               ║\n");
}

// On its first display the header also goes to a report file (report style above 1), once.
TEST_F(Panel, HeaderLinesIntoTheReportOnFirstShow) {
  zor::testing::TempDir dir;
  test::openReportFile("panel.d");
  ZOR().reportStyle = 2;
  e.jobopt.firstShow = true;
  // One Esc for each of the two runs below. The second run finds firstShow already cleared and
  // must add nothing to the file.
  keys("<Esc><Esc>");
  run();
  run();
  // The report is ended before it is read back, so the comparison sees the finished file. The
  // lines there carry no frame and no trailing blanks, and end in CR LF.
  ENDFIL(6);
  EXPECT_FALSE(e.jobopt.firstShow);
  EXPECT_EQ(zor::testing::TempDir::read("panel.d"),
            "file name:                 mydata.d        mode:        standard\r\n"
            "No. of cases in data file: 300             precision:   double\r\n"
            "No. of valid cases:        200             MD deletion: pairwise\r\n");
  // ZOR() is global state that outlives the test, so the output destination is set to the screen
  // value again for the tests that follow.
  ZOR().outputDest = 1;
}

TEST_F(Panel, WarningLineByCode) {
  const struct {
    int code;
    const char* line;
  } cases[] = {{1, " WARNING: more than 50% MD cases"}, {2, " WARNING: zero variances"}, {0, ""}};
  for (const auto& c : cases) {
    // Earlier screens are dropped so that index 0 is the screen of this run.
    console->shots.clear();
    e.warningCode = static_cast<std::int16_t>(c.code);
    keys("<Esc>");
    run();
    EXPECT_EQ(console->shots[0].row(25), c.line) << c.code;
  }
}

// Return codes by procedure and key; the panel remembers the last chosen item.
TEST_F(Panel, ReturnCodesByProcedure) {
  struct Case {
    bool tTests;
    ResLayout layout;
    bool maySave;
    const char* script;
    int rc;
  };
  // The order of the rows matters because the chosen item carries over. After "s", neither Esc nor
  // the refused "s" of the no-save row changes it, so Enter returns 0. Up then moves from s to m
  // and returns 1, and two Downs go from m to s to c and return 2, with the space bar choosing
  // like Enter. The codes depend on the layout: 4 is Esc in the square layout but "s" for pairs,
  // and "c" is 2 in one and 1 in the other.
  const Case cases[] = {
      {false, ResLayout::Square, true, "c", 2},       {false, ResLayout::Square, true, "E", 3},
      {false, ResLayout::Square, true, "m", 1},       {false, ResLayout::Square, true, "s", 0},
      {false, ResLayout::Square, true, "<Esc>", 4},   {false, ResLayout::Square, false, "s<Esc>", 4},
      {false, ResLayout::Square, true, "<Enter>", 0},  // the last chosen item, s
      {false, ResLayout::Square, true, "<Up><Enter>", 1},
      {false, ResLayout::Square, true, "<Down><Down> ", 2},  // wraps from m over s to c
      {false, ResLayout::TwoLists, true, "e", 3},     {true, ResLayout::Square, false, "r", 3},
      {true, ResLayout::Pairs, false, "<Enter>", 3},  {false, ResLayout::Pairs, true, "c", 1},
      {false, ResLayout::Pairs, true, "r", 2},        {false, ResLayout::Pairs, true, "m", 3},
      {false, ResLayout::Pairs, true, "s", 4},
  };
  resetResultsPanel();
  for (const Case& c : cases) {
    p.tTests = c.tTests;
    p.layout = c.layout;
    p.maySave = c.maySave;
    keys(c.script);
    EXPECT_EQ(run(), c.rc) << c.script;
    // An empty queue proves that the panel did not return before the last key of the script.
    EXPECT_TRUE(console->keys.empty()) << c.script;
    // Keys left by a failed row would otherwise be taken by the next one and spoil its result too.
    console->keys.clear();
  }
}

// RESMEN builds the item list from p and the engine it points to, so each change below shows at
// once. Zero variances remove the save item even though maySave is set, leaving four items;
// casewise deletion shortens the labels; t-tests for pairs leave a single item.
TEST_F(Panel, MenusByProcedure) {
  p.maySave = true;
  EXPECT_EQ(RESMEN(p).back(), "s - Save correlation matrix");
  e.warningCode = 2;
  EXPECT_EQ(RESMEN(p).size(), 4u);
  e.opt.pairwise = false;
  EXPECT_EQ(RESMEN(p).front(), "c - Correlations");
  EXPECT_EQ(RESMEN(p).back(), "m - Mean and st.dev. ");
  p.tTests = true;
  p.layout = ResLayout::Pairs;
  EXPECT_EQ(RESMEN(p), std::vector<std::string>{"r - review t-tests"});
}

// l edits the level; out of range the field is edited again; on leaving, the marks follow it.
TEST_F(Panel, AlphaLevelEditedCheckedAndRemarked) {
  // Static because the global significance source keeps pointers to these arrays, and it outlives
  // the test body.
  static const float coef[4] = {1, 0.2f, 0.2f, 1};
  static const std::int32_t counts[4] = {200, 200, 200, 200};
  SigSource& s = SIGSRC();
  s = SigSource{};
  s.rows = s.columns = 2;
  s.validCases = 200;
  s.coefficients = coef;
  s.counts = counts;
  // Re-marking gets its probability functions through these links, so they are set before the
  // panel can change the level.
  sigLinks().probt = PROBT;
  sigLinks().tinv = TINV;
  // 1.5 is refused and the field stays open, so 0.001 is typed into the same field. The second "l"
  // opens it again, the first Esc leaves the field and the last one leaves the panel.
  keys("l1.5<Enter>0.001<Enter>l<Esc><Esc>");
  EXPECT_EQ(run(), 4);
  EXPECT_FLOAT_EQ(alpha, 0.001f);
  // The level exists twice: in the caller's variable and in the block used for marking. Both have
  // to follow the edit.
  EXPECT_FLOAT_EQ(SIGBLK().alpha, 0.001f);
  // r = 0.2 with 200 cases has p about 0.0045: marked at 0.05, not at 0.001.
  EXPECT_FALSE(SIGBIT(2, 1));
  // The range message is on one of the intermediate screens, so all of them are searched.
  bool tooLarge = false;
  for (const auto& shot : console->shots) tooLarge |= shot.row(19).find(" TOO  LARGE ") != std::string::npos;
  EXPECT_TRUE(tooLarge);
  EXPECT_NE(console->shots.back().row(14).find("l - alpha Level: 0.0010"), std::string::npos);
  // Back to 0.05: marked again; Esc in the field keeps the level.
  console->shots.clear();
  keys("l0.05<Enter><Esc>");
  run();
  EXPECT_TRUE(SIGBIT(2, 1));
  // Typed digits count only after Enter: Esc drops the 0.2, and the second Esc closes the panel.
  keys("l0.2<Esc><Esc>");
  run();
  EXPECT_FLOAT_EQ(alpha, 0.05f);
  // A negative level is refused like one that is too large, while 0 is accepted as the lower end
  // of the range. At level 0 the correlation of 0.2 loses its mark, since its p is above zero.
  keys("l-1<Enter>0<Enter><Esc>");
  run();
  EXPECT_EQ(alpha, 0.0f);
  EXPECT_FALSE(SIGBIT(2, 1));
}

// With no valid case, or with status 4, RESMNU reports a message and returns 4, the same code as
// Esc, so the caller's loop ends. No keys are queued here, so a panel that opened would have
// nothing to read.
TEST_F(Panel, NoValidCasesAndZeroVarianceGoToTheSinkOnce) {
  RecordingSink sink;
  e.jobopt.validCases = 0;
  EXPECT_EQ(run(), 4);
  e.jobopt.validCases = 200;
  e.jobopt.status = 4;
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(sink.messages, (std::vector<int>{31, 32}));
  EXPECT_TRUE(console->shots.empty());  // no key was waited for
}

// Both functions raise the width to the length of their line: 10 becomes 28, then 44. The "[from
// 250]" part appears only when the cases read differ from the valid ones, so it is gone once both
// are 200.
TEST_F(Panel, TitleLines) {
  int width = 10;
  EXPECT_EQ(NCSLIN(e, false, width), "N. of Cases = 200 [from 250]");
  EXPECT_EQ(width, 28);
  e.jobopt.casesRead = 200;
  EXPECT_EQ(MDLINE(e, true, width), "N. of (w) Cases = 200  (MD pairwise deleted)");
  EXPECT_EQ(width, 44);
}

// The means table as the browser receives it; F8 switches the width and the N format.
std::vector<MsdTable> browsed;
// The numbers are copied out during the call, because t.values is a raw pointer and a copied table
// would still point at the caller's buffer.
std::vector<std::vector<double>> browsedValues;
// Stands in for the browser. It returns 66, the scan code of F8, on the first call, so MSDTAB
// shows the table again, and 27 (Esc) afterwards. The decision rests on the size of browsed, so
// that list must be cleared before each MSDTAB call.
int endsWithF8Once(MsdTable& t) {
  browsed.push_back(t);
  std::vector<double> v;
  for (int k = 0; k < 3 * t.rows; ++k)
    v.push_back(t.values8 ? static_cast<const double*>(t.values)[k] : static_cast<const float*>(t.values)[k]);
  browsedValues.push_back(v);
  return browsed.size() == 1 ? 66 : 27;
}

TEST_F(Panel, MeansTableThroughTheBrowser) {
  browsed.clear();
  browsedValues.clear();
  // The browser hook is global; it is kept here and put back at the end of the test.
  const MsdBrowser keep = msdBrowser();
  msdBrowser() = endsWithF8Once;
  const float mean[2] = {1.5f, -2.25f}, sd[2] = {0.5f, 4};
  const std::int32_t n[2] = {180, 175};
  MSDTAB(p, false, 2, mean, sd, n, "age     income  ", 8);
  ASSERT_EQ(browsed.size(), 2u);
  const MsdTable& t = browsed[0];
  EXPECT_EQ(t.rowHeads, "age     income  ");
  EXPECT_EQ(t.upperHeads, "  Mean  st. dev.    N   ");
  // The titles are one string of 62-character lines, so the second line starts at 62 and the third
  // at 124.
  EXPECT_EQ(t.titles.substr(0, 62), "Means and Standard Deviations" + std::string(33, ' '));
  EXPECT_EQ(t.titles.substr(62, 51), "N. of Cases = 200 [from 250]  (MD pairwise deleted)");
  EXPECT_EQ(t.titles.substr(124, 8), " [SS/N] ");
  // Values are stored column by column: both means, both standard deviations, then both counts
  // converted to floating point.
  EXPECT_EQ(browsedValues[0], (std::vector<double>{1.5, -2.25, 0.5, 4, 180, 175}));
  EXPECT_EQ(t.cellWidth, 8);
  EXPECT_EQ(t.formats[2], -6);
  EXPECT_EQ(t.options, 0x2000);
  // Four-byte values start at width 8 and F8 widens them to 16, with the N format going from -6 to
  // -12. Eight-byte values, further down, start wide and become narrow.
  EXPECT_EQ(browsed[1].cellWidth, 16);
  EXPECT_EQ(browsed[1].formats[2], -12);
  EXPECT_EQ(browsed[1].options, 0x2000);
  // 8-byte values (the pair procedure in double precision) with SS/(N-1).
  browsed.clear();
  browsedValues.clear();
  e.opt.ssN1 = true;
  const double mean8[1] = {0.125}, sd8[1] = {3};
  MSDTAB(p, true, 1, mean8, sd8, n, "x", 1);
  EXPECT_EQ(browsed[0].options, 0x2400);
  EXPECT_EQ(browsed[0].cellWidth, 16);
  EXPECT_EQ(browsed[0].formats[2], -12);
  EXPECT_EQ(browsed[0].upperHeads.substr(8, 8), "St. Dev.");
  // A one-character name is padded to the eight characters of a row heading.
  EXPECT_EQ(browsed[0].rowHeads, "x       ");
  EXPECT_EQ(browsed[0].titles.substr(124, 8), "        ");
  EXPECT_EQ(browsedValues[0], (std::vector<double>{0.125, 3, 180}));
  EXPECT_EQ(browsed[1].cellWidth, 8);
  msdBrowser() = keep;
}

// The means table on the screen through the result-table browser.
TEST_F(Panel, MeansTableOnTheScreen) {
  test::browserAtRest();
  const float mean[2] = {1.5f, -2.25f}, sd[2] = {0.5f, 4};
  const std::int32_t n[2] = {180, 175};
  keys("<Esc>");
  MSDTAB(p, false, 2, mean, sd, n, "age     income  ", 8);
  ASSERT_FALSE(console->shots.empty());
  EXPECT_EQ(screenRows(console->shots.back(), 7, 17),
            "     ╔══════════╦═════════════════ ←↑↓→ PgDn PgUp <←Ctrl> <Ctrl→> H E ╗\n"
            "     ║zor/3:    ║ Means and Standard Deviations                       ║\n"
            "     ║BASIC     ║ N. of Cases = 200 [from 250]  (MD pairwise deleted) ║\n"
            "     ║STATS     ║  [SS/N]                                             ║\n"
            "     ║          ║                                                     ║\n"
            "     ║          ║       Mean      │     st. dev.    │         N       ║\n"
            "     ║          ║                 │                 │                 ║\n"
            "     ║ age      ║      1.50000    │      .500000    │        180      ║\n"
            "     ║ income   ║     -2.25000    │     4.000000    │        175      ║\n"
            "     ║          ║                 │                 │                 ║\n"
            "     ╚══════════╩════════════ g-Graph  e-Edit  p-Print  s-Show  <esc> ╝\n");
  // 8-byte values: F8 ends the browse and the table comes back in the other width.
  console->shots.clear();
  const double mean8[2] = {1.5, -2.25}, sd8[2] = {0.5, 4};
  // Pushed as a raw key code: 0x42, decimal 66, in the high byte and no character in the low one.
  console->keys.push_back(0x4200);  // F8
  keys("<Esc>");
  MSDTAB(p, true, 2, mean8, sd8, n, "age     income  ", 8);
  // One screen for each key awaited: the wide table before F8, the narrow one before Esc.
  ASSERT_EQ(console->shots.size(), 2u);
  const std::string wide = console->shots[0].row(14), narrow = console->shots[1].row(14);
  EXPECT_NE(wide.find("180"), std::string::npos);
  EXPECT_NE(narrow.find("180"), std::string::npos);
  EXPECT_EQ(wide, "     ║ age      ║  1.5000000000000│  .50000000000000│          180    ║");
  EXPECT_EQ(narrow, "     ║ age      ║      1.50000    │      .500000    │        180      ║");
  EXPECT_TRUE(console->keys.empty());
}

// The square-matrix driver: the screens its panel opens, and one message for no valid case.
struct Opened {
  // The stub screens below are free functions without access to the fixture, so they log their
  // calls in this global, and the order of the entries is the order of the calls.
  std::vector<std::string> screens;
} opened;
void matrixScreen(SquareKind k, const SquareLayers&) {
  opened.screens.push_back(k == SquareKind::TTests ? "t matrix" : "r matrix");
}
void extendedReport(const SquareLayers&) { opened.screens.push_back("extended"); }
void matrixSave(const SquareArrays&, const SquareLayers&) { opened.screens.push_back("save"); }
// Returning 27 ends the browse at once, so a means table is logged one time per request.
int noBrowse(MsdTable& t) {
  opened.screens.push_back("means " + std::to_string(t.rows));
  return 27;
}

// Extends the panel fixture with the arrays and layers of SQRMAT and replaces its three output
// screens with logging stubs, so the real panel loop runs on computed data.
class Driver : public Panel {
 protected:
  int sqrmat(int kind, MemorySource& src) {
    // The engine is reset and the log emptied first, because the tests call this helper twice with
    // the same engine.
    ACCRST(e);
    opened.screens.clear();
    return SQRMAT(kind, p, src, src.allVariables(), "a       b       c       ", 8, arrays, layers,
                  {matrixScreen, extendedReport, matrixSave});
  }
  SquareArrays arrays;
  SquareLayers layers;
};

TEST_F(Driver, ResultsLoopOpensEachScreen) {
  const MsdBrowser keep = msdBrowser();
  msdBrowser() = noBrowse;
  MemorySource src(8, {{1, 2, 3}, {2, 1, 5}, {3, 5, 4}, {4, 3, 8}, {5, 6, 7}});
  e.opt = {false, false, false, false};
  // After each screen the loop returns to the panel, so one script visits them all. "l" is handled
  // inside the panel and opens no screen, which is why the log has four entries for five letters.
  keys("cemsl0.1<Enter><Esc>");
  EXPECT_EQ(sqrmat(1, src), 1);
  EXPECT_EQ(opened.screens, (std::vector<std::string>{"r matrix", "extended", "means 3", "save"}));
  EXPECT_NE(console->shots.front().row(2).find("Square Correlation Matrix"), std::string::npos);
  EXPECT_NE(console->shots.front().row(20).find("s - Save correlation matrix"), std::string::npos);
  // t-tests: the matrix screen first; r shows it again.
  keys("r<Esc>");
  EXPECT_EQ(sqrmat(2, src), 1);
  // Two entries for a single "r": the first matrix was opened before any key was read.
  EXPECT_EQ(opened.screens, (std::vector<std::string>{"t matrix", "t matrix"}));
  EXPECT_NE(console->shots.back().row(2).find("Square t-test Matrix"), std::string::npos);
  msdBrowser() = keep;
}

TEST_F(Driver, NoValidCaseAndZeroVarianceShowOneMessageAndNoPanel) {
  RecordingSink sink;
  // Each case lacks one of the two variables, so casewise deletion leaves no valid case and
  // message 31 follows.
  MemorySource none(8, {{kMissing, 1}, {2, kMissing}});
  e.opt = {false, false, false, false};
  EXPECT_EQ(sqrmat(1, none), 1);
  // The second variable is 5 in all three cases, so its variance is zero and message 32 follows.
  MemorySource constant(8, {{1, 5}, {2, 5}, {3, 5}});
  e.opt = {true, true, false, false};
  // The return value is 1 here as after a normal run, so the recorded message is what tells the
  // two apart.
  EXPECT_EQ(sqrmat(1, constant), 1);
  EXPECT_EQ(sink.messages, (std::vector<int>{31, 32}));
  EXPECT_TRUE(console->shots.empty());
  EXPECT_TRUE(opened.screens.empty());
}

}  // namespace
}  // namespace zor::basic
