// The module's screens for setting up an analysis (see specsc.h).
#include "basicstats/specsc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "basicstats/modblk.h"
#include "basicstats/rdcase.h"
#include "basicstats/selfile.h"
#include "basicstats/valrev.h"
#include "library/expcmp.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/mempar.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {
namespace {

constexpr int kF1 = 0x3B00, kF2 = 0x3C00, kF4 = 0x3E00, kF8 = 0x4200, kF10 = 0x4400;

struct BarItem {
  int rowOffset, column;  // on the strip's first or second row
  const char* text;
  int key;
  int bit;   // enabling bit of flags, -1 always shown
  int item;  // what the bar returns
};
constexpr BarItem kBar[] = {
    {0, 2, "F1 - data file:", kF1, 0, 1},
    {1, 2, "F2 - weight:", kF2, 1, 2},
    {1, 34, "F4 - printer:", kF4, -1, 4},
    {1, 60, "F8 - select:", kF8, 7, 6},
};

bool enabled(const BarItem& b, int flags) { return b.bit < 0 || (flags >> b.bit & 1) != 0; }

void writeText(int row, int column, const std::string& text) {
  CUPST(row, column, static_cast<int>(text.size()), text.c_str());
}

std::string numberText(double value, bool integer, int decimals) {
  char text[40];
  if (integer) std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  else std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 9), value);
  return text;
}

// A quoted text value of the variable: its code, or false.
bool textCode(int variable, const char* field, int n, double& value) {
  std::string t(field, static_cast<std::size_t>(n));
  std::size_t a = t.find('\''), b = t.rfind('\'');
  if (a == std::string::npos || b <= a) return false;
  std::string text = t.substr(a + 1, std::min<std::size_t>(b - a - 1, 8));
  for (auto& c : text) c = static_cast<char>(UPCASE(static_cast<unsigned char>(c)));
  const auto& file = panelFile();
  if (variable < 1 || variable > static_cast<int>(file.textValues.size())) return false;
  for (const auto& [bits, label] : file.textValues[static_cast<std::size_t>(variable - 1)]) {
    std::string upper = label.substr(0, label.find_last_not_of(' ') + 1);
    for (auto& c : upper) c = static_cast<char>(UPCASE(static_cast<unsigned char>(c)));
    if (upper == text) {
      float f;
      std::memcpy(&f, &bits, 4);
      value = f;
      return true;
    }
  }
  return false;
}

}  // namespace

PanelFile& panelFile() {
  static PanelFile file;
  return file;
}

std::int16_t& sdDivisor() { return BAS().sdDivisor; }

void installConditionEditor() {
  setSelectionEditor([](INCLUD& block) {
    ExprContext context;
    context.width = panelFile().width;
    context.textValues = [](int variable, std::vector<TextValue>& out) {
      const auto& pf = panelFile();
      if (variable < 1 || variable > pf.variables) return 1;
      const auto& table = pf.textValues[static_cast<std::size_t>(variable - 1)];
      if (table.empty()) return 1;
      out.clear();
      for (const auto& [bits, text] : table) {
        TextValue t{bits, {}};
        std::memcpy(t.text, text.data(), 8);
        out.push_back(t);
      }
      return 0;
    };
    block.mode = kExprEdit;
    return EDEXPR(panelFile().variables, context, block);
  });
}

void syncPanelFile() {
  auto& pf = panelFile();
  pf = PanelFile{};
  if (ZOR().dataFileState != kDataChecked) return;
  const auto& b = BAS();
  const auto& d = DATSEC();
  pf.checked = true;
  pf.variables = std::clamp<int>(b.variables, 0, kMaxVars);
  pf.width = ZOR88().width == 8 ? 8 : 4;
  pf.cases = b.cases;
  pf.headerText.assign(d.header, 80);
  for (int v = 1; v <= pf.variables; ++v) {
    auto i = static_cast<std::size_t>(v - 1);
    pf.names.emplace_back(d.names + 8 * i, 8);
    pf.longLabels.emplace_back();
    const std::uint8_t* md = d.missing + i * static_cast<std::size_t>(pf.width);
    pf.missing.emplace_back(md, md + pf.width);
    std::vector<TxtEntry> entries;
    std::int32_t labels = 0;
    std::vector<std::pair<std::uint32_t, std::string>> texts;
    if (readTextValues(v, entries, labels) == 0)
      for (const auto& e : entries)
        texts.emplace_back(static_cast<std::uint32_t>(e.code[0] | e.code[1] << 8 | e.code[2] << 16) |
                               static_cast<std::uint32_t>(e.code[3]) << 24,
                           std::string(e.text, 8));
    pf.textValues.push_back(std::move(texts));
  }
}

