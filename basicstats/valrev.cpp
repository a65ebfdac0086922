// Value review: collection, ordering and the choice window.
#include "basicstats/valrev.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basicstats/modblk.h"
#include "basicstats/rdcase.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/hdrsrv.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/brkcap.h"
#include "library/windows.h"
#include "library/zorerr.h"
#include "platform/console.h"

namespace zor::basic {

namespace {

constexpr int kLabelSlot = 10;
constexpr int kPerValue = 4 + kLabelSlot;

float asFloat(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

bool sameValue(std::uint32_t a, std::uint32_t b) { return !valueBefore(a, b) && !valueBefore(b, a); }

std::uint32_t get32(platform::Linear at) {
  std::uint8_t b[4];
  MGET(b, at, 4);
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

}  // namespace

bool valueBefore(std::uint32_t a, std::uint32_t b) {
  const float x = asFloat(a), y = asFloat(b);
  const bool nx = std::isnan(x), ny = std::isnan(y);
  if (nx || ny) return nx && ny ? a < b : ny;
  return x < y;
}

std::uint32_t narrowValue(const std::uint8_t* value, int width) {
  if (width == 4) return le32(value);
  const std::uint64_t bits = le64(value);
  const auto low = static_cast<std::int32_t>(bits & 0xFFFFFFFFu);
  if (bits >> 32 == 0xFFFFFFFFu && low >= -999 && low <= -1) return static_cast<std::uint32_t>(low);
  double d;
  std::memcpy(&d, &bits, 8);
  const float f = static_cast<float>(d);
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

void VSORT(int n, std::uint32_t* values) {
  if (n < 2) return;
  const int passes = static_cast<int>(1.4426950 * std::log(static_cast<double>(n)) + 0.00001);
  int gap = n;
  for (int p = 0; p < passes || gap > 1; ++p) {
    gap = std::max(gap / 2, 1);
    for (int i = gap; i < n; ++i) {
      const std::uint32_t v = values[i];
      int j = i;
      for (; j >= gap && valueBefore(v, values[j - gap]); j -= gap) values[j] = values[j - gap];
      values[j] = v;
    }
  }
}

int VUNIQ(int n, std::uint32_t* values) {
  if (n <= 0) return 0;
  int k = 1;
  for (int i = 1; i < n; ++i)
    if (!sameValue(values[i], values[k - 1])) values[k++] = values[i];
  return k;
}

int VFIND(const std::uint32_t* values, int n, std::uint32_t x) {
  int lo = 0, hi = n - 1, probes = 0;
  while (lo <= hi) {
    if (++probes > 25) ZORERR(26);
    const int mid = (lo + hi) / 2;
    if (valueBefore(values[mid], x))
      lo = mid + 1;
    else if (valueBefore(x, values[mid]))
      hi = mid - 1;
    else
      return mid + 1;
  }
  return 0;
}

void VFULL(const char* name8) {
  const std::string text = "  Insufficient DOS work space to review ALL values of variable" + std::string(name8, 8);
  DspTxt(text.c_str(), static_cast<int>(text.size()), 0);
}

int VALREV(int row, int col, int height, int var, platform::Linear buffer, std::int32_t size, bool reuse,
           int& count, bool& labels) {
  auto& b = BAS();
  const std::int16_t keepRow = b.bottomRow;
  b.bottomRow = 15;
  const char* name = DATSEC().names + 8 * (var - 1);
  auto finish = [&](int r) {
    b.bottomRow = keepRow;
    return r;
  };
  if (var < 1 || var > b.variables) return finish(kReviewEsc);
  if (!reuse) {
    const int w = ZOR88().width == 8 ? 8 : 4;
    const int capacity = std::max(size / 4, 1);
    std::vector<std::uint32_t> v;
    v.reserve(static_cast<std::size_t>(capacity));
    bool full = false;
    BEGPRG();
    const bool selection = b.selectionSwitch != 0;
    const int nameLength = ZOR88().caseNames ? ZOR88().caseNameLength : 0;
    const std::int64_t record = nameLength + std::int64_t{b.variables} * w;
    const std::int32_t start = b.savedStart[std::clamp<int>(b.dataUnit, 1, 4) - 1];
    const int handle = DISK().handle(b.dataUnit);
    if (selection) DATRWD();
    std::int32_t c = 1;
    while (c <= b.cases) {
      // Fill the buffer, then keep only the distinct values and go on while room is left.
      while (c <= b.cases && static_cast<int>(v.size()) < capacity) {
        std::uint8_t value[8];
        if (selection) {
          const int r = RDCASE(c, CASBUF().bytes);
          if (r == 2) {
            DSTOP();
            return finish(kReviewEsc);
          }
          ++c;
          if (r == 1) continue;
          std::memcpy(value, CASBUF().bytes + 8 + (var - 1) * w, static_cast<std::size_t>(w));
        } else {
          if ((c == 1 || pollDue()) && LOOKBR()) {
            DSTOP();
            return finish(kReviewEsc);
          }
          const std::int64_t at = start + (c - 1) * record + nameLength + std::int64_t{var - 1} * w;
          FERROR() = 0;
          if (freadHost(handle, at, value, static_cast<std::uint32_t>(w)) !=
              static_cast<std::uint32_t>(w)) {
            DSTOP();
            ERRORR();
            return finish(kReviewEsc);
          }
          TERMOM(c);
          ++c;
        }
        v.push_back(narrowValue(value, w));
      }
      VSORT(static_cast<int>(v.size()), v.data());
      v.resize(static_cast<std::size_t>(VUNIQ(static_cast<int>(v.size()), v.data())));
      if (c <= b.cases && (capacity - static_cast<int>(v.size())) * 4 <= 100) {
        full = true;
        break;
      }
    }
    if (selection) DATRWD();
    DSTOP();
    if (v.empty()) {
      BEEP(1);
      msgs21(24);
      return finish(kReviewNoCases);
    }
    if (full) VFULL(name);
    // Text values: a label slot for each value, so 14 bytes a value.
    std::vector<TxtEntry> entries;
    std::int32_t labelBlock = 0;
    labels = readTextValues(var, entries, labelBlock) == 0;
    if (labels && static_cast<std::int64_t>(v.size()) * kPerValue > size) {
      v.resize(static_cast<std::size_t>(size / kPerValue));
      if (!full) VFULL(name);
    }
    count = static_cast<int>(v.size());
    for (int i = 0; i < count; ++i) {
      std::uint8_t e[4];
      for (int k = 0; k < 4; ++k) e[k] = static_cast<std::uint8_t>(v[static_cast<std::size_t>(i)] >> (8 * k));
      MPUT(e, buffer + static_cast<platform::Linear>(4 * i), 4);
    }
    if (labels) {
      const platform::Linear slots = buffer + static_cast<platform::Linear>(4 * count);
      std::uint8_t blank[kLabelSlot] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0xFF, 0xFF};
      for (int i = 0; i < count; ++i) MPUT(blank, slots + static_cast<platform::Linear>(kLabelSlot * i), kLabelSlot);
      for (const auto& t : entries) {
        const int k = VFIND(v.data(), count, le32(t.code));
        if (k == 0) continue;
        std::uint8_t slot[kLabelSlot];
        std::memcpy(slot, t.text, 8);
        slot[8] = static_cast<std::uint8_t>(t.labelOffset);
        slot[9] = static_cast<std::uint8_t>(t.labelOffset >> 8);
        MPUT(slot, slots + static_cast<platform::Linear>(kLabelSlot * (k - 1)), kLabelSlot);
      }
    }
  }
  return finish(VALWIN(row, col, height, count, buffer, labels, var, name));
}

int VALWIN(int row, int col, int height, int count, platform::Linear values, bool labels, int var,
           const char* name8) {
  constexpr int kWidth = 25;
  height = std::max(height, 3);
  const int shown = height - 2;
  CADREC(row, col, kWidth, height, 1);
  char title[16];
  std::snprintf(title, sizeof title, " V%3d%.8s", var % 1000, name8);
  REVERS();
  CUPST(row, col + 2, 13, title);
  NORMAL();
  CUPST(row + height - 1, col + 2, 13, " <cr>-select ");
  CUPST(row + height - 1, col + 16, 7, " <esc> ");
  const platform::Linear slots = values + static_cast<platform::Linear>(4 * count);
  int current = 1, offset = 0, unused = 1, columnOffset = 0;
  auto draw = [&] {
    for (int r = 1; r <= shown; ++r) {
      const int k = offset + r;
      const int at = row + r;
      CLEARX(at, col + 1, kWidth - 2);
      if (k > count) continue;
      const std::uint32_t bits = get32(values + static_cast<platform::Linear>(4 * (k - 1)));
      std::uint8_t raw[4];
      for (int i = 0; i < 4; ++i) raw[i] = static_cast<std::uint8_t>(bits >> (8 * i));
      std::int16_t p = 1;
      WRITF8(raw, 12, 3, p, 0, false);
      char line[kWidth - 2];
      std::memset(line, ' ', sizeof line);
      line[0] = k == offset + current ? '\x1A' : ' ';
      std::memcpy(line + 1, convScreenBuffer().data(), 12);
      if (labels) MGET(line + 14, slots + static_cast<platform::Linear>(10 * (k - 1)), 8);
      if (k == offset + current) SETIN2();
      CUPST(at, col + 1, kWidth - 2, line);
      NORMAL();
    }
    platform::console().present();
  };
  int result = kReviewEsc;
  for (;;) {
    draw();
    int key = 0;
    NOECHO(key);
    if (key == 27) break;
    if (key == 13) {
      const int k = offset + current;
      const std::uint32_t bits = get32(values + static_cast<platform::Linear>(4 * (k - 1)));
      auto& area = B1().header;
      std::memset(area, ' ', 57);
      for (int i = 0; i < 4; ++i) area[i] = static_cast<char>(bits >> (8 * i));
      result = 1;
      if (labels) {
        std::uint8_t slot[10];
        MGET(slot, slots + static_cast<platform::Linear>(10 * (k - 1)), 10);
        std::memcpy(area + 4, slot, 8);
        if (LastChar(reinterpret_cast<char*>(slot), 8) > 0) result += 2;
        const auto labelOffset = static_cast<std::uint16_t>(slot[8] | slot[9] << 8);
        std::vector<TxtEntry> entries;
        std::int32_t block = 0;
        int length = 0;
        char text[40];
        if (labelOffset != 0xFFFF && readTextValues(var, entries, block) == 0 && block >= 0 &&
            RDLTXV(DISK().handle(BAS().dataUnit), block, labelOffset, length, text) == 0) {
          result += 4;
          std::memcpy(area + 12, area, 4);
          area[16] = static_cast<char>(length);
          std::memcpy(area + 17, text, 40);
        }
      }
      break;
    }
    if (key == 0) {
      NOECHO(key);
      ARROWS(key, current, unused, offset, columnOffset, shown, 1, count, 1, 0);
    }
  }
  RETRSC();
  return result;
}

}  // namespace zor::basic
