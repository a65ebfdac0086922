// Significance marking. A correlation is marked when its two-tailed p is below alpha (pairwise:
// from the pair's own n; casewise: one critical t for all cells), a t-test when its p is at
// most alpha. Printed tables decide from the bitmap, never from the screen attributes.
#include "basicstats/sigmark.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "basicstats/core/probdist.h"
#include "basicstats/tablay.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/msgs.h"
#include "library/prtlin.h"
#include "library/scrutil.h"

namespace zor::basic {

namespace {

// Bit index of (row, column), or -1 outside the bitmap.
int bitIndex(int row, int column) {
  const auto& s = SIGBLK();
  if (row < 1 || column < 1 || row > s.rows || column > s.columns) return -1;
  int k = (column - 1) * s.rows + (row - 1);
  return k < kSigCells ? k : -1;
}

void putBit(int row, int column, bool on) {
  int k = bitIndex(row, column);
  if (k < 0) return;
  auto& byte = SIGBLK().bitmap[k / 8];
  const auto mask = static_cast<std::uint8_t>(1u << (k % 8));
  byte = static_cast<std::uint8_t>(on ? (byte | mask) : (byte & ~mask));
}

bool valid(float x) { return VALID4(x) != 0 && !std::isnan(x); }

// |coefficient k| (1-based), or a negative value when it is missing.
float magnitude(const float* layer, int k) {
  float r = layer[k - 1];
  return valid(r) ? std::fabs(r) : -1.0f;
}

// Pairwise test of one correlation against the one-tailed threshold.
bool pairwiseSignificant(float r, std::int32_t n, float threshold) {
  const std::int32_t df = n - 2;
  if (!(r < 0.9999f) || df <= 0 || !sigLinks().probt) return false;
  float t = r * std::sqrt(static_cast<float>(df) / (1.0f - r * r));
  return threshold > sigLinks().probt(t, df);
}

// Casewise test of one correlation against the critical t.
bool casewiseSignificant(float r, std::int32_t n, float threshold) {
  float t = r * std::sqrt(static_cast<float>(n - 2) / std::max(1.0f - r * r, 0.01f));
  return t >= threshold;
}

// Puts `text` at report-line position `pos`.
void placeText(int pos, const std::string& text) {
  for (std::size_t i = 0; i < text.size() && pos - 1 + static_cast<int>(i) < 127; ++i)
    B1().line[pos - 1 + static_cast<int>(i)] = text[i];
}

// alpha 4 wide with 3 decimals (".050").
std::string alphaText(float alpha) { return formatReal4(alpha, 4, 3); }

}  // namespace

SigSource& SIGSRC() {
  static SigSource source;
  return source;
}

SigLinks& sigLinks() {
  static SigLinks links{PROBT, TINV};
  return links;
}

void SIGINI(int rows, int columns) {
  auto& s = SIGBLK();
  s.rows = static_cast<std::int16_t>(std::max(rows, 0));
  s.columns = static_cast<std::int16_t>(std::max(columns, 0));
  long cells = std::min<long>(static_cast<long>(s.rows) * s.columns, kSigCells);
  if (cells > 0) std::memset(s.bitmap, 0, static_cast<std::size_t>((cells - 1) / 8 + 1));
  s.active = 1;
  s.threshold = 0.0f;
}

void SIGSET(int row, int column, bool mirror) {
  if (!SIGBLK().recording) return;
  putBit(row, column, true);
  if (mirror) putBit(column, row, true);
}

bool SIGBIT(int row, int column) {
  int k = bitIndex(row, column);
  return k >= 0 && (SIGBLK().bitmap[k / 8] >> (k % 8) & 1) != 0;
}

void SIGREC(float threshold, int rows, int columns, const float* coefficients,
            const std::int32_t* counts) {
  int k = 0;
  for (int i = 1; i <= columns; ++i) {
    TERMOM(i);
    for (int j = 1; j <= rows; ++j) {
      ++k;
      float r = magnitude(coefficients, k);
      if (r >= 0.0f && pairwiseSignificant(r, counts[k - 1], threshold)) SIGSET(j, i, false);
    }
  }
}

void SIGSQR() {
  const auto& m = SIGSRC();
  auto& s = SIGBLK();
  SIGINI(m.rows, m.columns);
  s.recording = s.alpha > 0.0f;
  if (!s.recording) return;
  const int rows = m.rows, columns = m.columns;
  PROGRS(columns);
  struct Stop {
    ~Stop() { DSTOP(); }
  } stop;

  if (m.tTest) {
    if (!m.p) return;
    int k = 0;
    for (int i = 1; i <= columns; ++i) {
      TERMOM(i);
      for (int j = 1; j <= (m.square ? i : rows); ++j) {
        k = m.square ? (i - 1) * columns + j : k + 1;
        float p = m.p[k - 1];
        if (valid(p) && p <= s.alpha) SIGSET(j, i, m.square && j != i);
      }
    }
    return;
  }
  if (!TABLAY().standardMode) {
    s.active = 0;
    s.alpha = 0.0f;
    return;
  }
  if (!m.coefficients || (m.pairwise && !m.counts)) return;
  if (m.pairwise) {
    s.threshold = s.alpha / 2.0f;
  } else {
    if (m.validCases <= 2 || !sigLinks().tinv) return;
    float critical = sigLinks().tinv(1.0f - s.alpha / 2.0f, m.validCases - 2);
    // A quantile search that failed gives no usable critical t: mark nothing.
    if (!valid(critical) || !(std::fabs(critical) > 0.0f)) return;
    s.threshold = std::fabs(critical);
  }
  if (!m.square && m.pairwise) {
    SIGREC(s.threshold, rows, columns, m.coefficients, m.counts);
    return;
  }
  int k = 0;
  for (int i = 1; i <= columns; ++i) {
    TERMOM(i);
    for (int j = 1; j <= (m.square ? i : rows); ++j) {
      k = m.square ? (i - 1) * columns + j : k + 1;
      float r = magnitude(m.coefficients, k);
      if (r < 0.0f) continue;
      bool marked = m.pairwise ? pairwiseSignificant(r, m.counts[k - 1], s.threshold)
                               : casewiseSignificant(r, m.validCases, s.threshold);
      if (marked) SIGSET(j, i, m.square && j != i);
    }
  }
}

char SIGCEL(int row, int column, bool isCursor, int mode) {
  if (mode > 0 || mode < 0) {
    putBit(row, column, mode > 0);
    return '\0';
  }
  int index = (SIGBIT(row, column) ? 0 : 2) + (isCursor ? 0 : 1);
  return static_cast<char>(SIGATT().attr[index]);
}

bool SIGPRT(int row, int column) {
  const auto& s = SIGBLK();
  if (!s.active || !(s.alpha > 0.0f)) return true;
  return SIGBIT(row, column);
}

void SIGHNT() {
  const auto& s = SIGBLK();
  CUP(LINEND(0), 72);
  if (s.active && TABLAY().standardMode) {
    NORMAL();
    WRIMOP(2, 4, "F7 \xE0");
    if (s.alpha > 0.0f) {
      const std::string text = alphaText(s.alpha);
      WRITCH('=');
      WRITST(static_cast<int>(text.size()), text.c_str());
    } else {
      WRITST(5, "     ");
    }
  } else {
    NORMAL();
    WRITST(9, "         ");
  }
}

void SIGLIN() {
  const auto& s = SIGBLK();
  if (!s.active || !(s.alpha > 0.0f)) return;
  CLRBUF();
  placeText(1, "Only significant coefficients are printed; p<");
  placeText(46, alphaText(s.alpha));
  PAGCHK();
}

}  // namespace zor::basic
