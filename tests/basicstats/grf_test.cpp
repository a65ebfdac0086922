// Result graphs: axis scaling, the GRAPH screen, category labels, the graph block, and the
// hand-off to stand-in graphing programs (the stub records what it got from the shared arena).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <cmath>
#include <cstring>

#include "basicstats/grfaxs.h"
#include "basicstats/grfblk.h"
#include "basicstats/grfoff.h"
#include "basicstats/grfplt.h"
#include "basicstats/grfscr.h"
#include "basicstats/core/marker.h"
#include "basicstats/matscr.h"
#include "datamgmt/zogdat.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/zorfil.h"
#include "library/noecho.h"
#include "library/zorblk.h"
#include "tests/basicstats/memory_source.h"
#include "tests/library/screen_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

using namespace zor;
using namespace zor::basic;
namespace zt = zor::testing;

namespace {

// The special keys carry a scan code in the high byte and the character in the low one. The
// letters below are sent with a scan code of 0; the cast through unsigned char stops a negative
// char from filling the high byte.
constexpr std::uint16_t kEsc = 0x011B, kEnter = 0x1C0D;
std::uint16_t letter(char c) { return static_cast<std::uint16_t>(static_cast<unsigned char>(c)); }

// The last two fields are what the caller's own minimum and maximum must hold after the call,
// since AXSCAL may change them.
struct AxisCase {
  float min, max;
  float lower, upper, step;
  float widenedMin, widenedMax;
};

TEST(Axes, RoundLimitsAndStep) {
  const AxisCase cases[] = {
      {3.2f, 47.9f, 0.0f, 50.0f, 10.0f, 3.2f, 47.9f},
      {0.013f, 0.078f, 0.01f, 0.08f, 0.01f, 0.013f, 0.078f},
      {5.0f, 5.0f, 4.98f, 5.01f, 0.01f, 4.99f, 5.01f},  // grid points in 4 bytes
      {1990001.0f, 1990020.0f, 1990000.0f, 1990020.0f, 1.0f, 1990001.0f, 1990020.0f},
  };
  for (const AxisCase& c : cases) {
    // Copies are passed because AXSCAL writes to both ends of the range; the table entry stays
    // intact for the comparisons.
    float min = c.min, max = c.max, lower = 0, upper = 0, step = 0;
    AXSCAL(min, max, lower, upper, step);
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    // The allowance grows with the limit, so it suits a limit near 1990000, but never falls below
    // 1e-6, so a limit of 0 can still be compared.
    EXPECT_NEAR(lower, c.lower, 1e-6f * std::max(1.0f, std::fabs(c.lower)));
    EXPECT_NEAR(upper, c.upper, 1e-6f * std::max(1.0f, std::fabs(c.upper)));
    EXPECT_NEAR(step, c.step, 1e-6f * c.step);
    EXPECT_FLOAT_EQ(min, c.widenedMin);  // an empty range is widened in place first
    EXPECT_FLOAT_EQ(max, c.widenedMax);
  }
}

TEST(Axes, EmptyRangeWidensUntilItShows) {
  float lower = 0, upper = 0;
  AXWIDN(5.0f, 5.0f, lower, upper, 0.01f);
  EXPECT_FLOAT_EQ(lower, 4.99f);
  EXPECT_FLOAT_EQ(upper, 5.01f);
  // Neighbouring 4-byte reals near 1e9 lie 64 apart, so adding 1e-12 changes nothing. A widening
  // done just once would leave the range empty.
  AXWIDN(1.0e9f, 1.0e9f, lower, upper, 1e-12f);  // too small for 4 bytes: doubled until it shows
  EXPECT_LT(lower, 1.0e9f);
  EXPECT_GT(upper, 1.0e9f);
}

// The last argument is a power of ten, so 2 cuts to hundreds. The negative value matters: -3.2 has
// to go down to -100, where plain truncation would give 0 and leave the value below the axis.
TEST(Axes, FloorCutsDownTowardsMinusInfinity) {
  float r = 0;
  AXFLOR(r, 3.2f, 2);
  EXPECT_EQ(r, 0.0f);
  AXFLOR(r, -3.2f, 2);
  EXPECT_EQ(r, -100.0f);
  AXFLOR(r, 347.0f, 2);
  EXPECT_EQ(r, 300.0f);
}

// Positions alternate between the two ends: 1, 20, 2 and so on. When there are more categories
// than the 36 label places, the first and the last are thus kept and the gap falls in the middle.
TEST(Graph, CategoryLabelsFromBothEndsInward) {
  EXPECT_EQ(categoryPositions(50).size(), 36u);
  const std::vector<int> twenty = categoryPositions(20);
  EXPECT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty[0], 1);
  EXPECT_EQ(twenty[1], 20);
  EXPECT_EQ(twenty[2], 2);
  const std::vector<int> fifty = categoryPositions(50);
  EXPECT_EQ(fifty[0], 1);
  EXPECT_EQ(fifty[1], 50);
  EXPECT_TRUE(categoryPositions(0).empty());
}

