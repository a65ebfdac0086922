// The job panel (see jobpnl.h).
#include "basicstats/jobpnl.h"
#include "basicstats/probcal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basicstats/brkdwn.h"
#include "basicstats/datfil.h"
#include "basicstats/modblk.h"
#include "basicstats/modrpt.h"
#include "basicstats/rdcase.h"
#include "basicstats/resbrw.h"
#include "basicstats/selfile.h"
#include "library/selrec.h"
#include "basicstats/specsc.h"
#include "library/editln.h"
#include "library/expcmp.h"
#include "library/menuh0.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/varlst.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "library/coutprn.h"
#include "library/filmem.h"

namespace zor::basic {
namespace {

constexpr int kTextLength = 152;
constexpr int kStripRow = 19;
constexpr int kEntryRow = 17;  // variable-list entry window (six rows), over the strip
constexpr int kOptionRow = 16;
constexpr const char* kListHint = "; (eg: \"5 7-9 2\" or \"*\" and <cr>)";

// Options of a page: first row, spacing, the menu's columns and their texts.
struct PageMenu {
  std::vector<MenuColumn> columns;
};

const PageMenu& pageMenu(int page) {
  static const PageMenu menus[9] = {
      {},
      {{{6,
         {"d - Descriptive statistics", "b - Breakdowns", "c - Correlations",
          "t - T-test for dependent samples", "i - t-test for Independent samples"}},
        {46, {"s - SD =", "p - Probability calculator"}}}},
      {{{6, {"v - select Variables:", "c - Confidence level for intervals of mean:",
             "s - compute Skewness & kurtosis:"}}}},
      {},
      {{{6, {"q - sQuare correlation matrix (one var.list)", "c - Correlation matrix (two var.lists)",
             "s - Single correlations (one list of var.pairs)"}}}},
      {{{6, {"q - sQuare t-test matrix (one var. list)", "t - T-test matrix (two var. lists)",
             "s - Single t-tests (one list of var. pairs)"}}}},
      {{{6, {"i - independent variable no.:", "a - 1-st indep. var. code:", "b - 2-nd indep. var. code:",
             "q - dependent variables:"}}}},
      {},
      {{{53, {"f - F-test", "t - T-test", "n - Normal", "c - Chi\xFD", "r - coRR", "o - r \x1A z",
              "d - (r1-r2)", "% - (%1-%2)", "s - Single"}}}},
  };
  return menus[page];
}

const char* kPageTitles[9] = {"", "", "Descriptive Statistics", "", "Correlations",
                              "T-Test for dependent samples", "T-Test for independent samples", "", ""};
constexpr int kPageJob[9] = {0, 0, kJobDescriptive, 5, kJobCorrelations, kJobDependentT, kJobIndependentT, 0, 7};

struct BottomItem {
  int column;
  const char* text;
  int hot;
};
constexpr BottomItem kBottom[4] = {
    {5, "define DATA FILE", 8}, {25, "SELECT JOB", 8}, {39, "SELECT VARIABLES", 8}, {59, "<cr> - execute", 1}};

struct Panel {
  int page = 1;
  int current = 1;      // current option of the page menu
  int lineCurrent = 0;  // current item of the option line (0: in the page's options)
  int bottomRow = 15;
  std::vector<std::uint8_t> pairBits;
  int pairN = 0;
  int pairAttr[4] = {0, 0, 0, 0};
  char text[kTextLength];
  char other[kTextLength];
  int textLength = 1, otherLength = 1;
  float alphaForProcedure = 0.05f;
  int lastListKind = kNoList;
  bool noFileShown = false;  // "First define input file " stands on the header row
  Panel() {
    std::memset(text, ' ', sizeof text);
    std::memset(other, ' ', sizeof other);
  }
};
Panel& panel() {
  static Panel p;
  return p;
}

// The bottom menu's row, kept in ZOR's module options (the progress display takes its row from
// there) and for the report header.
void setBottomRow(int row) {
  panel().bottomRow = row;
  ZOR().moduleOptions[6] = static_cast<std::int16_t>(row);
  BAS().bottomRow = static_cast<std::int16_t>(row);
}

int menuCount(int page) {
  int n = 0;
  for (const auto& c : pageMenu(page).columns) n += static_cast<int>(c.texts.size());
  return n;
}

std::string menuText(int page, int k) {
  for (const auto& c : pageMenu(page).columns) {
    if (k <= static_cast<int>(c.texts.size())) return c.texts[static_cast<std::size_t>(k - 1)];
    k -= static_cast<int>(c.texts.size());
  }
  return "";
}

void paintMenu(int page, int current) {
  if (menuCount(page) == 0) return;
  int firstRow = page == 8 ? 9 : 5;
  int spacing = page == 8 ? 1 : 2;
  auto descriptor = menuDescriptor(firstRow, spacing, pageMenu(page).columns);
  GTMJOB(current, 0, descriptor.data(), ATTRIB()[6], ATTRIB()[3]);
}

// The option of the page whose hot letter is the key, 0 none.
int optionOf(int page, int key) {
  for (int k = 1; k <= menuCount(page); ++k)
    if (menuText(page, k)[0] == key) return k;
  return 0;
}

// The option line of pages 4, 5 and 6: deletion, precision, mode.
int lineItems(int page) { return page == 4 ? 3 : page == 5 ? 2 : page == 6 ? 1 : 0; }

void writeAt(int row, int column, const std::string& text) {
  CUPST(row, column, static_cast<int>(text.size()), text.c_str());
}

bool haveFile() { return ZOR().dataFileState == 3; }

bool haveList() {
  const auto& jo = jobOptions();
  if (jo.listKind == kNoList || jo.nvars == 0) return false;
  if (panel().page == 6 && jo.independent == 0) return false;
  return true;
}

int markedItem() {
  const Panel& p = panel();
  if (!haveFile()) return 1;
  if (p.page == 1) return p.current == 6 ? 2 : 4;
  return haveList() ? 4 : 3;
}

void drawBottom() {
  const Panel& p = panel();
  if (p.page == 8) return;
  int marked = markedItem();
  for (int i = 0; i < 4; ++i) {
    const auto& b = kBottom[i];
    HOTITM(p.bottomRow, b.column, b.text, static_cast<int>(std::strlen(b.text)), b.hot, marked == i + 1);
  }
  NORMAL();
}

void drawFormula() {
  SETTT2();
  const char* formula = sdDivisor() == 1 ? "\xFB(\xE4" "d\xFD/(n-1))" : "\xFB(\xE4" "d\xFD/n)    ";
  CUPST(5, 56, 12, formula);
  NORMAL();
}

void clearWorkArea() {
  NORMAL();
  CLSSUB(4, 2, 78, 13);
}

void drawOptionLine() {
  const Panel& p = panel();
  const auto& s = panelSettings();
  int items = lineItems(p.page);
  if (items == 0) return;
  NORMAL();
  CLEARX(kOptionRow, 2, 78);
  auto item = [&](int k, int column, const char* label, int valueColumn, bool flag, const char* words, int first) {
    if (p.lineCurrent == k) REVERS();
    else NORMAL();
    CUP(kOptionRow, column);
    HOTWRD(static_cast<int>(std::strlen(label)), label);
    NORMAL();
    CUP(kOptionRow, valueColumn);
    PGWORD(flag, static_cast<int>(std::strlen(words)), first, words);
  };
  item(1, 5, "deletion MD:", 18, s.deletion != 0, "PAIRWISECASEWISE", 8);
  if (items >= 2) item(2, 34, "precision:", 46, s.precision != 0, "DOUBLESINGLE", 6);
  if (items >= 3) item(3, 60, "mode:", 67, s.corrMode != 0, "STANDARDCROSSPR.", 8);
}

void drawListValue() {
  const Panel& p = panel();
  const auto& jo = jobOptions();
  if (p.page != 4 && p.page != 5) return;
  const int rows[3] = {5, 7, 9}, columns[3] = {51, 45, 54};
  for (int k = 0; k < 3; ++k) {
    NORMAL();
    CLEARX(rows[k], columns[k], 15);
    if (jo.listKind != k + 1 || jo.nvars == 0) continue;
    char v[24];
    if (k == 2) std::snprintf(v, sizeof v, ": [%d] ", jo.listLength);
    else std::snprintf(v, sizeof v, ": [%d*%d] ", jo.listLength, jo.rowLength);
    SETTT2();
    writeAt(rows[k], columns[k], v);
  }
  NORMAL();
}

void drawDescriptiveValues() {
  const auto& s = panelSettings();
  const auto& jo = jobOptions();
  SETTT2();
  char v[16];
  std::snprintf(v, sizeof v, "%-4d", jo.listKind == kPlainList ? jo.nvars : 0);
  CUPST(5, 29, 4, v);
  std::snprintf(v, sizeof v, "%-6.4f", 1.0 - static_cast<double>(s.alpha == 0.0f ? 0.05f : s.alpha));
  CUPST(7, 51, 6, v);
  CUPST(9, 40, 3, s.skewness == 2 ? "YES" : "NO ");
  NORMAL();
}

void drawIndependentValues() {
  auto& jo = jobOptions();
  const auto& pf = panelFile();
  NORMAL();
  CLEARX(5, 37, 21);  // from the number's edit field, which starts one column before the number
  if (jo.independent > 0 && jo.independent <= pf.variables) {
    SETTT2();
    char v[8];
    std::snprintf(v, sizeof v, "%-4d", jo.independent);
    writeAt(5, 38, std::string(v) + " - " + pf.names[static_cast<std::size_t>(jo.independent - 1)]);
    NORMAL();
  }
  char label[8];
  PGCODE(7, jo.code1, label);
  PGCODE(9, jo.code2, label);
  SETTT2();
  char n[8];
  std::snprintf(n, sizeof n, "%-4d", jo.listKind == kPlainList ? jo.nvars : 0);
  CUPST(11, 31, 4, n);
  NORMAL();
}

void drawCalculator() {
  SETTF1();
  CADREB(8, 51, 15, 12, 2);
  NORMAL();
  paintMenu(8, panel().current);
  NORMAL();
  CUPST(18, 55, 9, "mean test");
  REVERS();
  CUPST(19, 55, 7, " <esc> ");
  CUPST(LINEND(0), 1, 80, "   For other tests, see Distribution Fitting in ZOR: NONPARAMETRIC STATISTICS   ");
  NORMAL();
}

void drawPage() {
  Panel& p = panel();
  const auto& z = ZOR();
  NORMAL();
  if (p.page == 1) {
    CLEARX(2, 3, 54);
    CUPST(2, 3, std::clamp<int>(z.programTitleLength, 0, 50), z.programTitle);
    paintMenu(1, p.current);
    SETTF1();
    CADRE(4, 44, 26, 3, 1);
    NORMAL();
    paintMenu(1, p.current);
    drawFormula();
  } else if (p.page == 8) {
    drawCalculator();
  } else {
    CLEARX(2, 3, 30);
    writeAt(2, 6, kPageTitles[p.page]);
    paintMenu(p.page, p.lineCurrent ? 0 : p.current);
    if (p.page == 2) drawDescriptiveValues();
    if (p.page == 6) drawIndependentValues();
    drawListValue();
    drawOptionLine();
  }
  drawBottom();
}

void drawPanel() {
  panel().noFileShown = false;
  NORMAL();
  CLSSUB(1, 1, 80, LINEND(0));
  PNLTOP(1, 21, 2);
  clearWorkArea();
  CUPCH(14, 1, 0xBA);
  CUPCH(14, 80, 0xBA);
  FKEYBR(kStripRow, kAllFKeys);
  DFDRAW(kStripRow);
}

// The letters that end a pass of the strip: the page's options and its option line.
std::string hotLetters(int page) {
  std::string letters;
  for (int k = 1; k <= menuCount(page); ++k) letters += menuText(page, k)[0];
  const char line[3] = {'d', 'p', 'm'};
  for (int i = 0; i < lineItems(page); ++i) letters += line[i];
  return letters;
}

// One pass of the F-key strip (the automatic check, or the F key `word`): 1 when the data file
// changed; a panel letter that ended the pass comes back in `letter` (0 none).
int strip(bool autoCheck, int word, int& letter) {
  std::string letters = hotLetters(panel().page);
  int key = word;
  bool askSave = BAS().askSave != 0;
  int changed = DATFIL(kStripRow, autoCheck, !autoCheck, key, letters.c_str(), askSave);
  BAS().askSave = askSave ? 1 : 0;
  syncPanelFile();
  letter = key;
  return changed;
}

void clearLists() {
  auto& jo = jobOptions();
  jo.rowLength = jo.listLength = jo.nvars = 0;
  jo.listKind = kNoList;
}


// Copies names and missing-data codes of the listed variables into the list tables.
void fillTables(const std::vector<std::int16_t>& list, bool oneList) {
  auto& t = listTables();
  const auto& pf = panelFile();
  t.names.clear();
  t.codes.clear();
  for (auto v : list) {
    auto i = static_cast<std::size_t>(v - 1);
    t.names.push_back(pf.names[i]);
    t.codes.push_back(pf.missing[i]);
  }
  if (oneList) {
    t.list2 = list;
    if (list.size() <= 50) {
      auto copy = t.names;
      t.names.insert(t.names.end(), copy.begin(), copy.end());
    }
  }
}

// One list through the library's entry: 0 taken, 1 Esc or empty.
int enterList(const char* prompt, int capacity, std::vector<std::int16_t>& out) {
  Panel& p = panel();
  std::vector<std::int16_t> list(static_cast<std::size_t>(std::max(capacity, 1)) + 8);
  int count = 0;
  PUSHSC(kEntryRow, 1, 80, listWindowRows(static_cast<int>(std::strlen(prompt)), kTextLength));
  int result = GETVLS(kEntryRow, prompt, kListHint, p.text, kTextLength, count, list.data(), capacity,
                      panelFile().variables);
  RETRSC();
  p.textLength = STRLEN(p.text, kTextLength);
  if (result != 0 || count == 0) return 1;
  out.assign(list.begin(), list.begin() + count);
  return 0;
}

void oneList(int job, bool square) {
  auto& jo = jobOptions();
  auto& s = panelSettings();
  int v = panelFile().variables;
  int capacity = v;
  if (square) {
    capacity = squareListLimit(job, v);
    if (capacity != s.squareLimit) std::memset(panel().text, ' ', kTextLength);
    s.squareLimit = capacity;
  }
  std::vector<std::int16_t> list;
  for (;;) {
    if (enterList("Enter variable list", capacity, list) != 0) {
      clearLists();
      return;
    }
    if (square && list.size() < 2) {
      BEEP(1);
      msgs21(30);
      continue;
    }
    break;
  }
  jo.listKind = square ? kSquareList : kPlainList;
  jo.rowLength = jo.listLength = jo.nvars = static_cast<std::int16_t>(list.size());
  listTables().list = list;
  fillTables(list, true);
  panel().lastListKind = jo.listKind;
}

void showColumnText() {
  const Panel& p = panel();
  SETTF1();
  CADREB(23, 1, 80, 3, 1);
  REVERS();
  CUPST(23, 32, 19, " COLUMN VARIABLES: ");
  NORMAL();
  CUPST(24, 3, 76, p.text);
  if (p.textLength - 1 > 76) CUPST(25, 3, 75, p.text + 76);
}

void twoLists() {
  auto& jo = jobOptions();
  int v = panelFile().variables;
  std::vector<std::int16_t> columns, rows;
  if (enterList("Enter COLUMN VARIABLES list", v, columns) != 0) {
    clearLists();
    return;
  }
  PUSHSC(23, 1, 80, 3);
  showColumnText();
  SWPVLS(panel().other);
  int rowResult = enterList("Enter ROW VARIABLES list", rowListLimit(v, static_cast<int>(columns.size())), rows);
  SWPVLS(panel().other);
  RETRSC();
  if (rowResult != 0) {
    clearLists();
    return;
  }
  auto& t = listTables();
  t.list = rows;
  t.list.insert(t.list.end(), columns.begin(), columns.end());
  t.used.assign(static_cast<std::size_t>(v), 0);
  for (auto x : t.list) t.used[static_cast<std::size_t>(x - 1)] = 1;
  jo.rowLength = static_cast<std::int16_t>(rows.size());
  jo.listLength = static_cast<std::int16_t>(columns.size());
  jo.nvars = static_cast<std::int16_t>(t.list.size());
  jo.listKind = kTwoLists;
  fillTables(t.list, false);
  panel().lastListKind = kTwoLists;
}

char gridCell(int row, int column, bool isCursor, int toggle) {
  int attr = 0;
  PGCELL(row, column, isCursor, toggle != 0, attr);
  return static_cast<char>(attr);
}

// The pair grid of all the file's variables: 0 pairs taken (or none marked), 1 cancelled.
int pairGrid(int limit) {
  const auto& pf = panelFile();
  int n = pf.variables;
  std::vector<float> values(static_cast<std::size_t>(n * n), 0.0f);
  SquareTable table;
  squareTable(table, pf.names, values.data(),
              {"Use cursor keys and <space>", "to select up to " + std::to_string(limit) + " pairs of variables.",
               "<cr> end selection, <esc> cancel all."});
  ResTable& t = table.table;
  t.titleWidth = 62;
  t.options = TabOption::SelectionGrid | TabOption::CellFunction | TabOption::NoGraph;
  t.cell = gridCell;
  PUSHSC(1, 1, 80, LINEND(0));
  for (;;) {
    if (RESBRW(t) == 1) {
      PGCLR(n);
      RETRSC();
      return 1;
    }
    CMPMSG(25, 30);
    auto pairs = markedPairs();
    if (takePairs(pairs, limit)) break;
    REVERS();
    std::string text = " Too many pairs selected: " + std::to_string(pairs.size()) + " ";
    writeAt(22, 2, text);
    NORMAL();
    int answer = 2;
    while (answer == 2) {
      CLEARX(23, 1, 80);
      CUPST(23, 2, 12, "Correct it? ");
      answer = ASKYN();
    }
    CLEARX(22, 1, 80);
    CLEARX(23, 1, 80);
    if (answer == 1) {  // no: leave without any pair
      clearLists();
      break;
    }
  }
  RETRSC();
  return 0;
}

void singlePairs() {
  Panel& p = panel();
  int v = panelFile().variables;
  if (jobOptions().nvars == 0 || p.lastListKind != kSinglePairs || p.pairN != v) PGCLR(v);
  setPairAttributes();
  if (pairGrid(pairLimit(panelSettings().precision != 0)) == 1) clearLists();
}

void confidenceLevel() {
  auto& s = panelSettings();
  for (;;) {
    double level = 1.0 - static_cast<double>(s.alpha == 0.0f ? 0.05f : s.alpha);
    if (VALFLD(level, false, 4, 7, 51, 6, "", 58, 0) == 1) return;
    if (RNGCHK(7, 58, level, 0.0001, 0.9999) == 0) {
      s.alpha = static_cast<float>(1.0 - level);
      return;
    }
  }
}

void independentVariable() {
  auto& jo = jobOptions();
  int v = panelFile().variables;
  int number = std::clamp<int>(jo.independent, 1, std::max(v, 1));
  if (VARENT(number, 5, 37) == 0) jo.independent = static_cast<std::int16_t>(number);
  std::memset(panelSettings().pointLabels, ' ', sizeof panelSettings().pointLabels);
}

void independentCode(int which) {
  auto& jo = jobOptions();
  if (jo.independent == 0) {
    BEEP(1);
    msgs21(27);
    return;
  }
  float& code = which == 1 ? jo.code1 : jo.code2;
  double value = code;
  if (VALFLD(value, false, 7, which == 1 ? 7 : 9, 33, 11, "", 46, jo.independent) == 0)
    code = static_cast<float>(value);
  char label[8];
  PGCODE(which == 1 ? 7 : 9, code, label);
  std::memcpy(panelSettings().pointLabels[which - 1], label, 8);
  if (jo.code1 == jo.code2) {
    BEEP(1);
    msgs21(28);
  }
}

void flipLineItem(int k) {
  auto& s = panelSettings();
  auto& jo = jobOptions();
  if (k == 1) {
    s.deletion = s.deletion ? 0 : 1;
    s.deletionCopy = s.deletion;
  } else if (k == 2) {
    if (!s.precision && jo.listKind == kSinglePairs && jo.nvars > 250) {
      BEEP(1);
      msgs21(26);
      return;
    }
    s.precision = s.precision ? 0 : 1;
  } else if (k == 3) {
    s.corrMode = s.corrMode ? 0 : 1;
    jo.mode = s.corrMode ? 1 : 2;
  }
}

// The job's lists into the module's job options and work block, which the report header reads.
void handListsOver() {
  const auto& jo = jobOptions();
  const auto& t = listTables();
  auto& j = JOBOPT();
  auto& w = WRKBLK();
  j.listKind = jo.listKind;
  auto copy = [](const std::vector<std::int16_t>& from, std::size_t first, std::size_t n, std::int16_t* to) {
    n = std::min<std::size_t>({n, from.size() > first ? from.size() - first : 0, 2000});
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(first), n, to);
    return static_cast<std::int16_t>(n);
  };
  j.length2 = 0;
  if (jo.listKind == kTwoLists) {
    j.length1 = copy(t.list, 0, static_cast<std::size_t>(jo.rowLength), w.list1);
    j.length2 = copy(t.list, static_cast<std::size_t>(jo.rowLength), static_cast<std::size_t>(jo.listLength), w.list2);
  } else if (jo.listKind == kSinglePairs) {
    j.length1 = copy(t.list, 0, t.list.size(), w.list1);
    j.length2 = copy(t.list2, 0, t.list2.size(), w.list2);
  } else {
    j.length1 = copy(t.list, 0, static_cast<std::size_t>(jo.nvars), w.list1);
  }
}

void selectionFrame() {
  const auto& rec = includ().rec;
  SETTF1();
  CADREB(22, 2, 78, 4, 1);
  REVERS();
  writeAt(22, 2, std::string(rec.include ? " IN" : " EX") + "CLUDE if ");
  NORMAL();
  CUPST(23, 3, 76, rec.text);
  CUPST(24, 3, 76, rec.text + 76);
}

int execute(std::int16_t& job) {
  Panel& p = panel();
  auto& jo = jobOptions();
  auto& s = panelSettings();
  job = static_cast<std::int16_t>(kPageJob[p.page]);
  PRNOPN();
  if (ZOR().selectionState == 3) selectionFrame();
  if (job != kJobIndependentT) jo.independent = jo.independentWord = 0;
  jo.firstShow = 1;
  jo.threshold = 0.5f;
  jo.dependent = job == kJobDependentT ? 1 : 0;
  FNOECH().services[9] &= static_cast<std::uint8_t>(~1u);
  PGALPH(s.alpha);
  PGRULE(21);
  CLEARX(p.bottomRow, 2, 78);
  handListsOver();
  RPTHDR();
  setBottomRow(p.bottomRow + 2);
  BEGPRG();
  if (job == kJobIndependentT) s.independentCopy = jo.independent;
  if (job == kJobDescriptive) s.deletionCopy = s.deletion;
  return 0;
}

int leave() {
  auto& z = ZOR();
  bool changed = CNDCHG();
  bool unitsOpen = DISK().handle(6) >= 0 || DISK().handle(7) >= 0;
  if (z.outputDest >= 2 && !unitsOpen && changed) {
    z.selectionState = 2;
  } else if (z.selectionState == 3 && changed) {
    ASKSAV();
  }
  if (z.selectionState == 3 && CNDCHG()) z.selectionState = 2;
  FNOECH().services[9] &= static_cast<std::uint8_t>(~1u);
  Panel& p = panel();
  NORMAL();
  CLEARX(p.bottomRow, 5, 75);
  REVERS();
  CUPST(p.bottomRow, 5, 10, " Wait ... ");
  NORMAL();
  return 1;
}

// Goes to a page from the job menu.
void openPage(int page) {
  Panel& p = panel();
  p.page = page;
  p.current = 1;
  p.lineCurrent = 0;
  setBottomRow(page == 6 ? 13 : 11);
  clearWorkArea();
  PGRULE(21);
  HLPPAG() = static_cast<std::int16_t>(page == 2 ? 3 : page == 4 ? 5 : page == 5 ? 6 : page == 6 ? 7 : 1);
}

enum class Act { Stay, Execute, Leave, Restart };

// The current option of the page acted on.
Act act(std::int16_t& job) {
  Panel& p = panel();
  if (p.lineCurrent > 0) {
    flipLineItem(p.lineCurrent);
    return Act::Stay;
  }
  char letter = menuText(p.page, p.current)[0];
  if (p.page == 1) {
    if (letter == 's') {
      sdDivisor() = static_cast<std::int16_t>(sdDivisor() ? 0 : 1);
      drawFormula();
      return Act::Stay;
    }
    if (letter != 'p' && !haveFile()) {
      BEEP(1);
      NORMAL();
      CUPST(22, 2, 24, "First define input file ");
      p.noFileShown = true;
      job = 0;
      return Act::Stay;
    }
    if (letter == 'p') {
      PUSHSC(8, 51, 15, 12);
      PUSHSL(LINEND(0), 1, 80);
      openPage(8);
      return Act::Stay;
    }
    if (letter == 'b') {
      HLPPAG() = 4;
      PRNOPN();
      BDMAIN();
      return Act::Restart;
    }
    if (p.noFileShown) CLEARX(22, 2, 24);
    p.noFileShown = false;
    openPage(p.current + 1);
    drawPage();
    if (letter == 'd') oneList(kJobDescriptive, false);
    return Act::Stay;
  }
  if (p.page == 8) {
    PRNOPN();
    PRBCAL(p.current);
    return Act::Stay;
  }
  int job0 = kPageJob[p.page];
  switch (p.page) {
    case 2:
      if (letter == 'v') oneList(kJobDescriptive, false);
      else if (letter == 'c') confidenceLevel();
      else panelSettings().skewness = static_cast<std::int16_t>(panelSettings().skewness == 2 ? 1 : 2);
      break;
    case 4:
    case 5:
      if (letter == 'q') oneList(job0, true);
      else if (letter == 's') singlePairs();
      else twoLists();
      break;
    case 6:
      if (letter == 'i') independentVariable();
      else if (letter == 'a') independentCode(1);
      else if (letter == 'b') independentCode(2);
      else oneList(kJobIndependentT, false);
      break;
    default:
      break;
  }
  return Act::Stay;
}

}  // namespace

