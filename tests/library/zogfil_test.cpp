// Graph-data files: written and read back, the kinds that cannot be imported, damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "library/zogfil.h"

using namespace zor;

namespace {

// Builds two series of two points each. The count in record byte 28 has to agree with the points
// vector, where four floats make two points.
zogfil::Graph twoSeries() {
  zogfil::Graph g;
  g.seriesWord[0] = 2;
  for (int k = 0; k < 2; ++k) {
    zogfil::Series s;
    s.points = {1.0f, 2.0f + static_cast<float>(k), 3.0f, 4.5f};
    s.record[28] = 2;
    s.record[27] = 0;
    g.series.push_back(s);
  }
  // Only the second series gets them, so one file covers both forms.
  g.series[1].record[60] = 1;  // a series with its extra bytes
  g.series[1].record[61] = 3;
  const char title[] = "RESULTS";
  // The size of the array includes the closing zero, so the text is copied with its end mark.
  std::memcpy(g.text[0].data() + 9, title, sizeof title);
  return g;
}

TEST(GraphDataFile, WrittenAndReadBack) {
  const zogfil::Graph g = twoSeries();
  const auto bytes = zogfil::write(g);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5),
            (std::vector<std::uint8_t>{0x05, 0x04, 0x03, 0x06, 'G'}));
  EXPECT_EQ(bytes.back(), '0');
  zogfil::Graph back;
  ASSERT_EQ(zogfil::read(bytes, back), 0);
  ASSERT_EQ(back.series.size(), 2u);
  EXPECT_EQ(back.series[0].points, g.series[0].points);
  EXPECT_EQ(back.series[1].points, g.series[1].points);
  EXPECT_EQ(back.text, g.text);
  EXPECT_EQ(back.axis, g.axis);
}

TEST(GraphDataFile, OnlyTwoDimensionalGraphsAndWholeFilesAreRead) {
  auto bytes = zogfil::write(twoSeries());
  zogfil::Graph g;
  const std::pair<std::uint8_t, int> kinds[] = {{'T', 96}, {'M', 97}, {'I', 97}, {'Q', 78}};
  for (const auto& [kind, fault] : kinds) {
    auto other = bytes;
    other[4] = kind;
    EXPECT_EQ(zogfil::read(other, g), fault) << kind;
  }
  // Tries each length short of the whole file, from empty to one byte missing; each must give
  // fault 78.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(zogfil::read(cut, g), 78) << n;
  }
  auto huge = bytes;
  // The sum adds up the blocks before the first series, 2691 bytes in all. The point count lies 28
  // bytes into the series record, low byte first, and becomes 65535.
  const std::size_t firstSeries = 5 + 26 + 11 * 90 + 18 + 4 + 1 + 4 + 3 + 2 + 234 + 3 * 468;
  huge[firstSeries + 28] = 0xFF;  // a point count past the end of the file
  huge[firstSeries + 29] = 0xFF;
  EXPECT_EQ(zogfil::read(huge, g), 78);
  auto many = bytes;
  // The number of series stands at 5 + 26 + 990 + 18 = 1039.
  many[5 + 26 + 11 * 90 + 18] = 200;  // more series than a graph holds
  EXPECT_EQ(zogfil::read(many, g), 78);
}

}  // namespace
