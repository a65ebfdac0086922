// The graph control block and its records, and the builders that fill them: every result
// graph of the module is laid out here (series of points, text records, axis record, category
// labels) and handed to the graphing programs by GRFSND. The records are byte images whose
// layout belongs to the graphing programs; they are written byte by byte, little-endian, far
// pointers as offset and segment words.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/arena.h"

namespace zor::basic {

inline constexpr int kGrfBlkBytes = 312;
inline constexpr int kTextRecords = 11, kTextBytes = 90;
inline constexpr int kAxisBytes = 234, kAxisGroupBytes = 468;
inline constexpr int kSeriesCount = 10, kSeriesBytes = 118;
inline constexpr int kChunkBytes = 88, kChunkPoints = 10;
inline constexpr int kLabelCount = 36;
inline constexpr int kLabelTableBytes = kLabelCount * 9 + kLabelCount * 4;
inline constexpr int kRec62Count = 12, kRec46Count = 12;
inline constexpr int kOptionBytes = 18;
inline constexpr std::int32_t kGraphWorkBytes = 29464;  // the module's work area saved around a graph
inline constexpr int kGraphWorkUnit = 4;

// Graph-kind codes of a series.
enum GraphKind : std::int16_t { kKindPoints = 0, kKindLine = 1, kKindStep = 2, kKindMeans = 3,
                                kKindHistogram = 5, kKindBar = 9 };
// States of the block.
enum GraphState : std::uint8_t { kStatePrepared = 3, kStateEnd = 4, kStateDirect = 25,
                                 kStateDraw = 28, kStateEmpty = 30 };

// Every record of a graph, in the arena so that a graphing program can reach them by address.
struct GraphArea {
  std::uint8_t block[kGrfBlkBytes];
  std::uint8_t text[kTextRecords][kTextBytes];
  std::uint8_t axis[kAxisBytes];
  std::uint8_t axisGroups[3][kAxisGroupBytes];
  std::uint8_t series[kSeriesCount][kSeriesBytes];
  std::uint8_t working[kSeriesBytes];
  std::uint8_t chunks[kSeriesCount][kChunkBytes];
  std::uint8_t labels[3][kLabelTableBytes];
  std::uint8_t rec62[kRec62Count][62];
  std::uint8_t rec46[kRec46Count][46];
  std::uint8_t option[kOptionBytes];
  std::uint8_t nameArea[80];
  std::uint8_t fileName[80];
  // Every byte starts unset (all bits one): the profile fills what no graph has set.
  GraphArea() { std::memset(static_cast<void*>(this), 0xFF, sizeof *this); }
};
GraphArea& GRFAREA();
// The graph work block (the first kGraphWorkBytes of it are saved around the hand-off): the
// point lists of series with more than 10 points. 0 when it cannot be had.
platform::Linear graphWork();

// Little-endian fields of a record.
void put16(std::uint8_t* p, std::int32_t v);
void put32(std::uint8_t* p, std::uint32_t v);
void putF4(std::uint8_t* p, float v);
void putFar(std::uint8_t* p, platform::Linear target);
void putFar(std::uint8_t* p, const void* target);  // a record of the arena
std::int32_t get16(const std::uint8_t* p);
std::uint32_t get32(const std::uint8_t* p);
float getF4(const std::uint8_t* p);
platform::Linear getFar(const std::uint8_t* p);

// The points (pairs) as a list at `at` of the graph work block (link 0, counts max(n, 10), then
// the pairs), its pointer and counts into the series record; the address after the list.
platform::Linear putPointList(platform::Linear at, const std::vector<float>& points, std::uint8_t* series);

// The " Preparing GRAPH " box (the screen under it kept) and the block reset; GRFEND gives
// the screen under the box back.
void GRFPRP();
void GRFEND();
void GRFUNS();
void SERUNS();
// Bytes of the record whose mask bit is clear are set to 0.
void MSKCLR(const std::uint8_t* mask, int n, std::uint8_t* record);
void SERRST(int k);
void FILNEG(float* list, int n);
void TXTCPY(const char* text, int n, std::uint8_t* record);
// Titles: 3 x 62 characters; axisLabel 8; second label up to 80.
void GRFTXT(const std::string& titles, const std::string& axisLabel, const std::string& label2);
void GRFLBL(float position, const std::string& text);
void GRFMMX(float& value, float& min, float& max);
void GRFMMX(double value, float& stored, float& min, float& max);

// What GRFBLD draws.
struct GraphContent {
  std::vector<float> points;    // pairs (x, y)
  std::int16_t kind = kKindBar;
  std::string titles;           // 3 x 62
  std::string axisLabel;        // 8 characters (text record 6)
  std::string label2;           // text record 8
  float xLower = 0, xUpper = 0, xStep = 1;
  bool scaleX = false;          // AXSCAL chooses the x limits and step
  float yMin = 0, yMax = 0;
  std::vector<std::pair<float, std::string>> categories;
  bool normalCurve = false;     // the histogram's curve of mean and variance
  float mean = 0, variance = 0, scale = 0;
};
// The axis ranges of the content into the axis record.
void GRFAXS(GraphContent& g);
// Builds the graph and hands it over: 0, or 1 when no graph could be drawn.
int GRFBLD(GraphContent g);
// Saves the work area, hands the block over and restores the work area: 0, or 1.
int GRFSND();
int WRKSAV();
int WRKRST();
void PRTEJT();
void PRTNPG();

}  // namespace zor::basic