JobOptions& jobOptions() { return arenaBlock<JobOptions>(); }
PanelSettings& panelSettings() {
  static PanelSettings s;
  return s;
}
ListTables& listTables() {
  static ListTables t;
  return t;
}

int squareListLimit(int job, int variables) {
  return std::min(variables, job == kJobDependentT ? 50 : 100);
}
int rowListLimit(int variables, int columns) {
  return std::min(variables, 2000 / std::max(columns, 1));
}
int pairLimit(bool doublePrecision) { return doublePrecision ? 250 : 500; }

void PGCLR(int n) {
  Panel& p = panel();
  p.pairN = std::max(n, 0);
  p.pairBits.assign(static_cast<std::size_t>((p.pairN * p.pairN + 7) / 8), 0);
}

bool PGTEST(int row, int column) {
  const Panel& p = panel();
  if (row < 1 || column < 1 || row > p.pairN || column > p.pairN) return false;
  int bit = (column - 1) * p.pairN + row - 1;
  return (p.pairBits[static_cast<std::size_t>(bit / 8)] >> (bit % 8) & 1) != 0;
}

int PGCELL(int row, int column, bool current, bool toggle, int& attr) {
  Panel& p = panel();
  if (toggle && row >= 1 && column >= 1 && row <= p.pairN && column <= p.pairN) {
    int bit = (column - 1) * p.pairN + row - 1;
    p.pairBits[static_cast<std::size_t>(bit / 8)] ^= static_cast<std::uint8_t>(1u << (bit % 8));
  }
  bool set = PGTEST(row, column);
  attr = p.pairAttr[set ? (current ? 0 : 1) : (current ? 2 : 3)];
  return attr;
}

