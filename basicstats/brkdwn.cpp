#include "basicstats/brkdwn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "basicstats/core/anova.h"
#include "basicstats/core/engine.h"
#include "basicstats/modblk.h"
#include "basicstats/modscr.h"
#include "basicstats/rdcase.h"
#include "library/brkcap.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/varlst.h"
#include "library/windows.h"

namespace zor::basic {
namespace {

// A number in a field of w characters with dec decimals (shortened by the writer to fit); the
// figures of a 4-byte file keep the 7 digits its values hold, those of an 8-byte file and whole
// numbers get the writer's full precision.
std::string number(double v, int w, int dec, int flags = 0, bool wide = false) {
  char buf[40];
  const int digits = (flags & ConvFlag::IntFormat) != 0 || wide ? 14 : 7;
  const int n = FmtReal(v, flags, w, dec, std::span<char>(buf, sizeof buf), digits);
  return std::string(buf, static_cast<std::size_t>(std::max(0, n)));
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

void BDLABL(BdData& d) {
  d.labels.clear();
  d.labelBase.clear();
  for (std::size_t i = 0; i < d.ncodes.size(); ++i) {
    d.labelBase.push_back(static_cast<int>(d.labels.size()));
    for (int c = 1; c <= d.ncodes[i]; ++c) {
      std::array<char, 8> l;
      l.fill(' ');
      const std::string t = number(static_cast<double>(d.minimum[i]) + c - 1, 8, 0, ConvFlag::IntFormat);
      std::memcpy(l.data(), t.data(), std::min<std::size_t>(8, t.size()));
      d.labels.push_back(l);
    }
  }
}

void BDTXTL(BdData& d, int i, const std::vector<TxtEntry>& entries) {
  const auto k = static_cast<std::size_t>(i);
  for (const TxtEntry& e : entries) {
    const std::int32_t c = BDCODE(real4FromBits(le32(e.code)), d.minimum[k]);
    if (c < 1 || c > d.ncodes[k]) continue;
    std::memcpy(d.labels[static_cast<std::size_t>(d.labelBase[k] + c - 1)].data(), e.text, 8);
  }
}

int BDDECS(double value, int w, int most) {
  const double a = std::fabs(value);
  const int sign = value < 0.0 ? 1 : 0;
  int digits = 1;
  for (double t = 10.0; a >= t && digits < 40; t *= 10.0) ++digits;
  if (sign + digits >= w) return 0;
  int dec = std::min(most, w - sign - digits - 1);
  if (dec < 0) return 0;
  // Rounding to the kept decimals may carry into a new integer digit.
  const double scale = std::pow(10.0, dec);
  if (std::round(a * scale) / scale >= std::pow(10.0, digits) && dec > 0) --dec;
  return dec;
}

std::string BDFLST(const std::vector<std::int16_t>& numbers) {
  std::string s;
  for (std::size_t i = 0; i < numbers.size(); ++i) s += (i ? " " : "") + std::to_string(numbers[i]);
  return s;
}

std::vector<std::string> BDPRNL(int mode, const BdData& d, int dep, const std::vector<std::int16_t>& order,
                                const std::vector<std::int16_t>& positions, const std::string& names,
                                bool ssN1, int width) {
  std::vector<std::string> out;
  auto name = [&](int var) { return names.substr(static_cast<std::size_t>(var - 1) * 8, 8); };
  const int ni = d.indep.size(), nf = static_cast<int>(order.size());
  std::vector<std::int16_t> held(static_cast<std::size_t>(ni), 0);
  const BdCell total = BDPOOL(d, dep, held.data(), ssN1);
  const int depVar = d.depNumbers[static_cast<std::size_t>(dep)];
  out.push_back("Breakdown");
  out.push_back("Dependent variable: " + std::to_string(depVar) + " - " + name(depVar));
  out.push_back("Total: Mean= " + number(total.mean, 16, 14, 0, d.wide) + "; St.Dev.= " + number(total.sd, 16, 14, 0, d.wide) +
                "; N= " + number(total.n, 10, 0, ConvFlag::IntFormat));
  if (mode == 1) {
    std::string l = std::string("Independent variable") + (nf > 1 ? "s" : "") + ": ";
    for (int f = 0; f < nf; ++f) {
      const int v = d.indepNumbers[static_cast<std::size_t>(order[static_cast<std::size_t>(f)])];
      l += (f ? "; " : "") + std::string("var.") + std::to_string(v) + "-" + trimmed(name(v));
    }
    out.push_back(l);
  }
  StatLines st;
  const auto off = static_cast<std::size_t>(dep) * static_cast<std::size_t>(d.cells);
  BDANOV(nf, order.data(), ni, d.ncodes.data(), d.W.data() + off, d.M.data() + off, d.V.data() + off, st);
  for (int i = 0; i < st.count; ++i) out.push_back(trimmed(std::string(st.line[i], kStatLineLength)));
  out.emplace_back();
  if (mode == 1) return out;
  const int w = nf * 11 + 7 > width ? 10 : 11;
  auto rule = [&](char corner) {
    std::string r(static_cast<std::size_t>(nf * w + 9), '-');
    r.front() = r.back() = corner;
    if (w == 11)
      for (int j = 1; j < nf; ++j) r[static_cast<std::size_t>(j * w + 8)] = '+';
    return r;
  };
  auto row = [&](const std::string& head) {
    std::string r = head;
    r.resize(static_cast<std::size_t>(nf * w + 9), ' ');
    return r;
  };
  auto put = [&](std::string& r, int j, const std::string& text) {
    const auto at = static_cast<std::size_t>(j * w - w + 10);
    r.replace(at, std::min<std::size_t>(8, text.size()), text.substr(0, 8));
  };
  auto heading = [&] {
    out.push_back(rule('+'));
    std::string a = row("  indep"), b = row("  var");
    for (int j = 1; j <= nf; ++j) {
      const int v = d.indepNumbers[static_cast<std::size_t>(order[static_cast<std::size_t>(j - 1)])];
      put(a, j, "Var." + std::to_string(v));
      put(b, j, name(v));
    }
    out.push_back(a);
    out.push_back(b);
  };
  std::vector<std::int16_t> index(static_cast<std::size_t>(nf), 1);
  if (mode == 2) index = positions;
  heading();
  int first = 1;
  for (;;) {
    out.push_back(rule('+'));
    std::string code = row("  code"), mean = row("  Mean"), sd = row("  StDev"), n = row("  N");
    std::fill(held.begin(), held.end(), std::int16_t{0});
    for (int j = 1; j <= nf; ++j) {
      const auto f = static_cast<std::size_t>(order[static_cast<std::size_t>(j - 1)]);
      const std::int16_t c = index[static_cast<std::size_t>(j - 1)];
      held[f] = c;
      if (j < first) continue;
      const auto& l = d.labels[static_cast<std::size_t>(d.labelBase[f] + c - 1)];
      put(code, j, std::string(l.data(), 8));
      const BdCell cell = BDPOOL(d, dep, held.data(), ssN1);
      put(mean, j, number(cell.mean, 8, BDDECS(cell.mean, 8, 7), 0, d.wide));
      put(sd, j, number(cell.sd, 8, BDDECS(cell.sd, 8, 7), 0, d.wide));
      put(n, j, number(cell.n, 8, 0, ConvFlag::IntFormat));
    }
    for (auto* r : {&code, &mean, &sd, &n}) out.push_back(*r);
    if (mode == 2) break;
    int position = 0;
    if (CELNX2(nf, index.data(), order.data(), d.ncodes.data(), position) == 0) break;
    first = position;
  }
  out.push_back(rule('+'));
  out.emplace_back();
  return out;
}

}  // namespace zor::basic

namespace zor::basic {
namespace {

constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77;

// One key: plain code, or 1000 + scan code for an extended key.
int key() {
  int k = 0;
  NOECHO(k);
  if (k != 0) return k;
  NOECHO(k);
  return 1000 + k;
}

void text(int row, int column, const std::string& t) { CUPST(row, column, static_cast<int>(t.size()), t.c_str()); }

void reverse(int row, int column, const std::string& t) {
  REVERS();
  text(row, column, t);
  NORMAL();
}

// The run's dialog state.
struct Dialog {
  BdData* d = nullptr;
  std::string names;
  int dep = 0;                       // 0-based index into the dependent list
  std::vector<std::int16_t> order;   // 0-based factors, top band first
  std::vector<std::int16_t> pos;     // per band
  int current = 0;                   // 0-based band
  bool show = false;
  bool ssN1 = true;
  std::string name(int var) const { return names.substr(static_cast<std::size_t>(var - 1) * 8, 8); }
  std::int16_t codes(int band) const { return d->ncodes[static_cast<std::size_t>(order[static_cast<std::size_t>(band)])]; }
  // Cells held at the current codes of bands 0..last, the rest pooled; slotCode for band last.
  BdCell held(int last, int slotCode) const {
    std::vector<std::int16_t> h(d->ncodes.size(), 0);
    for (int b = 0; b <= last; ++b)
      h[static_cast<std::size_t>(order[static_cast<std::size_t>(b)])] =
          static_cast<std::int16_t>(b == last ? slotCode : pos[static_cast<std::size_t>(b)]);
    return BDPOOL(*d, dep, h.data(), ssN1);
  }
  std::string label(int band, int code) const {
    const auto f = static_cast<std::size_t>(order[static_cast<std::size_t>(band)]);
    return std::string(d->labels[static_cast<std::size_t>(d->labelBase[f] + code - 1)].data(), 8);
  }
};

// Steps bands 0..last forward (dir 1) or back (-1), the last fastest.
void step(Dialog& g, int last, int dir) {
  for (int b = last; b >= 0; --b) {
    auto& p = g.pos[static_cast<std::size_t>(b)];
    p = static_cast<std::int16_t>(p + dir);
    if (p >= 1 && p <= g.codes(b)) return;
    p = static_cast<std::int16_t>(dir > 0 ? 1 : g.codes(b));
  }
}

void printLine(const std::string& l) {
  CLRBUF();
  PUTSTR(1, static_cast<int>(std::min<std::size_t>(l.size(), 127)), l.c_str());
  PRTLIN();
}

void BDPRNT(int mode, Dialog& g) {
  PUSHSC(13, 10, 35, 3);
  CADRE(13, 10, 35, 3, 1);
  text(14, 12, "Wait...");
  const auto lines = BDPRNL(mode, *g.d, g.dep, g.order, g.pos, g.names, g.ssN1, B().lineWidth);
  if (mode == 3 || B().linesPerPage - B().linesUsed < 14) NEWPAG();
  // The table's heading rows follow its top rule; each block starts with a rule of its own.
  std::size_t head = lines.size();
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].rfind("  indep", 0) == 0) head = i - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The rule before a block: a page that is nearly full ends with it, the next one starts
    // with the heading rows again.
    const bool block = i > head + 3 && i + 1 < lines.size() && lines[i + 1].rfind("  code", 0) == 0;
    if (block && LOOKBR() == 1) {
      printLine(lines[i]);
      break;
    }
    if (block && B().linesPerPage - B().linesUsed < 6) {
      printLine(lines[i]);
      NEWPAG();
      for (std::size_t k = head; k < head + 3; ++k) printLine(lines[k]);
    }
    printLine(lines[i]);
  }
  RETRSC();
}

void showWindow(Dialog& g, int top) {
  const int row = top;
  CADRE(row, 56, 23, 6, 1);
  const BdCell c = g.held(g.current, g.pos[static_cast<std::size_t>(g.current)]);
  text(row + 1, 58, "code= " + g.label(g.current, g.pos[static_cast<std::size_t>(g.current)]));
  text(row + 2, 58, "M = " + number(c.mean, 16, 14, 0, g.d->wide));
  text(row + 3, 58, "S = " + number(c.sd, 16, 14, 0, g.d->wide));
  text(row + 4, 58, "N = " + number(c.n, 10, 0, ConvFlag::IntFormat));
}

void drawTable(Dialog& g, bool compact) {
  const int nf = static_cast<int>(g.order.size());
  const int height = compact ? 3 * nf + 3 : 5 * nf + 1;
  CLSSUB(1, 1, 80, LINEND(1));
  CADRE(1, 1, 79, height, 2);
  const int depVar = g.d->depNumbers[static_cast<std::size_t>(g.dep)];
  reverse(1, 3, " BREAKDOWN: v" + std::to_string(depVar) + " - " + g.name(depVar));
  int row = 2;
  std::vector<int> rules;
  for (int b = 0; b < nf; ++b) {
    const bool full = !compact || b == nf - 1;
    const int var = g.d->indepNumbers[static_cast<std::size_t>(g.order[static_cast<std::size_t>(b)])];
    text(row, 3, "v" + std::to_string(var) + " - " + g.name(var));
    text(row + 1, 3, "Mean:");
    if (full) {
      text(row + 2, 3, "St.Dev.:");
      text(row + 3, 3, "N:");
    }
    const int rows = full ? 4 : 2;
    for (int r = 0; r < rows; ++r) CUPCH(row + r, 19, 179);
    if (b == nf - 1) {
      VLINE(179, 179, 179, row, 31, rows);
      VLINE(179, 179, 179, row, 67, rows);
    }
    for (int s = 1; s <= 5; ++s) {
      if (b < nf - 1 && (s == 1 || s == 5)) continue;
      const int code = g.pos[static_cast<std::size_t>(b)] + s - 3;
      if (code < 1 || code > g.codes(b)) continue;
      const int col = 21 + 12 * (s - 1);
      const BdCell c = g.held(b, code);
      if (s == 3) {
        if (b == g.current) REVERS(); else SETTT2();
      }
      text(row, col, g.label(b, code));
      text(row + 1, col, number(c.mean, 8, BDDECS(c.mean, 8, 3), 0, g.d->wide));
      if (full) {
        text(row + 2, col, number(c.sd, 8, BDDECS(c.sd, 8, 3), 0, g.d->wide));
        text(row + 3, col, number(c.n, 8, 0, ConvFlag::IntFormat));
      }
      NORMAL();
    }
    row += rows;
    if (b < nf - 1) {
      HLINE(199, 196, 182, row, 1, 79);
      rules.push_back(row);
    }
    ++row;
  }
  // The middle slots' column, framed from top to bottom.
  for (int column : {43, 55}) {
    VLINE(209, 179, 207, 1, column, height);
    for (int r : rules) CUPCH(r, column, 197);
  }
  reverse(LINEND(0), 43, " p-Print  s-Show  t-sTatistics  <esc> ");
  const int below = LINEND(0) - height;
  if (g.show) showWindow(g, below > 6 ? LINEND(6) : 2 + (compact ? 3 : 5) * g.current);
}

void statistics(Dialog& g, int height) {
  std::vector<std::int16_t> none(g.d->ncodes.size(), 0);
  const BdCell t = BDPOOL(*g.d, g.dep, none.data(), g.ssN1);
  StatLines st;
  const auto off = static_cast<std::size_t>(g.dep) * static_cast<std::size_t>(g.d->cells);
  BDANOV(static_cast<int>(g.order.size()), g.order.data(), static_cast<int>(g.d->ncodes.size()), g.d->ncodes.data(),
         g.d->W.data() + off, g.d->M.data() + off, g.d->V.data() + off, st);
  const int base = LINEND(0) - height > 6 ? LINEND(6) : 2;
  const int top = std::max(1, base - st.count - 2), h = st.count + 8;
  PUSHSC(top, 31, 49, h);
  CADRE(top, 31, 49, h, 1);
  text(top + 1, 33, "Total:");
  text(top + 2, 33, "M = " + number(t.mean, 16, 14, 0, g.d->wide));
  text(top + 3, 33, "S = " + number(t.sd, 16, 14, 0, g.d->wide));
  text(top + 4, 33, "N = " + number(t.n, 10, 0, ConvFlag::IntFormat));
  HLINE(195, 196, 180, top + 5, 31, 49);
  text(top + 6, 33, "Statistics:");
  for (int i = 0; i < st.count; ++i) text(top + 7 + i, 33, std::string(st.line[i], 45));
  reverse(top + h - 1, 33, " w-print window;  <esc> to table");
  const int k = key();
  RETRSC();
  if ((k == 'w' || k == 'W') && OUTCHK()) BDPRNT(1, g);
}

void BDTAB(Dialog& g) {
  const int nf = static_cast<int>(g.order.size());
  const bool compact = LINEND(1) < 5 * nf + 1;
  const int height = compact ? 3 * nf + 3 : 5 * nf + 1;
  g.current = nf - 1;
  PUSSCR(1);
  for (;;) {
    drawTable(g, compact);
    const int k = key();
    if (k == 27) break;
    if (k == 1000 + kRight) step(g, g.current, 1);
    else if (k == 1000 + kLeft) step(g, g.current, -1);
    else if (k == 1000 + kUp) g.current = g.current == 0 ? nf - 1 : g.current - 1;
    else if (k == 1000 + kDown) g.current = g.current == nf - 1 ? 0 : g.current + 1;
    else if (k == 's' || k == 'S') g.show = !g.show;
    else if (k == 't' || k == 'T') statistics(g, height);
    else if ((k == 'p' || k == 'P') && OUTCHK()) {
      CLEARX(LINEND(0), 1, 80);  // the prompt takes the bottom line alone
      reverse(LINEND(0), 1, " PRINT: c-Column  a-All  <cr>-All  <esc> ");
      const int m = key();
      if (m == 'c' || m == 'C') BDPRNT(2, g);
      else if (m == 'a' || m == 'A' || m == 13) BDPRNT(3, g);
      CLEARX(LINEND(0), 1, 80);
    }
  }
  RETRSC();
}

std::string listText(const std::vector<std::int16_t>& order, const BdData& d) {
  std::vector<std::int16_t> v;
  for (auto f : order) v.push_back(d.indepNumbers[static_cast<std::size_t>(f)]);
  return BDFLST(v);
}

void drawDialog(Dialog& g) {
  CLSSUB(1, 1, 80, 11);
  CADRE(1, 1, 80, 11, 2);
  HLINE(204, 205, 185, 3, 1, 80);
  HLINE(204, 205, 185, 9, 1, 80);
  text(2, 6, "Breakdown");
  reverse(10, 22, " <cr>-display   <Ctrl>+<cr>-print ALL    F9-help   <esc> ");
  text(5, 4, "d - Dependent variable:");
  text(7, 4, "r - Reorder or select independent variables");
  const int v = g.d->depNumbers[static_cast<std::size_t>(g.dep)];
  CLEARX(5, 29, 40);
  text(5, 29, std::to_string(v) + " - " + g.name(v));
  CLEARX(22, 1, 80);
  reverse(22, 2, " Independent variables: ");  // the label of the factor numbers under it
  CLEARX(23, 1, 80);
  text(23, 3, listText(g.order, *g.d));
}

// A list in the entry window; 0 taken, 1 Esc.
int entry(const char* prompt, int capacity, int variables, std::vector<std::int16_t>& out, const std::string& start = {}) {
  static char field[152];
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, start.data(), std::min(start.size(), sizeof field));
  for (;;) {
    std::vector<std::int16_t> list(static_cast<std::size_t>(capacity) + 8);
    int count = 0;
    PUSHSC(18, 1, 80, 4);
    const int rc = GETVLS(18, prompt, "; (eg: \"5 7-9 2\" or \"*\" and <cr>)", field, 152, count, list.data(), capacity, variables);
    RETRSC();
    if (rc != 0) return 1;
    if (count == 0) continue;
    out.assign(list.begin(), list.begin() + count);
    return 0;
  }
}