void PNLBOX(int row, int column, int width, int height, int style) {
  int s = std::clamp(style > 10 ? style - 10 : style, 1, 6) - 1;
  SETTF1();
  CADRE(row, column, width, height, s + 1);
  SETTF1();
  const auto& c = CHARAC[s];
  for (int sep : {row + 2, row + height - 4})
    if (sep > row && sep < row + height - 1) AHLINE(c[6], c[1], c[7], sep, column, width, IGETAT());
  NORMAL();
}

void PNLTOP(int row, int rows, int style) {
  const auto& z = ZOR();
  int n = std::clamp<int>(z.programTitleLength, 0, 50);
  NORMAL();
  CUPST(row + 1, 3, n, z.programTitle);
  char date[8], time[8];
  DATTIM(date, time);
  std::string stamp = std::string(date, 8) + "   " + std::string(time, 8);
  stamp.resize(23, ' ');
  writeText(row + 1, 58, stamp);
  PNLBOX(row, 1, 80, rows, style);
}

void FKEYBR(int row, int flags, int current) {
  for (int i = 0; i < 4; ++i) {
    const auto& b = kBar[i];
    const int n = static_cast<int>(std::strlen(b.text)), r = row + b.rowOffset;
    if (!enabled(b, flags)) {
      NORMAL();
      CUPST(r, b.column, 2, "  ");
      CUPST(r, b.column + 2, n - 2, b.text + 2);
    } else if (current == i + 1) {
      REVERS();
      CUPST(r, b.column, n, b.text);
    } else {
      NORMAL();
      WRIMPS(r, b.column, 2, n, b.text);
    }
  }
  NORMAL();
}

int fkeyItem(std::uint16_t key, int flags) {
  int word = key == 0x5100 ? kF1 : key;  // PgDn is taken as F1
  for (const auto& b : kBar)
    if (b.key == word && enabled(b, flags)) return b.item;
  return 0;
}

int RNGCHK(int row, int column, double x, double lo, double hi) {
  if (x >= lo && x <= hi) return 0;
  REVERS();
  CUPST(row, column, 11, x < lo ? " too small " : " too large ");
  NORMAL();
  BEEP(1);
  return 1;
}

int VARCHK(int row, int column, int value, int lo, int hi) {
  return RNGCHK(row, column, value, lo, hi);
}

namespace {

// F1 in a value field: the value review of the field's variable, its work buffer the free part
// of the window save area less 2,840 bytes. True with the picked value.
bool reviewValues(int variable, int row, double& picked) {
  const auto& m = MEMPAR();
  const std::int32_t free = m.areaSize == 0 ? 0 : m.top[std::clamp<int>(m.depth, 1, 9) - 1] - m.areaStart + 1;
  if (free - 2840 < 1000) {
    BEEP(1);
    msgs21(19);
    return false;
  }
  int count = 0;
  bool labels = false;
  const int top = std::clamp(row + 1, 2, 12);
  if (VALREV(top, 40, 10, variable, static_cast<platform::Linear>(m.areaStart), free - 2840, false, count, labels) < 1)
    return false;
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(B1().header[i])) << (8 * i);
  float f = 0;
  std::memcpy(&f, &bits, 4);
  picked = f;
  return true;
}

}  // namespace