void setPairAttributes() {
  Panel& p = panel();
  p.pairAttr[1] = INVERS(ATTRIB()[2]);
  p.pairAttr[0] = p.pairAttr[2] = HIBIT(p.pairAttr[1]);
  p.pairAttr[3] = ATTRIB()[1];
}

std::vector<std::pair<int, int>> markedPairs() {
  std::vector<std::pair<int, int>> pairs;
  int n = panel().pairN;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (PGTEST(i, j)) pairs.emplace_back(i, j);
  return pairs;
}

bool takePairs(const std::vector<std::pair<int, int>>& pairs, int limit) {
  if (static_cast<int>(pairs.size()) > limit) return false;
  auto& jo = jobOptions();
  auto& t = listTables();
  int v = panelFile().variables;
  clearLists();
  t.list.clear();
  t.list2.clear();
  t.used.assign(static_cast<std::size_t>(std::max(v, panel().pairN)), 0);
  for (auto [r, c] : pairs) {
    t.list.push_back(static_cast<std::int16_t>(r));
    t.list2.push_back(static_cast<std::int16_t>(c));
    t.used[static_cast<std::size_t>(r - 1)] = t.used[static_cast<std::size_t>(c - 1)] = 1;
  }
  t.distinct.clear();
  for (std::size_t i = 0; i < t.used.size(); ++i)
    if (t.used[i]) t.distinct.push_back(static_cast<std::int16_t>(i + 1));
  if (pairs.empty()) return true;
  jo.rowLength = jo.listLength = static_cast<std::int16_t>(pairs.size());
  jo.listKind = kSinglePairs;
  jo.nvars = static_cast<std::int16_t>(t.distinct.size());
  if (v > 0) fillTables(t.distinct, false);
  panel().lastListKind = kSinglePairs;
  return true;
}