class GraphScreenTest : public zt::ScriptedTest {
 protected:
  // Runs the screen at row 10, column 20 with the keys; the rows 10..14 at each key wait.
  int run(int& selector, int& kind, std::initializer_list<std::uint16_t> keys) {
    // Clearing the old shots makes shot 0 the screen at the first key wait of this run. The keys
    // are queued beforehand because GRFSCR does not return until it has read its closing key.
    console->shots.clear();
    screen->pushKeys(keys);
    return GRFSCR(selector, kind, 10, 20);
  }
  std::string window(std::size_t shot, int r) const { return zt::cells(console->shots[shot].row(r), 20, 28); }
};

TEST_F(GraphScreenTest, CallersRowGraphOffersTheTypeOnlyForAColumn) {
  // The descriptive-statistics table draws its rows itself (the histogram).
  int selector = -1, kind = -5;
  // The incoming -1 says that the caller draws rows, so the type is fixed until d switches to
  // columns. Each t then steps from line to points, step, bar and back to line. Five letters and
  // Enter make the six waits counted below.
  ASSERT_EQ(run(selector, kind, {letter('d'), letter('t'), letter('t'), letter('t'), letter('t'), kEnter}), 0);
  EXPECT_EQ(selector, 1);
  EXPECT_EQ(kind, kKindLine);
  const auto& shots = console->shots;
  ASSERT_EQ(shots.size(), 6u);
  EXPECT_EQ(window(0, 10), "╔════ ZOR:  G R A P H ═════╗");
  EXPECT_EQ(window(0, 12), "║  d - Data:  ROW          ║");
  EXPECT_EQ(window(0, 13), "║      Type:  HISTOGRAM    ║");
  EXPECT_EQ(window(1, 12), "║  d - Data:  COLUMN       ║");
  EXPECT_EQ(window(1, 13), "║  t - Type:    LINE GRAPH ║");
  const char* types[] = {"POINTS", "  STEP", "   BAR", "  LINE"};
  // Shot 0 is taken before any key and shot 1 after d, so the effect of the first t is seen in
  // shot 2.
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(zt::cells(shots[i + 2].row(13), 34, 6), types[i]) << i;
  // The screen under the window is back.
  EXPECT_EQ(zt::rowText(screen, 12), "");
}

// Return value 1 means cancelled, yet selector and kind have been overwritten by then. A caller
// has to go by the return value and cannot rely on finding its old arguments.
TEST_F(GraphScreenTest, EscCancelsButSetsTheChoice) {
  int selector = -1, kind = 0;
  ASSERT_EQ(run(selector, kind, {letter('D'), kEsc}), 1);
  EXPECT_EQ(selector, 1);
  EXPECT_EQ(kind, kKindLine);
  selector = 1;  // the caller draws columns: a row graph offers the type, bars first
  ASSERT_EQ(run(selector, kind, {letter('d'), kEsc}), 1);
  EXPECT_EQ(selector, -1);
  EXPECT_EQ(kind, kKindBar);
  // Starting from 0, the screen opens on a column line graph: a single t is enough to reach
  // points, and the selector comes back as 1.
  selector = 0;  // every graph generic: the type is always offered
  ASSERT_EQ(run(selector, kind, {letter('t'), kEnter}), 0);
  EXPECT_EQ(selector, 1);
  EXPECT_EQ(kind, kKindPoints);
}