int VALFLD(double& value, bool integer, int decimals, int row, int column, int width,
           const char* hint, int errorColumn, int textVariable) {
  width = std::clamp(width, 1, 39);
  bool hinted = hint && *hint;
  if (hinted) HINT40(row, errorColumn > 40 ? 1 : 41, hint);
  char field[41];
  for (;;) {
    std::memset(field, ' ', sizeof field);
    std::string shown = numberText(value, integer, decimals);
    std::memcpy(field, shown.data(), std::min<std::size_t>(shown.size(), static_cast<std::size_t>(width)));
    int mode = -1, key = 0, c = 1, e = 0;
    for (;;) {
      EDITLM(mode, key, row, column, field, width + 1, width + 1, c, e);  // width characters and the cursor
      if (key == kF10) {
        showModuleVariables();
        mode = 0;
        continue;
      }
      if (key == kF1 && textVariable > 0) {
        double picked = 0;
        if (reviewValues(textVariable, row, picked)) {
          value = picked;
          std::memset(field, ' ', sizeof field);
          std::string t = numberText(value, integer, decimals);
          std::memcpy(field, t.data(), std::min<std::size_t>(t.size(), static_cast<std::size_t>(width)));
          key = 13;
          break;
        }
        mode = 0;
        continue;
      }
      if (key == 13 || key == 27) break;
      mode = 0;
    }
    auto showValue = [&] {
      SETTT2();
      std::string t = numberText(value, integer, decimals);
      t.resize(static_cast<std::size_t>(width), ' ');
      writeText(row, column, t);
      NORMAL();
    };
    if (key == 27) {
      showValue();
      return 1;
    }
    double parsed = 0;
    bool ok = false, overflow = false;
    std::span<const char> text(field, static_cast<std::size_t>(width));
    if (textVariable > 0 && textCode(textVariable, field, width, parsed)) {
      ok = true;
    } else if (integer) {
      std::int32_t n = 0;
      READWH(ReadKind::Int32, &n, text, width, ok, overflow);
      parsed = n;
    } else {
      READWH(ReadKind::Real8, &parsed, text, width, ok, overflow);
    }
    if (!ok) {
      REVERS();
      CUPST(row, errorColumn, 12, overflow ? " Too  Large  " : " Correct it ");
      NORMAL();
      BEEP(1);
      continue;
    }
    value = parsed;
    showValue();
    CLEARX(row, errorColumn, 12);
    return 0;
  }
}

int VARENT(int& number, int row, int column) {
  int variables = panelFile().variables;
  for (;;) {
    double v = number;
    if (VALFLD(v, true, 0, row, column, 4, "", column + 4, 0) == 1) return 1;
    if (VARCHK(row, column + 4, static_cast<int>(v), 1, variables) == 0) {
      number = static_cast<int>(v);
      return 0;
    }
  }
}

void WGTITM(int row, int column, bool addto) {
  const auto& w = WGHT();
  std::string item = "OFF     ";
  const auto& file = panelFile();
  if (w.on[0] && w.variable >= 1 && w.variable <= static_cast<int>(file.names.size()))
    item = file.names[static_cast<std::size_t>(w.variable - 1)];
  item.resize(8, ' ');
  if (addto) {
    ADDSTR(item.c_str(), 8);
    return;
  }
  SETTT2();
  writeText(row, column, item);
  NORMAL();
}

int VARNUM(int row, int column) {
  auto& w = WGHT();
  for (;;) {
    bool on = !w.on[0];
    w.on[0] = w.on[1] = on ? 1 : 0;
    if (!panelFile().checked) {
      w.on[0] = w.on[1] = 0;
      w.variable = 1;
      CLEARX(24, 1, 80);
      return 1;
    }
    WGTITM(row, column, false);
    if (!on) {
      w.variable = 1;
      ZOR().weightVariable = 0;
      CLEARX(24, 1, 80);
      return 0;
    }
    NORMAL();
    CUPST(23, 2, 22, " Enter variable number");
    CLEARX(row, column, 10);
    int number = std::max<int>(w.variable, 1);
    if (VARENT(number, row, column) == 1) continue;  // Esc: weighting off again
    w.variable = static_cast<std::int16_t>(number);
    ZOR().weightVariable = w.variable;
    CLEARX(23, 1, 80);
    CLEARX(24, 1, 80);
    WGTITM(row, column, false);
    return 0;
  }
}

