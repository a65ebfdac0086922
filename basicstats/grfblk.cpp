// The graph block's records and the common graph builder (see grfblk.h).
#include "basicstats/grfblk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "basicstats/dispatch.h"
#include "basicstats/grfaxs.h"
#include "basicstats/grfoff.h"
#include "basicstats/core/marker.h"
#include "basicstats/modmsg.h"
#include "basicstats/rdcase.h"
#include "library/block.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {

using platform::Linear;

namespace {

struct Range {
  int from, to;
};

// The bytes a reset keeps; every other byte becomes 0.
constexpr Range kBlockKeeps[] = {{1, 1}, {22, 25}, {30, 33}, {89, 89}};
constexpr Range kAxisKeeps[] = {{0, 6},   {8, 11},  {14, 25}, {28, 34}, {36, 39},
                                {42, 48}, {50, 53}, {56, 59}, {231, 233}};
constexpr Range kSeriesKeeps[] = {{52, 54}, {67, 74}, {76, 78}, {80, 86}};

template <std::size_t N>
void resetKeeping(const Range (&keeps)[N], std::uint8_t* record, int n) {
  std::vector<std::uint8_t> mask(static_cast<std::size_t>((n + 7) / 8), 0);
  for (const Range& r : keeps)
    for (int i = r.from; i <= r.to; ++i) mask[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1 << (i % 8));
  MSKCLR(mask.data(), n, record);
}

constexpr std::uint32_t kUnset = 0xFFFFFFFFu;

Linear linear(const void* p) { return platform::arena().linearOf(p); }

}  // namespace

GraphArea& GRFAREA() { return arenaBlock<GraphArea>(); }

namespace {

// The graph work area and the screen under the preparing box, as blocks of the arena.
struct GraphWorkBlock {
  std::uint8_t bytes[kGraphWorkBytes];
};
struct PreparedScreenBlock {
  std::uint8_t cells[21 * 3 * 2];
  bool shown;
};

}  // namespace

Linear graphWork() { return linear(arenaBlock<GraphWorkBlock>().bytes); }

void put16(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putF4(std::uint8_t* p, float v) { put32(p, std::bit_cast<std::uint32_t>(v)); }
void putFar(std::uint8_t* p, Linear target) {
  put16(p, static_cast<std::int32_t>(target & 0xF));
  put16(p + 2, static_cast<std::int32_t>(target >> 4));
}
void putFar(std::uint8_t* p, const void* target) { putFar(p, linear(target)); }
std::int32_t get16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
float getF4(const std::uint8_t* p) { return std::bit_cast<float>(get32(p)); }
Linear getFar(const std::uint8_t* p) {
  return (static_cast<Linear>(get16(p + 2) & 0xFFFF) << 4) + static_cast<Linear>(get16(p) & 0xFFFF);
}

Linear putPointList(Linear at, const std::vector<float>& points, std::uint8_t* series) {
  const auto n = static_cast<std::int32_t>(points.size() / 2);
  const std::int32_t chunks = std::max(n, 10);
  auto& a = platform::arena();
  std::uint8_t head[8];
  put32(head, 0);
  put16(head + 4, chunks);
  put16(head + 6, chunks);
  a.copyIn(at, head, 8);
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::uint8_t v[4];
    putF4(v, points[i]);
    a.copyIn(at + 8 + static_cast<Linear>(4 * i), v, 4);
  }
  putFar(series + 34, at);
  put16(series + 28, n);
  put16(series + 30, chunks);
  put16(series + 32, chunks);
  return at + 8 + static_cast<Linear>(8 * chunks);
}


void MSKCLR(const std::uint8_t* mask, int n, std::uint8_t* record) {
  for (int i = 0; i < n; ++i)
    if (!(mask[i / 8] & (1 << (i % 8)))) record[i] = 0;
}

void GRFUNS() {
  auto& g = GRFAREA();
  resetKeeping(kBlockKeeps, g.block, kGrfBlkBytes);
  resetKeeping(kAxisKeeps, g.axis, kAxisBytes);
}

void SERUNS() {
  auto& g = GRFAREA();
  resetKeeping(kSeriesKeeps, g.working, kSeriesBytes);
  g.working[27] = 10;
}

void GRFEND() {
  auto& p = arenaBlock<PreparedScreenBlock>();
  if (!p.shown) return;
  XWDPOP(linear(p.cells), 3, 3, 21, 3);
  p.shown = false;
}

void GRFPRP() {
  auto& p = arenaBlock<PreparedScreenBlock>();
  if (!p.shown) {
    XWDPUS(linear(p.cells), 3, 3, 21, 3);
    p.shown = true;
  }
  CADREB(3, 3, 21, 3, 1);
  CUPST(4, 5, 17, " Preparing GRAPH ");
  NORMAL();
  GRFUNS();
  auto& g = GRFAREA();
  g.block[124] = kSeriesCount;
  g.block[92] = kStatePrepared;
}