// The text of the graph block's text record r (1-based), up to its NUL.
std::string textRecord(int r) {
  // The text starts at byte 9 of its record and is read up to a NUL, so the record must be
  // terminated.
  const auto* t = GRFAREA().text[r - 1];
  return std::string(reinterpret_cast<const char*>(t + 9));
}
// The number of points is a 16-bit value at byte 28 of the series record.
int seriesPoints(int k) { return get16(GRFAREA().series[k - 1] + 28); }
// Point i (from 1) of series k: from its point list or its chunk.
std::pair<float, float> seriesPoint(int k, int i) {
  const std::uint8_t* s = GRFAREA().series[k - 1];
  // Byte 34 of the series record holds a far pointer into the shared arena. The list there has an
  // 8-byte header and then x and y as 4-byte reals, so point 3 begins at 8 + 8 x 2 = 24.
  const platform::Linear list = getFar(s + 34);
  const auto* p = platform::arena().at(list + 8 + static_cast<platform::Linear>(8 * (i - 1)), 8);
  return {getF4(p), getF4(p + 4)};
}

// A directory of stand-in graphing programs, the device's cgi.cfg, and the stub's log.
class GraphRoad : public zt::ScriptedTest {
 protected:
  // Gives each test its own directory and resets the globals that steer the hand-off. The
  // directory has to come first, as the relative names below are created in it and the environment
  // variables carry its path.
  void SetUp() override {
    ScriptedTest::SetUp();
    dir_ = std::make_unique<zt::TempDir>();
    std::filesystem::create_directory("bin");
    // All the program names link to one stub, which logs the name it was started under. A test can
    // therefore tell from the log which programs ran, and can take one away by removing its link.
    for (const char* name : {"zog_see", "zog_lay", "zog_grhe", "zog_util", "zog_err1", "view_n"})
      std::filesystem::create_symlink(ZOR_BIN_DIR "/zog_stub", std::string("bin/") + name);
    zt::TempDir::write("cgi.cfg", "DEVICE=TERMINAL\r\n");
    zorEnv_ = std::make_unique<zt::ScopedEnv>("ZOR", dir_->path() + "/bin");
    cgiEnv_ = std::make_unique<zt::ScopedEnv>("CGIPATH", dir_->path());
    logEnv_ = std::make_unique<zt::ScopedEnv>("ZOG_STUB_LOG", dir_->path() + "/log");
    // Mode 2 fixes the road that chains the zog programs, whatever memory is free. Tests of the
    // file road set 1, and 0 leaves the choice to the free memory.
    JULPRN().spawnMode = 2;
    ZOR().outputDest = 1;
    NOECHC().playing = 0;
    // The counter outlives a single test, so it is set back for the name tests to start from
    // meta0000.
    resetMetafileCounter();
  }
  // Undoes the set-up in reverse: the environment variables are put back before the directory they
  // point to is removed.
  void TearDown() override {
    JULPRN() = JulprnBlock{};
    logEnv_.reset();
    cgiEnv_.reset();
    zorEnv_.reset();
    dir_.reset();
    ScriptedTest::TearDown();
  }
  std::string log() const { return zt::TempDir::read(dir_->path() + "/log"); }

  // A column graph of three values through the common builder.
  int drawThreePoints(std::int16_t kind = kKindBar) {
    // GRFBLD builds the graph block and also runs the programs. It returns 0 even when a program
    // is missing or fails, so the tests judge the outcome by the log and the screen.
    GraphContent g;
    g.kind = kind;
    // The list is flat, x then y for each point: (1, 2.5), (2, 4) and (3, 1.5).
    g.points = {1, 2.5f, 2, 4.0f, 3, 1.5f};
    g.titles = std::string(186, ' ');
    g.xLower = 0;
    g.xUpper = 4;
    g.yMin = 0;
    g.yMax = 4;
    g.categories = {{1.0f, "ONE"}, {2.0f, "TWO"}, {3.0f, "THREE"}};
    return GRFBLD(g);
  }

  std::unique_ptr<zt::TempDir> dir_;
  std::unique_ptr<zt::ScopedEnv> zorEnv_, cgiEnv_, logEnv_;
};

