#include "basicstats/resmnu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "basicstats/resbrw.h"
#include "basicstats/sigmark.h"
#include "basicstats/core/sink.h"
#include "library/conv.h"
#include "library/editln.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"


namespace zor::basic {
namespace {

constexpr int kMenuRow = 12, kMenuSpacing = 2, kMenuColumn = 10;
constexpr int kRightLabel = 46, kRightValue = 59, kLeftValue = 30;
constexpr int kF8 = 66;

int lastItem = 1;  // the panel's last chosen item, kept across calls

void text(int row, int column, const std::string& s) {
  CUPST(row, column, static_cast<int>(s.size()), s.c_str());
}

std::string number(std::int32_t n) { return std::to_string(n); }

std::string alphaText(float a) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(a));
  return buf;
}

// The significant part of a blank-padded text.
std::string trimmed(const std::string& s) {
  const auto end = s.find_last_not_of(" \0", std::string::npos, 2);
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool alphaItem(const ResPanel& p, const std::string& item) {
  return p.layout != ResLayout::Pairs && item[0] == 'l';
}

// The return code of a chosen item (1-based).
int actionOf(const ResPanel& p, int item) {
  if (p.tTests) return 3;
  if (p.layout == ResLayout::Pairs) return item;
  static const int map[] = {0, 2, 4, 3, 1};
  return item <= 4 ? map[item] : 0;
}

void warningLine(const Engine& e) {
  const int code = e.warningCode;
  if (code <= 0) return;
  std::string w = " WARNING: ";
  if (code & 2) w += "zero variances ";
  if (code == 3) w += "& ";
  if (code & 1) w += "more than 50% MD cases ";
  ShowRevMsg(25, 1, w, 0);
}

int defaultBrowser(MsdTable& t);

}  // namespace

std::vector<std::string> RESMEN(const ResPanel& p) {
  const Engine& e = *p.engine;
  std::vector<std::string> items;
  if (p.tTests) {
    items.push_back("r - review t-tests");
    if (p.layout != ResLayout::Pairs) items.push_back("l - alpha Level:");
    return items;
  }
  if (p.layout == ResLayout::Pairs) {
    items = {"c - Correlations, means and std.dev.", "r - coRRelations and regression functions",
             "m - Means and st.dev. for all cases"};
  } else {
    const bool pw = e.opt.pairwise;
    items = {std::string("c - Correlations") + (pw ? " (full multi-layered matrix)" : ""),
             "l - alpha Level:", "e - correlations (Extended report format matrix)",
             std::string("m - Mean and st.dev. ") + (pw ? "(computed for all accepted cases)" : "")};
  }
  if (p.maySave && e.warningCode <= 1) items.push_back("s - Save correlation matrix");
  return items;
}

namespace {

// One text of the header at its screen row and column.
struct HeaderText {
  int row, column;
  std::string text;
};

// The header's texts; `separator` tells whether a line goes under them (no selection).
std::vector<HeaderText> headerTexts(const ResPanel& p, bool& separator) {
  const Engine& e = *p.engine;
  std::vector<HeaderText> t;
  int row = 4;
  auto left = [&](const char* label, const std::string& value) {
    t.push_back({row, 3, label});
    t.push_back({row++, kLeftValue, value});
  };
  left("file name:", trimmed(p.fileName));
  left("No. of cases in data file:", number(p.fileCases));
  if (p.selection) left("No. of cases selected:", number(e.jobopt.casesRead));
  left("No. of valid cases:", number(e.jobopt.validCases));
  row = 4;
  auto right = [&](const char* label, const char* value) {
    t.push_back({row, kRightLabel, label});
    t.push_back({row++, kRightValue, value});
  };
  if (!p.tTests) right("mode:", e.opt.crossProducts ? "crossproduct" : "standard");
  right("precision:", e.opt.doublePrecision ? "double" : "single");
  right("MD deletion:", e.opt.pairwise ? "pairwise" : "casewise");
  separator = !p.selection;
  if (p.selection) {
    std::string cond = p.condition;
    cond.resize(152, ' ');
    t.push_back({8, 3, std::string(p.include ? " IN" : " EX") + "CLUDE if "});
    t.push_back({9, 3, cond.substr(0, 76)});
    t.push_back({10, 3, cond.substr(76, 76)});
  }
  std::stable_sort(t.begin(), t.end(), [](const HeaderText& x, const HeaderText& y) { return x.row < y.row; });
  return t;
}

// The header lines into the report, screen column 3 at position 1.
void reportHeader(const std::vector<HeaderText>& t) {
  for (std::size_t k = 0; k < t.size();) {
    CLRBUF();
    const int row = t[k].row;
    for (; k < t.size() && t[k].row == row; ++k)
      PUTSTR(t[k].column - 2, static_cast<int>(t[k].text.size()), t[k].text.c_str());
    PAGCHK();
  }
}

}  // namespace