void FILNEG(float* list, int n) {
  for (int i = 0; i < n; ++i) list[i] = std::bit_cast<float>(kUnset);
}

void SERRST(int k) {
  auto& g = GRFAREA();
  SERUNS();
  std::uint8_t* s = g.series[k - 1];
  std::memcpy(s, g.working, kSeriesBytes);
  std::uint8_t* c = g.chunks[k - 1];
  put32(c, 0);
  put16(c + 4, kChunkPoints);
  put16(c + 6, kChunkPoints);
  std::memset(c + 8, 0xFF, kChunkBytes - 8);
  putFar(s + 34, c);
  putFar(g.block + 264 + 4 * (k - 1), s);
}

void TXTCPY(const char* text, int n, std::uint8_t* record) {
  if (n <= 0 || text[0] == '\0') return;
  int len = n;
  while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\0')) --len;
  len = std::min(len, kTextBytes - 10);
  std::memcpy(record + 9, text, static_cast<std::size_t>(len));
  record[9 + len] = 0;
}

void GRFTXT(const std::string& titles, const std::string& axisLabel, const std::string& label2) {
  auto& g = GRFAREA();
  for (int r = 0; r < kTextRecords; ++r) {
    std::uint8_t* t = g.text[r];
    std::memset(t, 0, kTextBytes);
    t[6] = 1;
    t[7] = 79;
    putFar(g.block + 26 + 4 * r, t);
  }
  const std::string lines = (titles + std::string(186, ' ')).substr(0, 186);
  for (int r = 0; r < 3; ++r) TXTCPY(lines.data() + 62 * r, 62, g.text[r]);
  const std::string label = (axisLabel + std::string(8, ' ')).substr(0, 8);
  TXTCPY(label.data(), 8, g.text[5]);
  TXTCPY(label2.data(), static_cast<int>(std::min<std::size_t>(label2.size(), 80)), g.text[7]);
  for (int i : {7, 21}) g.axis[i] = 1;
  for (int i : {12, 13, 26, 27, 230, 233}) g.axis[i] = 2;
  putFar(g.axis + 172, g.axisGroups[0]);
  putFar(g.axis + 176, g.axisGroups[1]);
  putFar(g.axis + 180, g.axisGroups[1]);
  putFar(g.axis + 184, g.axisGroups[2]);
  for (auto& table : g.axisGroups) {
    for (int i = 0; i < kLabelCount; ++i) {
      table[9 * i] = 0;
      std::memset(table + 9 * i + 1, ' ', 8);
    }
    std::memset(table + 9 * kLabelCount, 0xFF, 4 * kLabelCount);
  }
  putFar(g.block + 164, g.axis);
  putFar(g.block + 80, &ATTRIB());
}

void GRFLBL(float position, const std::string& text) {
  std::uint8_t* table = GRFAREA().axisGroups[0];
  for (int i = 0; i < kLabelCount; ++i) {
    std::uint8_t* pos = table + 9 * kLabelCount + 4 * i;
    if (get32(pos) != kUnset) continue;
    putF4(pos, position);
    std::size_t len = std::min<std::size_t>(text.size(), 8);
    while (len > 0 && text[len - 1] == ' ') --len;
    std::memcpy(table + 9 * i, text.data(), len);
    table[9 * i + len] = 0;
    return;
  }
}

void GRFMMX(float& value, float& min, float& max) {
  if (!VALID4(value)) {
    value = MARK4;
    return;
  }
  min = std::min(min, value);
  max = std::max(max, value);
}

void GRFMMX(double value, float& stored, float& min, float& max) {
  stored = VALID8(value) ? static_cast<float>(value) : MARK4;
  if (!std::isfinite(stored)) stored = MARK4;
  GRFMMX(stored, min, max);
}

void GRFAXS(GraphContent& c) {
  auto& g = GRFAREA();
  float lower = c.yMin;
  float upper = std::max(c.yMax + 0.1f * (c.yMax - c.yMin), c.yMin + 1.0e-7f);
  putF4(g.axis + 62, lower);
  putF4(g.axis + 66, upper);
  float l = 0, u = 0, step = 0;
  AXSCAL(lower, upper, l, u, step);
  putF4(g.axis + 70, step);
  if (c.scaleX) AXSCAL(c.xLower, c.xUpper, c.xLower, c.xUpper, c.xStep);
  g.axis[75] = 3;
  putF4(g.axis + 76, c.xLower);
  putF4(g.axis + 80, c.xUpper);
  putF4(g.axis + 84, c.xStep);
  g.series[0][81] = 1;
}