void BDDLG(Dialog& g, int variables) {
  g.dep = 0;
  g.order.clear();
  for (int i = 0; i < g.d->indep.size(); ++i) g.order.push_back(static_cast<std::int16_t>(i));
  g.pos.assign(g.order.size(), 1);
  PUSSCR(1);
  for (;;) {
    drawDialog(g);
    const int k = key();
    if (k == 27) break;
    if (k == 13) BDTAB(g);
    else if (k == 10) {
      const int keep = g.dep;
      if (OUTCHK())
        for (g.dep = 0; g.dep < g.d->dep.size(); ++g.dep) BDPRNT(3, g);
      g.dep = keep;
    } else if (k == 'd' || k == 'D') {
      std::int32_t v = g.d->depNumbers[static_cast<std::size_t>(g.dep)];
      while (EDNUM(5, 29, "", v, 1, variables) == 0) {
        const auto& l = g.d->depNumbers;
        const auto it = std::find(l.begin(), l.end(), v);
        if (it != l.end()) {
          g.dep = static_cast<int>(it - l.begin());
          break;
        }
        BEEP(1);
        DSPL21(" This variable is not in the list of dependent variables.", 57);
      }
    } else if (k == 'r' || k == 'R') {
      std::vector<std::int16_t> list;
      for (;;) {
        if (entry("Select and/or reorder independent variables:", g.d->indep.size(), variables, list,
                  listText(g.order, *g.d)) != 0)
          break;
        std::vector<std::int16_t> order;
        for (auto v : list) {
          const auto& l = g.d->indepNumbers;
          const auto it = std::find(l.begin(), l.end(), v);
          if (it == l.end()) break;
          order.push_back(static_cast<std::int16_t>(it - l.begin()));
        }
        if (order.size() != list.size()) {
          BEEP(1);
          DSPL21(" This variable is not in the independent variable list.", 55);
          continue;
        }
        g.order = order;
        g.pos.resize(order.size(), 1);
        // A kept position past the new factor's codes starts again at 1.
        for (std::size_t b = 0; b < order.size(); ++b)
          if (g.pos[b] > g.codes(static_cast<int>(b))) g.pos[b] = 1;
        break;
      }
    }
  }
  RETRSC();
}