void RESHDR(const ResPanel& p, const char* title, int length) {
  CADREB(1, 1, 80, 24, 2);
  NORMAL();
  text(2, std::max(2, (80 - length) / 2 + 1), std::string(title, static_cast<std::size_t>(length)));
  bool separator;
  for (const HeaderText& h : headerTexts(p, separator)) text(h.row, h.column, h.text);
  if (separator) HLINE(CHARAC[1][6], CHARAC[1][1], CHARAC[1][7], 8, 1, 80);
}

void RESHDO(const ResPanel& p, const std::string& title) {
  CLRBUF();
  PUTSTR(1, static_cast<int>(title.size()), title.c_str());
  PAGCHK();
  bool separator;
  reportHeader(headerTexts(p, separator));
}

int RESMNU(ResPanel& p, const char* title, int length) {
  Engine& e = *p.engine;
  const float saved = *p.alpha;
  const ZorBlock& z = ZOR();
  if ((z.outputDest == 2 || z.outputDest == 3) && z.reportStyle > 1 && e.jobopt.firstShow) {
    bool separator;
    reportHeader(headerTexts(p, separator));
  }
  e.jobopt.firstShow = false;
  PUSHSC(1, 1, 80, 25);
  RESHDR(p, title, length);
  int rc = 4;
  if (e.jobopt.validCases == 0 || e.jobopt.status == 4) {
    // The same route as the computation's own report of these, so they show once.
    currentSink().message(e.jobopt.validCases == 0 ? 31 : 32);
    RETRSC();
    return rc;
  }
  warningLine(e);
  const std::vector<std::string> items = RESMEN(p);
  const int n = static_cast<int>(items.size());
  const auto descriptor = menuDescriptor(kMenuRow, kMenuSpacing, {{kMenuColumn, items}});
  const auto grid = menuGrid(descriptor.data(), n);
  int current = std::clamp(lastItem, 1, n);
  for (;;) {
    int row = current, column = 1, key = 0, exit = 0;
    std::uint32_t marks = 0;
    NEWM89(0, 1, 1, key, row, column, n, 1, 0, descriptor.data(), grid.data(), marks, current, exit);
    for (int k = 0; k < n; ++k)
      if (alphaItem(p, items[static_cast<std::size_t>(k)])) {
        NORMAL();
        text(kMenuRow + kMenuSpacing * k, kMenuColumn + static_cast<int>(items[static_cast<std::size_t>(k)].size()) + 1,
             alphaText(*p.alpha));
      }
    NOECHO(key);
    if (key == 255) continue;
    if (key == 27) break;
    if (key == 0) {
      NOECHO(key);
      row = current;
      NEWM89(0, 0, 1, key, row, column, n, 1, 0, descriptor.data(), grid.data(), marks, current, exit);
      continue;
    }
    int chosen = 0;
    if (key == 13 || key == ' ') {
      chosen = current;
    } else {
      for (int k = 0; k < n && !chosen; ++k)
        if (std::tolower(key) == items[static_cast<std::size_t>(k)][0]) chosen = k + 1;
    }
    if (!chosen) continue;
    current = lastItem = chosen;
    if (alphaItem(p, items[static_cast<std::size_t>(chosen - 1)])) {
      ALPHED(kMenuRow + kMenuSpacing * (chosen - 1), *p.alpha);
      continue;
    }
    rc = actionOf(p, chosen);
    break;
  }
  // Back to the job panel the screen under the panel returns; a chosen table opens over it.
  if (rc == 4)
    RETRSC();
  else
    DROPSC();
  if (*p.alpha != saved) {
    // Marks for the new level, or none at level 0.
    SIGBLK().alpha = *p.alpha;
    SIGSQR();
  }
  return rc;
}

void resetResultsPanel() { lastItem = 1; }

int ALPHED(int row, float& alpha) {
  constexpr int kWidth = 8, kColumn = kMenuColumn + 17;
  const int r = row + 5;
  PUSHSC(r, kMenuColumn, 60, 1);
  NORMAL();
  text(r, kMenuColumn, "new alpha level:");
  char field[kWidth];
  const std::string now = alphaText(alpha);
  std::memset(field, ' ', kWidth);
  std::memcpy(field, now.data(), std::min<std::size_t>(now.size(), kWidth));
  int result = 1;
  for (;;) {
    // The first printable key replaces the text, on every new try.
    int mode = -1, key = 0, c = 1, e = kWidth;
    EDITLM(mode, key, r, kColumn, field, kWidth, kWidth, c, e);
    if (key == 27) break;
    if (key != 13) continue;
    double typed = 0.0;
    bool ok = false, overflow = false;
    READWH(ReadKind::Real8, &typed, std::span<const char>(field, kWidth), kWidth, ok, overflow);
    if (!ok) {
      BEEP(1);
      continue;
    }
    const ParsedNumber v{typed, 0};
    // The entry in ten-thousandths, kept within 32 bits for the range check.
    const double scaled = std::clamp(std::trunc(v.real * 10000.0), -1e9, 1e9);
    if (RANGCK(r, kColumn + kWidth + 2, static_cast<std::int32_t>(scaled), 0, 10000)) continue;
    alpha = static_cast<float>(v.real);
    result = 0;
    break;
  }
  RETRSC();
  return result;
}

