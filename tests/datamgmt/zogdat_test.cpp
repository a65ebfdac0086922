// Graph-data files in the data manager: the Import and Export dialogs' ZOG items, a graph's
// points as "  PLOT X" and "  PLOT Y", data exported as series of points, refused graphs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "datamgmt/impexp.h"
#include "datamgmt/zogdat.h"
#include "library/filmem.h"
#include "library/zogfil.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B;

std::vector<std::uint8_t> bytesOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

zogfil::Graph graphOf(std::vector<std::vector<float>> series) {
  zogfil::Graph g;
  g.seriesWord[0] = static_cast<std::uint8_t>(series.size());
  for (auto& points : series) {
    zogfil::Series s;
    s.record[28] = static_cast<std::uint8_t>(points.size() / 2);
    s.points = std::move(points);
    g.series.push_back(std::move(s));
  }
  return g;
}

class ZogData : public DataManagerTest {
 protected:
  static int open(const std::string& name) {
    const int h = YOPEN(name.c_str());
    FERROR() = 0;
    return h;
  }
};

TEST_F(ZogData, ImportedGraphGivesItsPointsAsPlotXAndPlotY) {
  writeBytes("plot.zog", zogfil::write(graphOf({{1, 2.5f, 2, 4}, {3, -1}})));
  // " Import from: " c (no options window), the name, the save box's offer.
  keys({'c'});
  type("plot.zog");
  keys({kEnter, kEnter});
  ASSERT_EQ(ImportFile(), 0);
  const auto& f = DM().file;
  ASSERT_EQ(f.variables.size(), 2u);
  EXPECT_EQ(f.variables[0].name, "  PLOT X");
  EXPECT_EQ(f.variables[1].name, "  PLOT Y");
  ASSERT_EQ(f.cases, 3);
  const float expected[3][2] = {{1, 2.5f}, {2, 4}, {3, -1}};
  for (int c = 1; c <= 3; ++c)
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(f.value(c, j).toDouble(), expected[c - 1][j - 1]) << c << j;
  EXPECT_TRUE(std::filesystem::exists("plot.ZOR"));
}

TEST_F(ZogData, UsersFileUnderAScratchNameIsKept) {
  TempDir::write("~ZOR.L", "my notes");  // the import's result slot
  writeBytes("plot.zog", zogfil::write(graphOf({{1, 2}})));
  keys({'c'});
  type("plot.zog");
  keys({kEnter, kEnter});
  ASSERT_EQ(ImportFile(), 0);
  EXPECT_EQ(DM().file.cases, 1);
  EXPECT_EQ(TempDir::read("~ZOR1.L"), "my notes");  // moved aside whole, never deleted
}

TEST_F(ZogData, OtherGraphsAreRefusedAndNothingIsLoaded) {
  auto bytes = zogfil::write(graphOf({{1, 2}}));
  const std::pair<std::uint8_t, const char*> cases[] = {
      {'T', " This is a 3D graph."}, {'M', " This is Matrix/Icon graph."}, {'x', " File not recognizable"}};
  for (const auto& [kind, message] : cases) {
    bytes[4] = kind;
    writeBytes("other.zog", bytes);
    const int hold = open("other.zog");
    keys({kEsc});
    EXPECT_EQ(ImportZog(hold, "result.zor"), 1);
    EXPECT_TRUE(shown(message)) << message;
    EXPECT_FALSE(std::filesystem::exists("result.zor"));
    FCLOSE(hold);
  }
}

TEST_F(ZogData, ExportedDataIsASeriesPerVariableAfterTheFirst) {
  ZorFixture f;
  f.vars = {{.name = "       X"}, {.name = "       Y"}, {.name = "       Z"}};
  f.cases = {{"", {1.0, 10.0, 5.0}}, {"", {2.0, -9999.0, 6.0}}, {"", {3.0, 30.0, 7.0}}};
  TempDir::write("data.zor", f.build());
  ASSERT_TRUE(load("data.zor"));
  keys({'c', kEnter});  // " Export to: " c, the save box's offer
  ASSERT_EQ(ExportFile(), 0);
  zogfil::Graph g;
  ASSERT_EQ(zogfil::read(bytesOf("data.ZOG"), g), 0);
  ASSERT_EQ(g.series.size(), 2u);
  EXPECT_EQ(g.series[0].points, (std::vector<float>{1, 10, 3, 30}));  // the missing Y left out
  EXPECT_EQ(g.series[1].points, (std::vector<float>{1, 5, 2, 6, 3, 7}));
  // And back: the first series' points as a data file.
  const int hold = open("data.ZOG");
  ASSERT_EQ(ImportZog(hold, "back.zor"), 0);
  FCLOSE(hold);
  zorfil::DataFile back;
  ASSERT_FALSE(zorfil::readFile("back.zor", back));
  EXPECT_EQ(back.cases, 5);
  EXPECT_EQ(back.value(2, 2).toDouble(), 30.0);
}

}  // namespace
}  // namespace zor::testing