char* listText() { return panel().text; }

void SWPVLS(char* buffer) {
  Panel& p = panel();
  char keep[kTextLength];
  std::memcpy(keep, buffer, kTextLength);
  std::memcpy(buffer, p.text, kTextLength);
  std::memcpy(p.text, keep, kTextLength);
  if (buffer == p.other) std::swap(p.textLength, p.otherLength);
}

void PGALPH(float alpha) { panel().alphaForProcedure = alpha == 0.0f ? 0.05f : alpha; }
float procedureAlpha() { return panel().alphaForProcedure; }

void PGWORD(bool flag, int total, int first, const char* text) {
  int n = flag ? first : total - first;
  const char* from = flag ? text : text + first;
  SETTT2();
  WRITST(n, from);
  int longer = std::max(first, total - first);
  for (int i = n; i < longer; ++i) WRITCH(' ');
  NORMAL();
}

void PGRULE(int row) {
  const auto& c = CHARAC[1];
  SETTF1();
  AHLINE(c[4], c[1], c[5], row, 1, 80, IGETAT());
  NORMAL();
}

void PGCODE(int row, float code, char (&label)[8]) {
  const auto& jo = jobOptions();
  const auto& pf = panelFile();
  std::memset(label, ' ', 8);
  NORMAL();
  CLEARX(row, 33, 26);  // from the code's edit field, which starts one column before the code
  if (jo.independent < 1 || jo.independent > pf.variables) return;
  char text[24];
  std::snprintf(text, sizeof text, "%9.7g", static_cast<double>(code));
  SETTT2();
  CUPST(row, 34, 9, text);
  std::uint32_t bits;
  std::memcpy(&bits, &code, 4);
  for (const auto& [b, t] : pf.textValues[static_cast<std::size_t>(jo.independent - 1)]) {
    if (b != bits) continue;
    std::memcpy(label, t.data(), 8);
    CUPST(row, 44, 2, "= ");
    CUPST(row, 46, 8, label);
  }
  NORMAL();
}