std::string NCSLIN(const Engine& e, bool weighted, int& width) {
  std::string s = std::string(weighted ? "N. of (w) Cases =" : "N. of Cases =") + " " + number(e.jobopt.validCases);
  if (e.jobopt.casesRead != e.jobopt.validCases) s += " [from " + number(e.jobopt.casesRead) + "]";
  width = std::max(width, static_cast<int>(s.size()));
  return s;
}

std::string MDLINE(const Engine& e, bool weighted, int& width) {
  std::string s = NCSLIN(e, weighted, width) + "  (MD " + (e.opt.pairwise ? "pairwise" : "casewise") + " deleted)";
  width = std::max(width, static_cast<int>(s.size()));
  return s;
}

MsdBrowser& msdBrowser() {
  static MsdBrowser browser = defaultBrowser;
  return browser;
}

void MSDTAB(const ResPanel& p, bool eightByte, int nv, const void* mean, const void* sd,
            const std::int32_t* counts, const char* names, int nameLength) {
  const Engine& e = *p.engine;
  const auto rows = static_cast<std::size_t>(nv);
  std::vector<float> v4;
  std::vector<double> v8;
  auto fill = [&](auto& v, const auto* m, const auto* s) {
    v.resize(3 * rows);
    for (std::size_t r = 0; r < rows; ++r) {
      v[r] = m[r];
      v[rows + r] = s[r];
      v[2 * rows + r] = static_cast<std::remove_reference_t<decltype(v[0])>>(counts[r]);
    }
  };
  MsdTable t;
  t.rows = nv;
  t.values8 = eightByte;
  if (eightByte) {
    fill(v8, static_cast<const double*>(mean), static_cast<const double*>(sd));
    t.values = v8.data();
  } else {
    fill(v4, static_cast<const float*>(mean), static_cast<const float*>(sd));
    t.values = v4.data();
  }
  for (int r = 0; r < nv; ++r) {
    std::string name(names + static_cast<std::ptrdiff_t>(r) * nameLength, static_cast<std::size_t>(nameLength));
    name.resize(8, ' ');
    t.rowHeads += name;
  }
  const bool n1 = e.opt.ssN1;
  t.upperHeads = std::string("  Mean  ") + (n1 ? "St. Dev." : "st. dev.") + "    N   ";
  t.lowerHeads = std::string(24, ' ');
  constexpr char kTitle[] = "Means and Standard Deviations";
  int width = static_cast<int>(sizeof kTitle) - 1;
  std::string lines[3] = {kTitle, MDLINE(e, p.weighted, width),
                          n1 ? "        " : " [SS/N] "};
  for (auto& l : lines) {
    l.resize(62, ' ');
    t.titles += l;
  }
  t.titleWidth = width;
  t.cellWidth = eightByte ? 16 : 8;
  t.formats[2] = static_cast<std::int8_t>(eightByte ? -12 : -6);  // codes 244 and 250
  t.options = eightByte ? 0x2400 : 0x2000;
  TableBackdrop backdrop;
  for (;;) {
    backdrop.beforeTable();
    if (msdBrowser()(t) != kF8) break;
    t.cellWidth = 24 - t.cellWidth;
    t.formats[2] = static_cast<std::int8_t>(t.cellWidth == 16 ? -12 : -6);
  }
}

namespace {

// The result-table browser on the means table; the key that ended the browse.
int defaultBrowser(MsdTable& m) {
  ResTable t;
  std::vector<char> cells(static_cast<std::size_t>(m.rows) * 3 * static_cast<std::size_t>(m.cellWidth), ' ');
  t.values = m.values;
  t.cells = cells.data();
  t.formats = m.formats;
  t.upperHeads = m.upperHeads.c_str();
  t.lowerHeads = m.lowerHeads.c_str();
  t.rowHeads = m.rowHeads.c_str();
  t.titles = m.titles.c_str();
  t.ld = t.rows = m.rows;
  t.ld2 = t.columns = 3;
  t.columnsToShow = 3;
  t.cellWidth = m.cellWidth;
  t.cellTextLength = m.cellWidth;
  t.titleWidth = m.titleWidth;
  t.options = m.options;
  RESBRW(t);
  return t.key;
}

}  // namespace

}  // namespace zor::basic
