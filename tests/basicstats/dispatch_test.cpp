// The module's dispatch of job codes, its graph title, the graph-output switch and defaults.
#include "basicstats/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "basicstats/jobpnl.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

namespace zor::basic {
namespace {

class Dispatch : public testing::ScriptedTest {};

TEST_F(Dispatch, JobsGoToTheirProceduresWithTheirTitles) {
  struct Case {
    std::int16_t job, kind, nvars;
    const char* title;
    int large;
    const char* said;
  };
  const Case cases[] = {
      {2, kTwoLists, 60, "SCATTERGRAM ", 0, " The two-list matrix is not built yet"},
      {2, kSinglePairs, 60, "SCATTERGRAM ", 0, " Single correlations is not built yet"},
      {3, kTwoLists, 4, "T-test PLOT ", 0, " The two-list t-test matrix is not built yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    auto& jo = jobOptions();
    jo = JobOptions{};
    jo.listKind = c.kind;
    jo.nvars = jo.listLength = c.nvars;
    testing::pushScript(screen, "x");
    EXPECT_EQ(dispatchJob(c.job), 1);
    EXPECT_EQ(std::string(GTITLE(), 12), c.title);
    EXPECT_EQ(jo.large, c.large);
    EXPECT_EQ(console->shots.back().row(25).rfind(c.said, 0), 0u) << console->shots.back().row(25);
  }
}

TEST_F(Dispatch, GraphHookLeavesTheScreenAsItWasWithoutAViewer) {
  testing::TempDir dir;
  testing::ScopedEnv path("PATH", dir.path());
  testing::ScopedEnv zor("ZOR", dir.path());
  CUPST(16, 25, 12, "under it all");
  std::string before = fullScreen();
  testing::pushScript(screen, "x");
  CALGRA(0);
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  bool boxShown = false, notFound = false;
  for (const auto& shot : console->shots) {
    boxShown |= shot.text.find(" Loading Plotweaver ") != std::string::npos;
    notFound |= shot.text.find("view.exe not found") != std::string::npos;
  }
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(notFound);
}

TEST(GraphOutput, FollowsTheStreamAndTheDestination) {
  struct Case {
    std::uint8_t playing;
    std::int16_t dest, out;
  };
  const Case cases[] = {{0, 3, 1}, {1, 1, 1}, {1, 2, 3}, {1, 3, 2}};
  for (const auto& c : cases) {
    NOECHC().playing = c.playing;
    ZOR().outputDest = c.dest;
    EXPECT_EQ(GRFOUT(), c.out) << int(c.playing) << " " << c.dest;
  }
  NOECHC().playing = 0;
  ZOR().outputDest = 1;
  graphDefaults().value[0] = 7;
  GRFDEF();
  EXPECT_EQ(graphDefaults().value[0], 1);
  EXPECT_EQ(graphDefaults().value[1], 10);
  EXPECT_EQ(graphDefaults().value[2], 3);
}

}  // namespace
}  // namespace zor::basic