TEST_F(GraphRoad, ChildrenFollowTheStateTheyLeave) {
  // These variables set the state that the named stub leaves on exit. The next program is chosen
  // from that state, so a test can steer the chain without a real graphing program.
  zt::ScopedEnv next("ZOG_STUB_NEXT_zog_util", "28");
  zt::ScopedEnv grhe("ZOG_STUB_NEXT_zog_see", "13");
  ASSERT_EQ(drawThreePoints(), 0);
  const std::string got = log();
  // State 3 runs zog_util, which leaves 28 (draw), zog_see leaves 13, zog_grhe the end (4).
  EXPECT_NE(got.find("zog_util"), std::string::npos) << got;
  // The log is in the order of the runs, so comparing where the names are found proves the
  // sequence as well as the presence.
  const auto util = got.find("zog_util"), see = got.find("zog_see"), grhe2 = got.find("zog_grhe");
  ASSERT_NE(see, std::string::npos) << got;
  ASSERT_NE(grhe2, std::string::npos) << got;
  EXPECT_LT(util, see);
  EXPECT_LT(see, grhe2);
  EXPECT_NE(got.find("state=3 kind=G series=10 mode=0 s1kind=9 s1points=3"), std::string::npos) << got;
  EXPECT_NE(got.find("zog_see "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("bin/zog_see"));
}

TEST_F(GraphRoad, MissingProgramIsNamedOnTheLastLine) {
  std::filesystem::remove("bin/zog_util");
  console->shots.clear();
  screen->pushKeys({kEsc});  // the message waits for a key
  ASSERT_EQ(drawThreePoints(), 0);
  // One shot means one wait for a key: the failure is reported once and the chain does not go on
  // to another program.
  ASSERT_EQ(console->shots.size(), 1u);
  EXPECT_EQ(console->shots[0].row(25), " ZOR:PLOTWEAVER ERROR: File not found                           Press any key...");
  EXPECT_GE(screen->bells, 1);
}

TEST_F(GraphRoad, ErrorOfAGraphingProgramRunsItsErrorProgram) {
  // The stub is told to end with exit code 1, which must lead to the error program and not to the
  // next drawing step.
  zt::ScopedEnv exit("ZOG_STUB_EXIT_zog_util", "1");
  ASSERT_EQ(drawThreePoints(), 0);
  const std::string got = log();
  EXPECT_NE(got.find("zog_err1"), std::string::npos) << got;
}

// With a command stream playing and output to disk, the first program starts in state 25 with mode
// 3. The interactive graphs above start in state 3 with mode 0.
TEST_F(GraphRoad, CommandStreamWithDiskOutputDrawsStraightToTheReport) {
  ZOR().outputDest = 2;
  NOECHC().playing = 1;
  ASSERT_EQ(drawThreePoints(), 0);
  NOECHC().playing = 0;
  EXPECT_NE(log().find("state=25 kind=G series=10 mode=3"), std::string::npos) << log();
}

TEST_F(GraphRoad, MetafileNamesSkipTheOnesThatExist) {
  zt::TempDir::write("meta0000.cgm", "x");
  zt::TempDir::write("meta0001.cgm", "x");
  EXPECT_EQ(nextMetafileName(), "meta0002.cgm");
  // The second call moves on to the next number, so the counter advances with each name it gives
  // out.
  EXPECT_EQ(nextMetafileName(), "meta0003.cgm");
}

TEST_F(GraphRoad, LowMemoryRoadWritesTheProfileAndTheGraphFile) {
  JULPRN().spawnMode = 1;
  // The stub saves a copy while it runs, because LASTPLOT.ZOG is gone by the time GRFBLD returns
  // and could not be read here.
  zt::ScopedEnv copy("ZOG_STUB_COPY", dir_->path() + "/copy.zog");
  ASSERT_EQ(drawThreePoints(), 0);
  EXPECT_NE(log().find("view_n LASTPLOT.ZOG /7"), std::string::npos) << log();
  EXPECT_FALSE(std::filesystem::exists("LASTPLOT.ZOG"));  // deleted after the viewer
  const std::string profile = zt::TempDir::read("config.gra");
  ASSERT_EQ(profile.size(), 440u);
  // The signatures are built with an explicit length and hold raw bytes. The profile and the graph
  // file have different ones, so neither can be taken for the other.
  EXPECT_EQ(profile.substr(0, 5), std::string("\x05\x05\x03\x03G", 5));
  EXPECT_EQ(profile.back(), '0');
  const std::string file = zt::TempDir::read("copy.zog");
  ASSERT_GT(file.size(), 5u);
  EXPECT_EQ(file.substr(0, 5), std::string("\x05\x04\x03\x06G", 5));
  EXPECT_EQ(file.back(), '0');
  // Signature, the block's first 26 bytes, 11 text records, the option record, the counts.
  const std::size_t counts = 5 + 26 + 11 * 90 + 18;
  EXPECT_EQ(static_cast<unsigned char>(file[counts]), 10u);  // series count
  // Text record 1 (the first title) is empty, record 6 the axis label: none here.
  const std::size_t firstSeries = counts + 4 + 1 + 4 + 3 + 2 + 234 + 3 * 468;
  EXPECT_EQ(static_cast<unsigned char>(file[firstSeries + 27]), kKindBar);
  EXPECT_EQ(static_cast<unsigned char>(file[firstSeries + 28]), 3u);  // three points
  // The points follow the series record as pairs of 4-byte reals.
  float x = 0, y = 0;
  // The offsets in the file need not suit a float's alignment, so the bytes are copied out and not
  // read through a cast pointer.
  std::memcpy(&x, file.data() + firstSeries + 118, 4);
  std::memcpy(&y, file.data() + firstSeries + 122, 4);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 2.5f);
  // The whole file in the graph file's order, from the records as the builder left them.
  const auto& g = GRFAREA();
  std::string want("\x05\x04\x03\x06G", 5);
  auto add = [&](const std::uint8_t* p, std::size_t n) { want.append(reinterpret_cast<const char*>(p), n); };
  add(g.block, 26);
  for (const auto& t : g.text) add(t, sizeof t);
  add(g.option, sizeof g.option);
  add(g.block + 124, 4);
  add(g.block + 129, 1);
  add(g.block + 130, 4);
  for (int i : {134, 135, 156}) add(g.block + i, 1);
  want.append(2, '\0');  // no 20-byte records
  add(g.axis, sizeof g.axis);
  for (const auto& group : g.axisGroups) add(group, sizeof group);
  // Every series record is written, even one without points, and is followed by its own points and
  // a five-byte tail. Reading the points through the arena ties the file to the same lists that
  // the other road hands over.
  for (int k = 1; k <= kSeriesCount; ++k) {
    add(g.series[k - 1], kSeriesBytes);
    for (int i = 1; i <= seriesPoints(k); ++i) {
      const auto [px, py] = seriesPoint(k, i);
      add(reinterpret_cast<const std::uint8_t*>(&px), 4);
      add(reinterpret_cast<const std::uint8_t*>(&py), 4);
    }
    want += "000";
    want.append(2, '\0');  // bytes 60 and 61 cleared
  }
  want += '0';
  // The sizes are compared first so that a missing or extra field shows as a number. The contents
  // are compared as a plain truth value, which keeps thousands of raw bytes out of the failure
  // message.
  EXPECT_EQ(file.size(), want.size());
  EXPECT_TRUE(file == want);
  // The data manager imports the module's graph back to its points.
  const int h = YOPEN("copy.zog");
  FERROR() = 0;
  ASSERT_EQ(datmgmt::ImportZog(h, "points.zor"), 0);
  FCLOSE(h);
  zorfil::DataFile points;
  ASSERT_FALSE(zorfil::readFile("points.zor", points));
  ASSERT_EQ(points.cases, 3);
  // Cases and variables count from 1 here. Variable 1 is x and variable 2 is y, so the third case
  // reads (3, 1.5).
  EXPECT_EQ(points.value(3, 1).toDouble(), 3.0);
  EXPECT_EQ(points.value(3, 2).toDouble(), 1.5);
}