void VARWIN(int row, int height, bool showonly) {
  const auto& file = panelFile();
  int n = file.variables;
  int lines = std::max(height - 2, 1);
  bool zoom = false;
  int first = 1, current = 1;  // first variable shown; current variable (zoom)
  auto draw = [&] {
    NORMAL();
    CADREB(row, 1, 80, height, 1);
    NORMAL();
    for (int line = 0; line < lines; ++line) {
      int r = row + 1 + line;
      CLEARX(r, 2, 78);
      if (!zoom) {
        for (int k = 0; k < 6; ++k) {
          int v = first + line * 6 + k;
          if (v > n) break;
          char number[8];
          std::snprintf(number, sizeof number, "%3d-", v);
          int col = 2 + k * 13;
          NORMAL();
          CUPST(r, col, 4, number);
          SETTT2();
          writeText(r, col + 4, file.names[static_cast<std::size_t>(v - 1)]);
        }
        continue;
      }
      int v = first + line;
      if (v > n) continue;
      char head[24];
      std::snprintf(head, sizeof head, " Variable number %3d:", v);
      if (v == current) REVERS();
      else NORMAL();
      writeText(r, 3, head);
      NORMAL();
      CUPCH(r, 24, ' ');
      SETTT2();
      std::string text = file.names[static_cast<std::size_t>(v - 1)];
      const std::string& label = file.longLabels[static_cast<std::size_t>(v - 1)];
      if (!label.empty() && file.checked) text += " = " + label;
      text.resize(std::min<std::size_t>(text.size(), 54));
      writeText(r, 25, text);
    }
    NORMAL();
    if (!showonly) {
      REVERS();
      if (file.checked) CUPST(row + height - 1, 3, 10, " <cr>-Zoom");
      CUPST(row + height - 1, 70, 7, " <esc> ");
      NORMAL();
    }
  };
  draw();
  if (showonly) return;
  for (;;) {
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2) break;
    int step = zoom ? 1 : 6;
    int page = lines * step;
    int last = std::max(1, n);
    if (kind == 0 && key == 13) {
      zoom = !zoom;
      first = zoom ? std::min(first, last) : 1 + (first - 1) / 6 * 6;
      current = first;
    } else if (kind == 1) {
      int& at = zoom ? current : first;
      if (key == scan::Down) at += step;
      else if (key == scan::Up) at -= step;
      else if (key == scan::PgDn) at += page;
      else if (key == scan::PgUp) at -= page;
      else if (key == scan::Home) at = 1;
      else if (key == scan::End) at = zoom ? last : 1 + (last - 1) / 6 * 6;
      at = std::clamp(at, 1, last);
      if (zoom) {
        if (current < first) first = current;
        if (current >= first + lines) first = current - lines + 1;
      } else {
        first = 1 + (first - 1) / 6 * 6;
      }
    } else {
      continue;
    }
    draw();
  }
  const auto& c = CHARAC[0];
  NORMAL();
  CADRE(row + height - 1, 1, 80, 1, 1);
  AHLINE(c[4], c[1], c[5], row + height - 1, 1, 80, IGETAT());
}

int reviewModuleVariables(int firstRow) {
  if (panelFile().variables <= 0) {
    msgs21(9);
    return 0;
  }
  VARWIN(firstRow, LINEND(0) - firstRow + 1, false);
  return 0;
}

void showModuleVariables() {
  if (panelFile().variables <= 0) return;
  PUSHSC(2, 1, 80, 16);
  VARWIN(2, 16, false);
  RETRSC();
}

int INPBOX(int row, int column, const char* title, int length, char* text) {
  length = std::clamp(length, 1, 152);
  int shown = std::min(length, 76);
  bool twoRows = length > 76;
  int lineWidth = twoRows ? (length + 1) / 2 : length;
  int height = twoRows ? 4 : 3;
  PUSHSC(row, column, shown + 4, height);
  SETTF1();
  CADREB(row, column, shown + 4, height, 1);
  REVERS();
  CUPST(row, column + 2, std::min(static_cast<int>(std::strlen(title)), shown), title);
  NORMAL();
  char field[153];
  std::memcpy(field, text, static_cast<std::size_t>(length));
  field[length] = ' ';
  int mode = -1, key = 0, c = 1, e = 0;
  for (;;) {
    EDITLM(mode, key, row + 1, column + 2, field, length + 1, lineWidth + 1, c, e);
    if (key == 13 || key == 27) break;
    mode = 0;
  }
  RETRSC();
  if (key == 27 || STRLEN(field, length) - 1 < 2) return 1;
  std::memcpy(text, field, static_cast<std::size_t>(length));
  return 0;
}

void SEPVRT(int row, int column, int n) {
  for (int i = 0; i < (n > 1 ? 4 : 2); ++i) CUPCH(row + i, column, CHARAC[0][3]);
}