int GRFBLD(GraphContent c) {
  GRFPRP();
  auto& g = GRFAREA();
  const auto n = static_cast<int>(c.points.size() / 2);
  if (n == 0) {
    SETTF2();
    CUPST(4, 6, 15, " Wait ...      ");
    NORMAL();
  }
  std::vector<float> curve;
  if (c.normalCurve && VALID4(c.mean)) {
    const float s = std::sqrt(c.variance);
    const float root = s * std::sqrt(6.2831853f);
    for (int k = 1; k <= 50; ++k) {
      const float x = (static_cast<float>(k) - 0.5f) * (6.0f * s / 50.0f) + c.mean - 3.0f * s;
      float y = 0.0f;
      if (root > 0.0f && c.scale > 0.0f)
        y = c.scale * std::exp(-(x - c.mean) * (x - c.mean) / (2.0f * c.variance)) / root;
      curve.push_back(x);
      curve.push_back(y);
      c.yMax = std::max(c.yMax, y);
    }
  }
  for (int k = 1; k <= kSeriesCount; ++k) SERRST(k);
  const Linear work = graphWork();
  if (work == 0) {
    GRFEND();
    return 1;
  }
  std::uint8_t* s1 = g.series[0];
  Linear next = putPointList(work, c.points, s1);
  for (int i : {0, 11}) {
    s1[i] = 0;
    std::memset(s1 + i + 1, ' ', 10);
  }
  s1[27] = static_cast<std::uint8_t>(c.kind);
  GRFTXT(c.titles, c.axisLabel, c.label2);
  GRFAXS(c);
  if (c.kind == kKindPoints) g.axis[233] = 3;
  if (c.kind == kKindHistogram || c.kind == 8 || c.kind == kKindBar) {
    s1[89] = 1;
    s1[79] = 1;
    s1[77] = graphDefaults().value[0];
    float width = c.xUpper - c.xLower;
    if (n >= 2) {
      width = 3.0e15f;
      for (int i = 1; i < n; ++i)
        width = std::min(width, std::fabs(c.points[2 * static_cast<std::size_t>(i)] -
                                          c.points[2 * static_cast<std::size_t>(i - 1)]));
    }
    putF4(s1 + 94, width * 0.8f);
  } else {
    s1[75] = 1;
  }
  for (const auto& [pos, text] : c.categories) GRFLBL(pos, text);
  if (!curve.empty()) {
    std::uint8_t* s2 = g.series[1];
    std::memcpy(s2, s1, kSeriesBytes);
    putPointList(next, curve, s2);
    s2[27] = kKindLine;
    s2[81] = 10;
  }
  if (n == 0) {
    g.block[92] = kStateEmpty;
    put16(g.block + 106, 0);
  }
  return GRFSND();
}

int WRKSAV() {
  if (NEWWRK(kGraphWorkUnit, kGraphWorkBytes)) return 1;
  DISK().setCount(kGraphWorkBytes);
  return WRTFIL(kGraphWorkUnit, platform::arena().at(graphWork(), kGraphWorkBytes)) ? 1 : 0;
}

int WRKRST() {
  DISK().setPosition(kGraphWorkUnit, 0);
  DISK().setCount(kGraphWorkBytes);
  if (READFL(kGraphWorkUnit, platform::arena().at(graphWork(), kGraphWorkBytes))) {
    msgs21(11);
    return 1;
  }
  char* slot = FILNAM().name[kGraphWorkUnit - 1];
  ENDFIL(kGraphWorkUnit);
  YDELET(fieldName(slot).c_str());
  FERROR() = 0;
  return 0;
}

void PRTEJT() {
  auto& b = B();
  if (b.linesUsed < 6 || ZOR().outputDest <= 1) return;
  std::uint8_t eject[2];
  put16(eject, b.pageNumber > 1 ? b.pageEject : 0x0A0D);
  DISK().setCount(2);
  if (WRTXXX(b.outputUnit, eject) == 0) b.linesUsed = 0;
}

void PRTNPG() {
  auto& b = B();
  if ((b.linesUsed >= 1 && b.linesUsed <= 5) || ZOR().outputDest <= 1) return;
  NEWPAG();
}

int GRFSND() {
  auto& g = GRFAREA();
  putFar(g.block + 98, graphWork());
  put16(g.block + 102, kGraphWorkBytes);
  put16(g.block + 104, 1);
  std::memcpy(g.axis + 40, g.axis + 12, 4);
  std::memcpy(g.axis + 54, g.axis + 26, 4);
  if (WRKSAV()) {
    GRFEND();
    return 1;
  }
  CLARKB();
  JUMPXY(1, 1);
  put16(g.block + 106, 0);
  const auto dest = ZOR().outputDest;
  const bool direct = NOECHC().playing != 0 && dest > 1;
  if (direct) {
    g.block[92] = kStateDirect;
    put16(g.block + 106, dest == 2 ? 3 : 1);
    if (dest == 3) PRTEJT();
  }
  GrfHandOff(g.block);
  if (direct && dest == 3) PRTNPG();
  WRKRST();
  GRFEND();
  JUMPXY(1, LINEND(-1));
  CLARKB();
  return 0;
}

}  // namespace zor::basic