TEST_F(GraphRoad, ProfileWithAnotherSignatureIsRefused) {
  JULPRN().spawnMode = 1;
  // The length is right and just the signature is wrong, which separates this refusal, 604, from
  // the one for a profile cut to 100 bytes, 603.
  std::string bad(440, '\0');
  bad[0] = 9;
  zt::TempDir::write("config.gra", bad);
  console->shots.clear();
  screen->pushKeys({kEsc});
  ASSERT_EQ(drawThreePoints(), 0);
  ASSERT_EQ(console->shots.size(), 1u);
  EXPECT_EQ(console->shots[0].row(25).substr(0, 38), " ZOR:PLOTWEAVER ERROR:  profiler load ");
  EXPECT_EQ(loadProfile(std::vector<std::uint8_t>(bad.begin(), bad.end()), GRFAREA().block), 604);
  EXPECT_EQ(loadProfile(std::vector<std::uint8_t>(defaultProfile().begin(), defaultProfile().begin() + 100),
                        GRFAREA().block),
            603);
}

TEST_F(GraphRoad, SpawnModeZeroChoosesTheRoadByFreeMemory) {
  JULPRN().spawnMode = 0;
  // The two limits lie on either side of the threshold: 150000 bytes free leads to the viewer with
  // its file, 160000 to the chained programs.
  platform::arena().limitFree(150000);
  drawThreePoints();
  EXPECT_NE(log().find("view_n"), std::string::npos) << log();
  // The first run's log is removed, or its view_n entry would still be found when the second run
  // is checked.
  std::filesystem::remove("log");
  platform::arena().limitFree(160000);
  drawThreePoints();
  EXPECT_EQ(log().find("view_n"), std::string::npos) << log();
  EXPECT_NE(log().find("zog_util"), std::string::npos) << log();
  // The arena is shared by the whole test process, so the limit is raised again to 655360 - 131072
  // = 524288 bytes for the tests that follow.
  platform::arena().limitFree(0xA0000 - 0x20000);
}

}  // namespace