int JOBPNL(std::int16_t& job) {
  Panel& p = panel();
  auto& s = panelSettings();
  auto& z = ZOR();
  auto& jo = jobOptions();
  s.deletion = s.deletionCopy;
  if (job == kJobIndependentT) jo.independent = s.independentCopy;
  if (job == kJobDescriptive) s.alpha = 0.0f;
  if (z.selectionState < 2) z.selectionState = 2;
  // While the panel is up, an output chosen in the hot-key window shows on the strip at once.
  struct DestinationShown {
    WindowClosedHook previous = setWindowClosedHook([] { showDestination(kStripRow); });
    ~DestinationShown() { setWindowClosedHook(previous); }
  } destinationShown;
  bool check = true;
  for (;;) {  // entry, from step 2
    job = 0;
    p.page = 1;
    p.current = 1;
    p.lineCurrent = 0;
    setBottomRow(15);
    HLPPAG() = 1;
    clearLists();
    if (check && z.dataFileState == 3) z.dataFileState = 2;
    check = true;
    drawPanel();
    int pending = 0;
    if (z.dataFileState == 2) strip(true, 0, pending);
    Act result = Act::Stay;
    while (result == Act::Stay) {
      drawPage();
      int key = pending;
      int kind = 0;
      if (pending == 0) kind = KEYCLS(key);
      pending = 0;
      if (kind == 2) {
        if (p.page == 1) return leave();
        jo.independent = 0;
        if (p.page == 8) {  // the last line and the box
          RETRSC();
          RETRSC();
        }
        p.page = 1;
        p.current = 1;
        p.lineCurrent = 0;
        setBottomRow(15);
        clearWorkArea();
        HLPPAG() = 1;
        continue;
      }
      if (kind == 1) {
        int word = key * 256;
        if ((key >= 0x3B && key <= 0x44) || key == scan::PgDn) {
          std::string before(z.dataFileName, 41);
          if (strip(false, key == scan::PgDn ? 0x3B00 : word, pending)) {
            clearLists();
            if (before != std::string(z.dataFileName, 41)) {
              check = false;
              result = Act::Restart;
            }
          }
          continue;
        }
        int options = menuCount(p.page);
        int line = lineItems(p.page);
        if (key == scan::Up || key == scan::PgUp) {
          if (p.lineCurrent > 0) p.lineCurrent = 0;
          else if (p.current > 1) --p.current;
        } else if (key == scan::Down) {
          if (p.lineCurrent == 0 && p.current < options) ++p.current;
          else if (p.lineCurrent == 0 && line > 0) p.lineCurrent = 1;
        } else if (key == scan::Right && p.lineCurrent > 0 && p.lineCurrent < line) {
          ++p.lineCurrent;
        } else if (key == scan::Left && p.lineCurrent > 1) {
          --p.lineCurrent;
        }
        continue;
      }
      key = DNCASE(key);
      if (key == ' ' || key == 13) {
        bool run = key == 13 && p.page >= 2 && p.page <= 6 && markedItem() == 4;
        if (run) return execute(job);
        result = act(job);
        continue;
      }
      int line = lineItems(p.page);
      const char lineKeys[3] = {'d', 'p', 'm'};
      int k = optionOf(p.page, key);
      if (k > 0) {
        p.current = k;
        p.lineCurrent = 0;
        result = act(job);
        continue;
      }
      for (int i = 0; i < line; ++i)
        if (key == lineKeys[i]) {
          p.lineCurrent = i + 1;
          flipLineItem(i + 1);
        }
    }
    if (result == Act::Restart) continue;
  }
}

}  // namespace zor::basic
