#include "basicstats/celdet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basicstats/core/marker.h"
#include "basicstats/core/engine.h"
#include "basicstats/modblk.h"
#include "basicstats/modrpt.h"
#include "basicstats/core/probdist.h"
#include "basicstats/tablay.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/menuh0.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {

namespace {

constexpr int kWidth = 35, kHeight = 8;
// Characters of a text line inside the frame, from column left + 2.
constexpr int kInside = kWidth - 3;
// Number-writer options: report line, small numbers, whole numbers without a point; the same
// left-justified; left-justified with "+"; left-justified small with "+".
constexpr int kPlain = 0x2A, kLeft = 0x2E, kSigned = 0x27, kLeftSigned = 0x2F;
// The report line's options without the small-number form: its decimals stay as asked.
constexpr int kFixed = 0x22;

std::int16_t pos = 1;

void text(const char* s) {
  for (const char* c = s; *c && pos <= 127; ++c) B1().line[pos++ - 1] = *c;
}

void real(float x, int w, int d, int options) {
  FrealBlock& f = FREAL();
  f.width = static_cast<std::int16_t>(w);
  f.decimals = static_cast<std::int16_t>(d);
  f.position = pos;
  f.options = static_cast<std::uint8_t>(options);
  FWRITS(x);
  pos = f.position;
}

void integer(std::int32_t n, int w, int options) { WRITEI(n, static_cast<std::int16_t>(w), pos, options); }

void startLine() {
  CLRBUF();
  pos = 1;
}

// A new line: the label, then x at position `at`.
void labelled(const char* label, int at, float x, int w, int d, int options) {
  startLine();
  text(label);
  pos = static_cast<std::int16_t>(at);
  real(x, w, d, options);
}

// "D" under SS/(N-1), "d" under SS/N.
char sdLetter() { return BAS().sdDivisor == 1 ? 'D' : 'd'; }

}  // namespace

float correlationP(float r, std::int32_t n) {
  if (std::fabs(r) >= 1.0f) return 0.0f;
  const float t = std::fabs(r) * std::sqrt(static_cast<float>(n - 2) / (1.0f - r * r));
  return 2.0f * PROBT(t, n - 2);
}

void CWNAME(const char* name, char letter) {
  const char head[3] = {letter, ':', '\0'};
  text(head);
  int at = pos;
  STRDRP(at, 8, name);
  pos = static_cast<std::int16_t>(at);
  text("; ");
}

void CWLINE(int line, int column, bool print) {
  if (print) {
    PAGCHK();
    return;
  }
  // Only the part inside the frame: the rest of the line is blank.
  CUPST(line, column, kInside, B1().line);
}

void CWHEAD(bool print, int top, int left, const char* xName, const char* yName, std::int32_t n) {
  if (!print) {
    CLRLST();
    CADREC(top, left, kWidth, kHeight, 2);
  } else if (B().linesUsed > 59) {
    NEWPAG();
  } else {
    SKIPLN(1);
  }
  startLine();
  CWNAME(xName, 'X');
  CWNAME(yName, 'Y');
  if (n > 99999) --pos;
  text("n=");
  integer(n, 10, kLeft);
  CWLINE(top + 1, left + 2, print);
}

void CWMEAN(char letter, float mean, float sd, bool print, int line, int column) {
  const char e[] = {'E', '(', letter, ')', ' ', '=', '\0'};
  labelled(e, 7, mean, 8, 7, kLeft);
  const char s[] = {';', ' ', sdLetter(), '(', letter, ')', ' ', '=', '\0'};
  text(s);
  real(sd, 8, 7, kLeft);
  CWLINE(line, column, print);
}

void CWREGL(const char* label, const char* what, float r, float mx, float my, float sx, float sy,
            bool print, int line, int column) {
  float a = 0.0f, b = 0.0f;
  REGLN4(r, my, mx, sy, sx, a, b, TABLAY().standardMode == 0);
  if (isMark4(a)) return;
  labelled(label, 4, a, 8, 7, kLeft);
  text(" ");
  real(b, 8, 7, kLeftSigned);
  text(" ");
  text(what);
  text(print ? " e" : " \xEE");
  CWLINE(line, column, print);
}

int CWKEYS(bool& print, int top, int left) {
  if (print) {
    RULEMP();
    print = false;
  }
  const int bottom = top + kHeight - 1;
  const auto frameLine = [&] {
    SETTF2();
    CUP(bottom, left + 1);
    VIA1CH(kWidth - 2, 0xCD, ATTRIB()[5]);
  };
  frameLine();
  REVERS();
  CUPST(bottom, left + 1, 33, " w  print window; <esc> to table ");
  SETTF2();
  for (;;) {
    int key = 0;
    const int kind = KEYCLS(key);
    if (kind == 1) {
      LASTCH() = static_cast<std::int16_t>(key * 256);
      break;
    }
    LASTCH() = static_cast<std::int16_t>(key);
    if (kind == 2 || (key != 'w' && key != 'W')) break;
    if (ZOR().outputDest == kOutNone) {
      msgs21(12);
      MENUH0();
      LASTCH() = 0;
      if (ZOR().outputDest == kOutNone) continue;
    }
    print = true;
    frameLine();
    WAITMS(bottom, left + 2, ZOR().outputDest);
    return 1;
  }
  NORMAL();
  RETRSC();
  return 0;
}

void CELTTW(int top, int left, const float& p, const float& diff, const float&, const float& sdDiff,
            const float& t, const std::int32_t& n, const char* xName, const char* yName) {
  bool print = false;
  do {
    CWHEAD(print, top, left, xName, yName, n);
    labelled("t =", 4, t, 7, 3, kPlain);
    text("; df =");
    integer(std::min<std::int32_t>(n - 1, 99999), 5, kPlain);
    text("; P =");
    real(p, 5, 3, kFixed);
    CWLINE(top + 3, left + 2, print);
    labelled("   P(one-tailed test) =", 25, isMark4(p) ? p : p / 2.0f, 5, 3, kLeft);
    CWLINE(top + 4, left + 2, print);
    labelled("E(X-Y) =", 10, diff, 10, 7, kPlain);
    CWLINE(top + 5, left + 2, print);
    labelled("D(X-Y) =", 10, sdDiff, 10, 7, kPlain);
    CWLINE(top + 6, left + 2, print);
  } while (CWKEYS(print, top, left) == 1);
}

void CELCRW(int top, int left, const float& meanY, const float& meanX, const float& sdY,
            const float& sdX, const float& r, const std::int32_t& n, const char* yName,
            const char* xName) {
  bool print = false;
  do {
    CWHEAD(print, top, left, xName, yName, n);
    labelled("r(x,y) =", 10, r, 8, 6, kSigned);
    text(";");
    if (!isMark4(r) && TABLAY().standardMode == 1 && std::fabs(r) < 0.99999f && n > 2) {
      pos = static_cast<std::int16_t>(pos + 1);
      text("p = ");
      real(correlationP(r, n), 5, 7, kLeft);
    }
    CWLINE(top + 2, left + 2, print);
    CWMEAN('x', meanX, sdX, print, top + 3, left + 2);
    CWMEAN('y', meanY, sdY, print, top + 4, left + 2);
    CWREGL("Y =", "* X +", r, meanX, meanY, sdX, sdY, print, top + 5, left + 2);
    CWREGL("X =", "* Y +", r, meanY, meanX, sdY, sdX, print, top + 6, left + 2);
  } while (CWKEYS(print, top, left) == 1);
}

}  // namespace zor::basic