namespace {

using zor::basic::test::MemorySource;

TEST_F(GraphRoad, HistogramBarsWithTheNormalCurve) {
  HistHandOff h;
  h.classes = 5;
  // Pairs of class midpoint and count. The counts 1, 2, 4, 2, 1 add up to the weight of 10, with
  // mean 3 and variance (4 + 2 + 0 + 2 + 4) / 10 = 1.2, so the fields below agree with the bars.
  h.series = {1, 1, 2, 2, 3, 4, 4, 2, 5, 1};
  h.lower = 0;
  h.upper = 6;
  h.width = 1;
  h.largest = 4;
  h.mean = 3;
  h.variance = 1.2f;
  h.weight = 10;
  h.titles = std::string("HISTOGRAM; var: AGE") + std::string(200, ' ');
  drawHistogram(h);
  EXPECT_EQ(GRFAREA().series[0][27], kKindHistogram);
  EXPECT_EQ(seriesPoints(1), 5);
  EXPECT_EQ(seriesPoint(1, 3), std::make_pair(3.0f, 4.0f));
  EXPECT_FLOAT_EQ(getF4(GRFAREA().series[0] + 94), 0.8f);  // bars 0.8 of the class distance
  EXPECT_EQ(GRFAREA().series[1][27], kKindLine);
  EXPECT_EQ(seriesPoints(2), 50);
  // The curve peaks at the mean with N x width / (s sqrt(2 pi)).
  const auto mid = seriesPoint(2, 25);
  EXPECT_NEAR(mid.first, 3.0f - 3.0f * std::sqrt(1.2f) / 50.0f, 1e-5f);
  EXPECT_NEAR(mid.second, 10.0f / (std::sqrt(1.2f) * std::sqrt(6.2831853f)), 0.01f);
  EXPECT_EQ(textRecord(1), "HISTOGRAM; var: AGE");
  EXPECT_EQ(textRecord(6), "N.obs.");
  EXPECT_NE(log().find("s1kind=5 s1points=5"), std::string::npos) << log();
}

TEST_F(GraphRoad, MeansPlotOfTwoGroups) {
  const float a[5] = {1, 2, 3, 4, 5}, b[5] = {2, 3, 4, 5, 6};
  ASSERT_EQ(TTPTXT(2.5f, 0.031f, 12, a, b, "ALPHA", "BETA", "T-test PLOT", 12), 0);
  auto& g = GRFAREA();
  // The five values of a group are spread over five point lists. In each, bytes 12 and 20 are the
  // y values of the first and second point, so every series joins one value of the first group to
  // its counterpart in the second.
  for (int k = 1; k <= 5; ++k) {
    const std::uint8_t* c = g.chunks[k - 1];
    EXPECT_EQ(getF4(c + 12), a[k - 1]) << k;
    EXPECT_EQ(getF4(c + 20), b[k - 1]) << k;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.series[0]), 9), "\xF1Std.Dev.");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.series[2]), 9), " Mean    ");
  EXPECT_EQ(g.series[2][27], kKindPoints);
  EXPECT_EQ(g.axis[75], 2);
  EXPECT_EQ(getF4(g.axis + 76), 0.5f);
  EXPECT_EQ(getF4(g.axis + 80), 2.5f);
  // The p value is printed without its leading zero, while t is padded to a fixed width. The group
  // names below sit in label fields of 9 bytes.
  EXPECT_EQ(textRecord(2), "T-test: t= 2.500; p= .031; n=12");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.axisGroups[0])), "ALPHA");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.axisGroups[0] + 9)), "BETA");
}