void SEPVR2(int row, int column, int n) {
  for (int i = 0; i < (n > 1 ? 4 : 2); ++i) CUPCH(row + i, column, CHARAC[3][3]);
}

void SEPTEE(int row, int column, int n) {
  int rows = n > 1 ? 4 : 2;
  REVERS();
  for (int i = 0; i < rows; ++i)
    CUPCH(row + i, column, i == 0 ? CHARAC[0][8] : i == rows - 1 ? CHARAC[0][9] : CHARAC[0][4 - 1]);
  NORMAL();
}

void HLPKEY(int row, int column) {
  WRIMPS(row, column, 2, 12, "F9 - help   ");
  WRIMPS(row, column + 12, 5, 6, "<esc> ");
  NORMAL();
}

int DECFIT(float x, int digits, int& decimals) {
  char whole[48];
  double d = static_cast<double>(x);
  int n = std::snprintf(whole, sizeof whole, "%.0f", std::trunc(d));
  if (d < 0 && n > 0 && whole[0] != '-') ++n;  // a negative fraction still takes its sign
  int fit = digits - n - 1;
  if (n > digits || !std::isfinite(d)) {
    decimals = 0;
    return 1;
  }
  decimals = std::max(0, std::min(decimals, fit));
  return 0;
}

void squareTable(SquareTable& t, const std::vector<std::string>& names, const float* values,
                 const std::vector<std::string>& titleLines) {
  int n = static_cast<int>(names.size());
  t.heads.assign(static_cast<std::size_t>(n * 8), ' ');
  for (int i = 0; i < n; ++i) {
    const auto& name = names[static_cast<std::size_t>(i)];
    std::memcpy(t.heads.data() + i * 8, name.data(), std::min<std::size_t>(name.size(), 8));
  }
  t.blanks.assign(t.heads.size(), ' ');
  t.cells.assign(static_cast<std::size_t>(n * n * 8), ' ');
  std::memset(t.titles, ' ', sizeof t.titles);
  for (std::size_t i = 0; i < titleLines.size() && i < 3; ++i)
    std::memcpy(t.titles + 62 * i, titleLines[i].data(), std::min<std::size_t>(titleLines[i].size(), 62));
  ResTable& r = t.table;
  r = ResTable{};
  r.values = values;
  r.cells = t.cells.data();
  r.upperHeads = t.heads.data();
  r.lowerHeads = t.blanks.data();
  r.rowHeads = t.heads.data();
  r.titles = t.titles;
  r.ld = r.rows = r.ld2 = r.columns = n;
  r.rowHeadWidth = 10;
  r.cellWidth = 9;
  r.row = r.column = 1;
}

void CMPMSG(int row, int column) {
  NORMAL();
  CUPST(row, column, 14, "computing ... ");
}

void CMPBOX() {
  CADREB(1, 1, 31, 3, 2);
  CMPMSG(2, 3);
}

void HOTWRD(int n, const char* text) {
  if (n <= 0) return;
  SETTT3();
  WRITST(1, text);
  NORMAL();
  WRITST(n - 1, text + 1);
}

int HIBIT(int c) { return (c | 0x80) & 0xFF; }

float SDCORR(std::int32_t n) {
  if (n < 2) return 0.0f;
  return static_cast<float>(std::sqrt(static_cast<double>(n) / static_cast<double>(n - 1)));
}

char SDCHAR() { return sdDivisor() == 1 ? 'D' : 'd'; }
const char* SDLABL() { return sdDivisor() == 1 ? "St. Dev." : "st. dev."; }

std::uint32_t NEGR4(std::uint32_t xbits) {
  return xbits == 0xFFFFFFFFu ? xbits : xbits ^ 0x80000000u;
}

std::uint32_t NARR8(std::uint64_t xbits) {
  if (xbits == ~std::uint64_t{0}) return 0xFFFFFFFFu;
  double d;
  std::memcpy(&d, &xbits, 8);
  float f = static_cast<float>(d);
  std::uint32_t out;
  std::memcpy(&out, &f, 4);
  return out;
}

int TRIMCP(int n, const char* text, char* dest) {
  int a = 0, b = n;
  while (a < b && (text[a] == ' ' || text[a] == 0)) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == 0)) --b;
  std::memcpy(dest, text + a, static_cast<std::size_t>(b - a));
  return b - a;
}

}  // namespace zor::basic
