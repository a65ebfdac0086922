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

// The graph hand-off must put back what it covered even when it fails. PATH and ZOR both name a
// fresh directory with no viewer in it, and text is written first so that a box left behind would
// differ from the saved screen.
TEST_F(Dispatch, GraphHookLeavesTheScreenAsItWasWithoutAViewer) {
  testing::TempDir dir;
  testing::ScopedEnv path("PATH", dir.path());
  testing::ScopedEnv zor("ZOR", dir.path());
  CUPST(16, 25, 12, "under it all");
  std::string before = fullScreen();
  // The queued key answers the wait on the error line; without it CALGRA would have no key to
  // return on.
  testing::pushScript(screen, "x");
  CALGRA(0);
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  bool boxShown = false, notFound = false;
  for (const auto& shot : console->shots) {
    boxShown |= shot.text.find(" Loading Plotweaver ") != std::string::npos;
    // On the graph hand-off's error line, not in a box.
    notFound |= shot.row(25).find(" ZOR:PLOTWEAVER ERROR: view.exe not found") != std::string::npos;
  }
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(notFound);
}

TEST(GraphOutput, FollowsTheStreamAndTheDestination) {
  struct Case {
    std::uint8_t playing;
    std::int16_t dest, out;
  };
  // With no stream playing, destination 3 still gives 1. While one plays, destinations 1, 2 and 3
  // give 1, 3 and 2, so the last two are swapped.
  const Case cases[] = {{0, 3, 1}, {1, 1, 1}, {1, 2, 3}, {1, 3, 2}};
  for (const auto& c : cases) {
    NOECHC().playing = c.playing;
    ZOR().outputDest = c.dest;
    EXPECT_EQ(GRFOUT(), c.out) << int(c.playing) << " " << c.dest;
  }
  NOECHC().playing = 0;
  ZOR().outputDest = 1;
  // A value other than the default goes in first, so the 1 below proves that GRFDEF writes.
  graphDefaults().value[0] = 7;
  GRFDEF();
  EXPECT_EQ(graphDefaults().value[0], 1);
  EXPECT_EQ(graphDefaults().value[1], 10);
  EXPECT_EQ(graphDefaults().value[2], 3);
}

}  // namespace
}  // namespace zor::basic
