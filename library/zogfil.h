// Graph-data files (".ZOG"), the layout the graphing programs read: a signature, the graph
// block's head, its text, option and axis records, and every series with its points. The
// statistics module writes one for the viewer ("LASTPLOT.ZOG"); the data manager imports a
// two-dimensional graph's points and exports data as a graph. Byte by byte, little-endian.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zor::zogfil {

inline constexpr int kTextRecords = 11, kTextBytes = 90, kOptionBytes = 18, kAxisBytes = 234,
                     kAxisGroupBytes = 468, kSeriesBytes = 118, kMaxSeries = 10, kOptionalBytes = 620;

// The block kinds: a two-dimensional graph, a three-dimensional one, matrix and icon graphs.
inline constexpr std::uint8_t kGraph2D = 'G', kGraph3D = 'T', kGraphMatrix = 'M', kGraphIcon = 'I';

struct Series {
  std::array<std::uint8_t, kSeriesBytes> record{};  // bytes 28-29 hold the point count
  std::vector<float> points;                        // pairs (x, y)
};

struct Graph {
  std::uint8_t kind = kGraph2D;
  std::array<std::uint8_t, 26> head{};
  std::array<std::array<std::uint8_t, kTextBytes>, kTextRecords> text{};
  std::array<std::uint8_t, kOptionBytes> option{};
  std::array<std::uint8_t, 4> seriesWord{};  // block bytes 124-127: byte 124 the series count
  std::uint8_t byte129 = 4;
  std::array<std::uint8_t, 4> word130{};
  std::uint8_t byte134 = 10, byte135 = 0, byte156 = 0;
  std::vector<std::array<std::uint8_t, 20>> records20;
  std::array<std::uint8_t, kAxisBytes> axis{};
  std::array<std::array<std::uint8_t, kAxisGroupBytes>, 3> axisGroups{};
  std::vector<Series> series;
};

std::vector<std::uint8_t> write(const Graph& g);
// 0 read; 96 a three-dimensional graph, 97 a matrix or icon graph, 78 not a graph-data file.
int read(const std::vector<std::uint8_t>& bytes, Graph& g);

}  // namespace zor::zogfil