TEST_F(GraphRoad, TTestCellGraphs) {
  MatrixJob& m = MATJOB();
  m = MatrixJob{};
  m.rows = m.columns = 2;
  // The off-diagonal counts are 0, so cell (1,2) has coordinates and layer values but no cases
  // behind it. The markers must come from the count, as the layer values themselves are ordinary
  // numbers.
  std::int32_t counts[4] = {5, 0, 0, 5};
  float layerValues[4] = {0, 1, 1, 0};
  m.count = counts;
  m.coef = m.colMean = layerValues;
  m.ttMeanRow = m.ttMeanCol = m.ttSDRow = m.ttSDCol = layerValues;
  const int bells = screen->bells;
  TTPSQR(1, 1);  // the diagonal only rings
  EXPECT_EQ(screen->bells, bells + 1);
  EXPECT_TRUE(log().empty());
  TTPSQR(1, 2);  // no cases: ten missing markers
  for (int k = 1; k <= 5; ++k) {
    EXPECT_TRUE(isMark4(getF4(GRFAREA().chunks[k - 1] + 12))) << k;
    EXPECT_TRUE(isMark4(getF4(GRFAREA().chunks[k - 1] + 20))) << k;
  }
  // The job is global and points at arrays local to this test, so it is cleared before they go out
  // of scope.
  m = MatrixJob{};
}

TEST_F(GraphRoad, ScattergramTitleCountsTheValidPairs) {
  // 10 cases, 3 with both values.
  MemorySource src(4, {{1, 2}, {2, 3}, {3, 7}, {-99, 1}, {4, -99}, {-99, -99}, {-99, 5}, {6, -99}, {-99, 2}, {7, -99}});
  ScatterJob job;
  // Slots count from 0. The missing-data codes are stored as 4-byte values, the same width as the
  // source's data.
  job.slotX = 0;
  job.slotY = 1;
  zor::basic::test::putValue(job.mdX.data(), -99, 4);
  zor::basic::test::putValue(job.mdY.data(), -99, 4);
  job.nameX = "X";
  job.nameY = "Y";
  ASSERT_EQ(SCATTR(src, job), 0);
  EXPECT_EQ(textRecord(1), "SCATTERGRAM");
  // The count is left-aligned in eight characters. The text up to r= takes 39, and the p part is
  // found at 44, so the coefficient fills five.
  EXPECT_EQ(textRecord(2).substr(0, 39), "3       cases (MD pairwise deleted); r=");
  EXPECT_EQ(textRecord(2).find("; p="), 44u);
  job.crossProducts = true;
  ASSERT_EQ(SCATTR(src, job), 0);
  // In cross-products mode the title drops the p value and ends with a note of the mode; the
  // points and the line stay.
  const std::string cross = textRecord(2);
  EXPECT_EQ(cross.substr(cross.size() - 9), " (crsprd)");
  EXPECT_EQ(cross.find("; p="), std::string::npos);
  EXPECT_EQ(seriesPoints(1), 3);
  EXPECT_EQ(seriesPoints(2), 2);  // the regression line
}

