// Frames from the CHARAC table and the window save stack over the save area of MEMPAR. The
// area grows down from its last byte; a rectangle takes width x height x 2 bytes.
#include "library/windows.h"

#include <algorithm>

#include "library/filmem.h"
#include "library/mempar.h"
#include "library/msgs.h"
#include "library/scrutil.h"
#include "library/zorblk.h"

namespace zor {

namespace {
constexpr int kMaxSaves = 8;
constexpr std::int32_t kSaveAreaBytes = 16000;
constexpr int kLastLineSaves = 4;

// Refused saves past the eighth: each pairs with one RETRSC that gives back nothing.
int overflowSaves = 0;

// Saved last lines, innermost last, so that a prompt over a prompt gives back the right line.
struct LastLineBlock {
  std::uint8_t cells[kLastLineSaves][160];
  std::int16_t count;
};
LastLineBlock& lastLines() { return arenaBlock<LastLineBlock>(); }

const std::uint8_t* styleOf(int style) { return CHARAC[std::clamp(style, 1, 6) - 1]; }

MemparBlock& stack() {
  auto& m = MEMPAR();
  if (m.depth == 0) m.depth = 1;
  return m;
}

void refuse() {
  BEEP(1);
  msgs21(19);
}
}  // namespace

// --- frames --------------------------------------------------------------------------------

void HLINE(int left, int middle, int right, int row, int column, int length) {
  if (length <= 0) return;
  CUPCH(row, column, left);
  for (int i = 0; i < length - 2; ++i) WRITCH(middle);
  if (length >= 2) CUPCH(row, column + length - 1, right);
}

void VLINE(int top, int middle, int bottom, int row, int column, int length) {
  if (length <= 0) return;
  CUPCH(row, column, top);
  for (int i = 1; i < length - 1; ++i) CUPCH(row + i, column, middle);
  if (length >= 2) CUPCH(row + length - 1, column, bottom);
}

void AHLINE(int left, int middle, int right, int row, int column, int length, int attr) {
  if (length <= 0) return;
  CUP(row, column);
  VIA1CH(1, left, attr);
  if (length >= 3) {
    CUP(row, column + 1);
    VIA1CH(length - 2, middle, attr);
  }
  if (length >= 2) {
    CUP(row, column + length - 1);
    VIA1CH(1, right, attr);
  }
  CUP(row, 1);
}

void CADRE(int row, int column, int width, int height, int style) {
  const std::uint8_t* s = styleOf(style);
  HLINE(s[0], s[1], s[2], row, column, width);
  for (int r = row + 1; r < row + height - 1; ++r) {
    CUPCH(r, column, s[3]);
    CUPCH(r, column + width - 1, s[3]);
  }
  if (height >= 2) HLINE(s[4], s[1], s[5], row + height - 1, column, width);
  NORMAL();
}

void CADREB(int row, int column, int width, int height, int style) {
  CLSATT(row, column, width, height, ATTRIB()[5]);
  SETTF2();
  CADRE(row, column, width, height, style);
  SETTF2();
}

void CADREC(int row, int column, int width, int height, int style) {
  PUSHSC(row, column, width, height);
  CADREB(row, column, width, height, style);
}

void CADRED(int row, int column, int width, int height, int style) {
  PUSHSC(row, column, width, height);
  CLSSUB(row, column, width, height);
  SETTF1();
  CADRE(row, column, width, height, style);
}

// --- save stack ----------------------------------------------------------------------------

void INIMEM() {
  auto& m = MEMPAR();
  if (m.areaSize != 0) return;
  Linear area = MALLOC((kSaveAreaBytes + 15) / 16);
  if (area == 0) return;  // no area: every save is refused
  m.saveAreaBlock = static_cast<std::int32_t>(area);
  m.areaSize = kSaveAreaBytes;
  m.areaStart = static_cast<std::int32_t>(area);
  m.top[0] = m.areaStart + kSaveAreaBytes - 1;
  m.depth = 1;
  overflowSaves = 0;
}

void PUSHSC(int row, int column, int width, int height) {
  auto& m = stack();
  int d = m.depth;
  if (d > kMaxSaves) {
    ++overflowSaves;
    refuse();
    return;
  }
  bool empty = width <= 0 || height <= 0;
  std::int32_t newTop = empty ? m.top[d - 1] : m.top[d - 1] - width * height * 2;
  std::uint8_t* g = m.geometry[d - 1];
  bool noRoom = m.areaSize == 0 || newTop < m.areaStart;
  if (empty || noRoom) {
    // An empty entry: the matching RETRSC gives back nothing.
    g[0] = g[1] = g[2] = g[3] = 0;
    m.top[d] = m.top[d - 1];
    m.depth = static_cast<std::uint8_t>(d + 1);
    if (noRoom) refuse();
    return;
  }
  g[0] = static_cast<std::uint8_t>(column);
  g[1] = static_cast<std::uint8_t>(row);
  g[2] = static_cast<std::uint8_t>(width);
  g[3] = static_cast<std::uint8_t>(height);
  m.top[d] = newTop;
  XWDPUS(static_cast<Linear>(newTop), column, row, width, height);
  m.depth = static_cast<std::uint8_t>(d + 1);
}

void PUSHSL(int row, int column, int width) { PUSHSC(row, column, width, 1); }
void PUSSCR(int row) { PUSHSC(row, 1, 80, 26 - row); }

void RETRSC() {
  if (overflowSaves > 0) {
    --overflowSaves;
    return;
  }
  auto& m = stack();
  if (m.depth <= 1) return;
  m.depth = static_cast<std::uint8_t>(m.depth - 1);
  const std::uint8_t* g = m.geometry[m.depth - 1];
  if (g[2] == 0) return;
  XWDPOP(static_cast<Linear>(m.top[m.depth]), g[0], g[1], g[2], g[3]);
}

void DROPSC() {
  if (overflowSaves > 0) {
    --overflowSaves;
    return;
  }
  auto& m = stack();
  if (m.depth > 1) m.depth = static_cast<std::uint8_t>(m.depth - 1);
}

int saveDepth() { return stack().depth - 1 + overflowSaves; }

void REMLST() {
  auto& saved = lastLines();
  if (saved.count == kLastLineSaves) {
    std::copy(&saved.cells[1][0], &saved.cells[0][0] + kLastLineSaves * 160, &saved.cells[0][0]);
    --saved.count;
  }
  SETIN3();
  XWDPUS(linearOf(saved.cells[saved.count]), 1, LINEND(0), 80, 1);
  ++saved.count;
}

void RETLST() {
  auto& saved = lastLines();
  if (saved.count == 0) return;
  XWDPOP(linearOf(saved.cells[saved.count - 1]), 1, LINEND(0), 80, 1);
  if (saved.count > 1) --saved.count;
}

void CLRLST() { CUPELL(LINEND(0)); }

// --- callable wrappers ---------------------------------------------------------------------

void cvline(int top, int middle, int bottom, int row, int column, int length) {
  VLINE(top, middle, bottom, row, column, length);
}
void chline(int left, int middle, int right, int row, int column, int length) {
  HLINE(left, middle, right, row, column, length);
}
void cahline(int left, int middle, int right, int row, int column, int length, int attr) {
  AHLINE(left, middle, right, row, column, length, attr);
}
void ccadre(int row, int column, int width, int height, int style) { CADRE(row, column, width, height, style); }
void ccadred(int row, int column, int width, int height, int style) { CADRED(row, column, width, height, style); }
void ccadreb(int row, int column, int width, int height, int style) { CADREB(row, column, width, height, style); }
void ccadrec(int row, int column, int width, int height, int style) { CADREC(row, column, width, height, style); }
void cpushsc(int row, int column, int width, int height) { PUSHSC(row, column, width, height); }

void ShowRevMsg(int row, int column, std::string_view text, int save) {
  if (save) PUSHSC(row, column, std::max(1, static_cast<int>(text.size())), 1);
  REVERS();
  ccupst(row, column, text);
  NORMAL();
}

}  // namespace zor