void rangeWindow(const BdData& d, const std::string& names) {
  const int ni = d.indep.size();
  PUSHSC(5, 5, 34, ni + 4);
  CADRE(5, 5, 34, ni + 4, 1);
  reverse(5, 7, " Independent variables: ");
  text(6, 7, "Var Name   Minimum    Range");
  HLINE(195, 196, 180, 7, 5, 34);
  for (int i = 0; i < ni; ++i) {
    const auto slot = static_cast<std::size_t>(d.indep.slot[static_cast<std::size_t>(i)]);
    text(8 + i, 7, names.substr(slot * 8, 8));
    CUPCH(8 + i, 16, '|');
    CUPCH(8 + i, 27, '|');
    text(8 + i, 18, number(d.minimum[static_cast<std::size_t>(i)], 8, 0, ConvFlag::IntFormat));
    const auto n = d.ncodes[static_cast<std::size_t>(i)];
    text(8 + i, 29, n >= kBdMaxCells ? std::string("32000 +") : std::to_string(n));
  }
  BEEP(1);
  DSPL21(" MORE THAN 5000 CELLs", 21);
  RETRSC();
}

VarList listOf(const std::vector<std::int16_t>& vars, const VarList& all) {
  VarList l;
  for (auto v : vars) {
    l.slot.push_back(all.slot[static_cast<std::size_t>(v - 1)]);
    l.mdcode.push_back(all.mdcode[static_cast<std::size_t>(v - 1)]);
  }
  return l;
}

}  // namespace

