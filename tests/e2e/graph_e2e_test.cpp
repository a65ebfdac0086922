// Result graphs in a real terminal: the GRAPH screen from a result table and the hand-off to
// the graphing programs, played here by a stand-in that records what the block held.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/e2e/zorbas_steps.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

using zor::testing::TempDir;
using zor::testing::Tmux;
using zor::testing::chooseFile;
using zor::testing::squareJobOfAll;

namespace {

// A directory of stand-in graphing programs and the device's cgi.cfg beside the data.
std::string graphEnvironment(const std::string& dir) {
  std::filesystem::create_directory(dir + "/graph");
  // Every program name links to the same stub binary, so whichever one the suite starts, the
  // record lands in the one graph.log.
  for (const char* name : {"zog_see", "zog_lay", "zog_grhe", "zog_util", "zog_err1", "view_n"})
    std::filesystem::create_symlink(ZOR_BIN_DIR "/zog_stub", dir + "/graph/" + name);
  TempDir::write(dir + "/cgi.cfg", "DEVICE=TERMINAL\r\n");
  return "ZOR=" + dir + "/graph CGIPATH=" + dir + " ZOG_STUB_LOG=" + dir + "/graph.log";
}

// Three cases of group 1 with SCORE mean 11 and four of group 2 with mean 15.5. The point counts
// and the t value expected below follow from these numbers, so a change here must be carried into
// them.
void writeGroups(const std::string& dir) {
  zor::testing::ZorFixture f;
  f.vars = {{.name = "GROUP"}, {.name = "SCORE"}, {.name = "AGE"}};
  const double g[] = {1, 1, 1, 2, 2, 2, 2}, s[] = {10, 12, 11, 15, 14, 17, 16}, a[] = {30, 40, 35, 50, 45, 52, 48};
  for (int i = 0; i < 7; ++i) f.cases.push_back({"", {g[i], s[i], a[i]}});
  TempDir::write(dir + "/groups.zor", f.build());
}

// Polls until the screen no longer shows the text.
bool waitGone(const Tmux& tmux, const std::string& text) {
  // The steady clock keeps the eight-second limit right even if the system time is changed during
  // the run.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (std::chrono::steady_clock::now() < end) {
    if (tmux.screen().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

// Polls until the stand-in's log holds the text; the log as it stands then.
std::string waitLog(const std::string& dir, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  std::string log;
  while (std::chrono::steady_clock::now() < end) {
    log = TempDir::read(dir + "/graph.log");
    if (log.find(text) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // After a timeout this is the last log read, without the text; the caller's own check then fails
  // and prints it.
  return log;
}


}  // namespace

TEST(GraphsInTmux, HistogramOfADescriptiveRowAndAColumnGraph) {
  TempDir dir;
  writeGroups(dir.path());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path(), 80, 25, graphEnvironment(dir.path()));
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  chooseFile(tmux, "groups.zor", "7 cases");
  tmux.send("d");
  ASSERT_TRUE(tmux.waitFor("Enter variable list")) << tmux.screen();
  // The inner quotes are for the shell that runs tmux, which would otherwise expand the star to
  // the file names in its directory.
  tmux.send("'*'", true);
  tmux.send("Enter");
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("St. Dev.")) << tmux.screen();
  tmux.send("g");
  ASSERT_TRUE(tmux.waitFor("ZOR:  G R A P H")) << tmux.screen();
  EXPECT_TRUE(tmux.waitFor("d - Data:  ROW"));
  EXPECT_TRUE(tmux.waitFor("HISTOGRAM"));
  tmux.send("Enter");
  // The log comes first: straight after Enter, "Preparing GRAPH" may not be drawn yet, and a wait
  // for its absence would pass too early.
  std::string log = waitLog(dir.path(), "s1kind=5");
  ASSERT_TRUE(waitGone(tmux, "Preparing GRAPH")) << tmux.screen();
  // The histogram of GROUP: integer classes 1 and 2.
  EXPECT_NE(log.find("zog_util"), std::string::npos) << log;
  EXPECT_NE(log.find("s1kind=5 s1points=2"), std::string::npos) << log;
  // The GRAPH screen must be gone as well, since the next g is meant for the table.
  EXPECT_EQ(tmux.screen().find("G R A P H"), std::string::npos) << tmux.screen();
  // A column graph of the Mean column as a line.
  tmux.send("g");
  ASSERT_TRUE(tmux.waitFor("ZOR:  G R A P H"));
  // d turns the data from the row to the column. The Mean column has one value for each of the
  // three variables, hence three points.
  tmux.send("d");
  ASSERT_TRUE(tmux.waitFor("LINE GRAPH")) << tmux.screen();
  tmux.send("Enter");
  log = waitLog(dir.path(), "s1kind=1");
  ASSERT_TRUE(waitGone(tmux, "Preparing GRAPH")) << tmux.screen();
  EXPECT_NE(log.find("s1kind=1 s1points=3"), std::string::npos) << log;
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics")) << tmux.screen();
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
}

TEST(GraphsInTmux, ScattergramOfACorrelationCellAndTheMeansPlotOfATTest) {
  TempDir dir;
  writeGroups(dir.path());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path(), 80, 25, graphEnvironment(dir.path()));
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  chooseFile(tmux, "groups.zor", "7 cases");
  squareJobOfAll(tmux);
  ASSERT_TRUE(tmux.waitFor("Square Correlation Matrix"));
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("1.000000"));
  // The cursor starts on GROUP with itself; one step down is SCORE with GROUP.
  tmux.send("Down");
  tmux.send("g");  // the cell's scattergram: SCORE against GROUP, all 7 cases
  // Here g draws at once, with no GRAPH screen and no Enter in between.
  std::string log = waitLog(dir.path(), "s1kind=0");
  EXPECT_NE(log.find("s1kind=0 s1points=7"), std::string::npos) << log;
  ASSERT_TRUE(waitGone(tmux, "Preparing GRAPH")) << tmux.screen();
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("m - Mean and st.dev."));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("i");
  ASSERT_TRUE(tmux.waitFor("T-Test for independent samples"));
  // Each field is opened by its key, filled and closed with Enter: variable 1 (GROUP) splits the
  // cases, codes 1 and 2 are the two groups, and variables 2-3 (SCORE and AGE) are compared, which
  // the panel counts as 2.
  const std::pair<const char*, const char*> fields[] = {{"i", "1"}, {"a", "1"}, {"b", "2"}, {"q", "2-3"}};
  for (const auto& [key, value] : fields) {
    tmux.send(key);
    tmux.send(value, true);
    tmux.send("Enter");
  }
  ASSERT_TRUE(tmux.waitFor("q - dependent variables: 2"));
  tmux.send("Enter");
  // The t of SCORE: the squared deviations are 2 and 5, so the pooled variance is 7 / 5 = 1.4 and
  // the standard error sqrt(1.4 * (1/3 + 1/4)) = 0.9037; (11 - 15.5) / 0.9037 = -4.980.
  ASSERT_TRUE(tmux.waitFor("-4.980"));
  tmux.send("g");
  ASSERT_TRUE(tmux.waitFor("ZOR:  G R A P H"));
  EXPECT_TRUE(tmux.waitFor("T-test PLOT"));
  tmux.send("Enter");
  log = waitLog(dir.path(), "s1kind=3");
  // Two points, one for the mean of each group.
  EXPECT_NE(log.find("s1kind=3 s1points=2"), std::string::npos) << log;
  ASSERT_TRUE(waitGone(tmux, "Preparing GRAPH")) << tmux.screen();
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
}

TEST(GraphsInTmux, MissingGraphingProgramIsReportedAndTheTableGoesOn) {
  TempDir dir;
  writeGroups(dir.path());
  // Built ahead of the Tmux line, unlike in the other tests, because the call creates the links
  // and zog_util has to be removed between that and the program's start.
  const std::string env = graphEnvironment(dir.path());
  std::filesystem::remove(dir.path() + "/graph/zog_util");
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path(), 80, 25, env);
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  chooseFile(tmux, "groups.zor", "7 cases");
  tmux.send("d");
  ASSERT_TRUE(tmux.waitFor("Enter variable list"));
  tmux.send("'*'", true);
  tmux.send("Enter");
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("St. Dev."));
  tmux.send("g");
  ASSERT_TRUE(tmux.waitFor("ZOR:  G R A P H"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("ZOR:PLOTWEAVER ERROR: File not found")) << tmux.screen();
  tmux.send("Escape");  // the message's key
  ASSERT_TRUE(waitGone(tmux, "PLOTWEAVER"));
  // The notice must go too, or the failed hand-off would leave it standing over the table. The
  // Escape after it then leads from the table to the panel as usual.
  EXPECT_TRUE(waitGone(tmux, "Preparing GRAPH"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
}