// Two complete pairs are too few, while the three of the test above are enough. The return value
// is 1 and the bell rings once.
TEST_F(GraphRoad, ScattergramOfTooFewPairsOnlyRings) {
  MemorySource src(4, {{1, 2}, {2, 3}, {-99, 1}});
  ScatterJob job;
  job.slotY = 1;
  zor::basic::test::putValue(job.mdX.data(), -99, 4);
  zor::basic::test::putValue(job.mdY.data(), -99, 4);
  const int bells = screen->bells;
  EXPECT_EQ(SCATTR(src, job), 1);
  EXPECT_EQ(screen->bells, bells + 1);
}

TEST_F(GraphRoad, LargeScattergramThinsThroughTheGrid) {
  std::vector<std::vector<double>> rows;
  rows.reserve(1000000);
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  for (int i = 0; i < 1000000; ++i) {
    // y is x plus a spread of 0 to 20, so the points form a band and many of them share a grid
    // cell, which is what the thinning relies on.
    const double x = next() * 100.0;
    rows.push_back({x, x + next() * 20.0});
  }
  MemorySource src(4, rows);
  ScatterJob job;
  job.slotY = 1;
  zor::basic::test::putValue(job.mdX.data(), -99, 4);
  zor::basic::test::putValue(job.mdY.data(), -99, 4);
  ASSERT_EQ(SCATTR(src, job), 0);
  EXPECT_EQ(src.rewinds, 2);  // one pass, and the grid's pass
  EXPECT_GT(seriesPoints(1), 100);
  // The limit counts reals, not points: 5398 reals are at most 2699 points. The title must still
  // give the full million cases, not the number drawn.
  EXPECT_LE(2 * seriesPoints(1), 5400 - 2);
  EXPECT_EQ(textRecord(2).substr(0, 13), "1000000 cases");
}

TEST_F(GraphRoad, GridBlocksGrowUntilThePointsFit) {
  std::vector<std::uint8_t> grid(10000, 1);  // every cell occupied
  // The 100 x 100 cells would give 10000 points, one more than the 9999 allowed, so blocks of one
  // cell are refused. Blocks of 2 x 2 leave 2500 points, exactly the 5000 reals permitted. The
  // null pointer asks for the answer without the points.
  EXPECT_FALSE(SCTGRD(grid, 1, 1, 0, 1, 0, 1, 2 * 9999, nullptr));
  std::vector<float> points;
  EXPECT_TRUE(SCTGRD(grid, 2, 2, 0, 1, 0, 1, 2 * 2500, &points));
  EXPECT_EQ(points.size(), 5000u);
  EXPECT_EQ(points[0], 0.5f);  // the mean of the centres 0 and 1
}

class GenericGraph : public GraphRoad {};

TEST_F(GenericGraph, ColumnOfFiftyRowsGetsThirtySixLabels) {
  std::vector<float> values(50 * 2);
  // The values lie column by column, fifty to a column, and each column runs from 1 to 50.
  for (int i = 0; i < 100; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(i % 50 + 1);
  std::string rowHeads;
  // The row names form one string without separators, so each is padded or cut to exactly 8 cells
  // to keep the later ones in step.
  for (int i = 1; i <= 50; ++i) rowHeads += zt::cells("ROW" + std::to_string(i) + "        ", 1, 8);
  const std::string heads(16, ' ');
  const std::string titles(186, ' ');
  ResTable t;
  t.values = values.data();
  t.rowHeads = rowHeads.c_str();
  t.upperHeads = heads.c_str();
  t.lowerHeads = heads.c_str();
  t.titles = titles.c_str();
  t.ld = t.rows = 50;
  t.ld2 = t.columns = 2;
  ASSERT_EQ(GENGRF(1, kKindBar, t), 0);
  int labels = 0;
  // The group holds 36 names of 9 bytes and then a 4-byte position for each. A position with all
  // bits set marks an unused place, so counting the others gives the labels in use.
  for (int i = 0; i < kLabelCount; ++i)
    if (get32(GRFAREA().axisGroups[0] + 9 * kLabelCount + 4 * i) != 0xFFFFFFFFu) ++labels;
  EXPECT_EQ(labels, 36);
  // The second label is the last row, because the places are filled from both ends inward.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(GRFAREA().axisGroups[0] + 9)), "ROW50");
  EXPECT_EQ(seriesPoints(1), 50);
  EXPECT_EQ(getF4(GRFAREA().axis + 62), 0.0f);  // bars of values that are not negative start at 0
}

}  // namespace