int BDMAIN() {
  const int variables = BAS().variables, width = ZOR88().width;
  const DatsecBlock& ds = DATSEC();
  VarList all;
  for (int v = 0; v < variables; ++v) {
    all.slot.push_back(v);
    std::array<std::uint8_t, 8> md{};
    std::memcpy(md.data(), ds.missing + static_cast<std::size_t>(v) * 8, static_cast<std::size_t>(width));
    all.mdcode.push_back(md);
  }
  DataFileCases src;
  return BDMAIN(src, all, std::string(ds.names, sizeof ds.names), BAS().sdDivisor == 1);
}

int BDMAIN(CaseSource& src, const VarList& all, const std::string& names, bool ssN1) {
  const int variables = all.size();
  Dialog g;
  g.names = names;
  g.ssN1 = ssN1;
  for (;;) {
    BdData d;
    if (entry("Enter independent variable list", std::min(kBdMaxIndep, variables), variables, d.indepNumbers) != 0)
      return 1;
    d.indep = listOf(d.indepNumbers, all);
    reverse(22, 2, " Independent variables: ");
    CLEARX(23, 1, 80);
    text(23, 3, BDFLST(d.indepNumbers));
    const int rc = BDPAS1(src, d);
    if (rc == 1) return 1;
    if (rc == 2) {
      BEEP(1);
      msgs21(24);
      return 1;
    }
    const int maxdep = BDMAXD(variables, d.cells);
    if (maxdep == 0) {
      rangeWindow(d, g.names);
      continue;
    }
    BDLABL(d);
    for (int i = 0; i < d.indep.size(); ++i) {
      std::vector<TxtEntry> entries;
      std::int32_t labels = 0;
      const int t = readTextValues(d.indepNumbers[static_cast<std::size_t>(i)], entries, labels);
      if (t == 2) return 1;
      if (t == 0) BDTXTL(d, i, entries);
    }
    g.d = &d;
    for (;;) {
      const std::string prompt = "Enter dependent variable list, (up to " + number(maxdep, 3, 0, ConvFlag::IntFormat) + " variables)";
      PUSHSC(16, 1, 80, 4);
      CADRE(16, 1, 80, 4, 1);
      text(16, 3, " Dependent variables: ");
      const int e = entry(prompt.c_str(), maxdep, variables, d.depNumbers);
      RETRSC();
      if (e != 0) break;
      d.dep = listOf(d.depNumbers, all);
      if (BDPAS2(src, d) != 0) return 1;
      BDDLG(g, variables);
    }
  }
}

}  // namespace zor::basic
