#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "basicstats/resbrw.h"
#include "basicstats/sigmark.h"
#include "basicstats/tablay.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

using namespace zor;
using namespace zor::basic;

namespace {

constexpr std::uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00,
                        kRight = 0x4D00, kPgDn = 0x5100, kEnd = 0x4F00, kHome = 0x4700, kF10 = 0x4400,
                        kF3 = 0x3D00, kF8 = 0x4200;
std::uint16_t letter(char c) { return static_cast<std::uint16_t>(static_cast<unsigned char>(c)); }

// A table of values with its texts: rows x cols 4-byte values, headings VARnn / (unn).
struct Fixture {
  int rows, cols;
  std::vector<float> values;
  std::vector<char> cells, rowHeads, upper, lower;
  char titles[3 * 62];
  Fixture(int r, int c) : rows(r), cols(c), values(static_cast<std::size_t>(r * c)), cells(static_cast<std::size_t>(r * c * 8), ' ') {
    for (int j = 1; j <= c; ++j) {
      for (int i = 1; i <= r; ++i) at(i, j) = static_cast<float>(i) + static_cast<float>(j) / 100.0f;
      add(upper, "VAR" + two(j) + "   ");
      add(lower, "(u" + two(j) + ")   ");
    }
    for (int i = 1; i <= r; ++i) add(rowHeads, "ROW" + std::to_string(1000 + i).substr(1) + "  ");
    std::memset(titles, ' ', sizeof titles);
    std::memcpy(titles, "MEANS TABLE", 11);
  }
  float& at(int r, int c) { return values[static_cast<std::size_t>((c - 1) * rows + r - 1)]; }
  std::string text(int r, int c) const { return std::string(&cells[static_cast<std::size_t>(((c - 1) * rows + r - 1) * 8)], 8); }
  static std::string two(int k) { return std::string(1, char('0' + k / 10)) + char('0' + k % 10); }
  static void add(std::vector<char>& v, const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
  ResTable table(int options = 0) {
    ResTable t;
    t.values = values.data();
    t.cells = cells.data();
    t.upperHeads = upper.data();
    t.lowerHeads = lower.data();
    t.rowHeads = rowHeads.data();
    t.titles = titles;
    t.ld = rows;
    t.ld2 = cols;
    t.rows = rows;
    t.columns = cols;
    t.rowsToShow = 15;
    t.columnsToShow = 6;
    t.rowHeadWidth = 10;
    t.cellWidth = 9;
    t.titleWidth = 40;
    t.options = options;
    t.row = 1;
    t.column = 1;
    return t;
  }
};

// The headless screen that keeps what it showed at every key wait and gives the test's keys
// one at a time as they are asked for (so that the browser's drain at its start finds none).
class SnapConsole : public platform::HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  std::uint16_t waitKey() override {
    snaps.push_back(text());
    if (keys.empty() && !script.empty()) {
      keys.push_back(script.front());
      script.pop_front();
    }
    return HeadlessConsole::waitKey();
  }
  // A left double click made at the next look at the keyboard.
  int peekKey() override {
    if (doubleClick) mouse().pressCount[0] = 2, doubleClick = false;
    return HeadlessConsole::peekKey();
  }
  std::vector<std::string> snaps;
  std::deque<std::uint16_t> script;
  bool doubleClick = false;
};

class Browser : public zor::testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    auto snap = std::make_unique<SnapConsole>(rows(), 80, false);
    console_ = snap.get();
    plain_ = platform::setConsole(std::move(snap));
    screen = console_;
    zor::testing::resetScreenState();
    INIMEM();  // the window save area of the start-up, for the progress box
    resetBrowser();
    B().charStyle = 2;
    B().lineWidth = 79;
    B().linesPerPage = 60;
    PRNDSK();
    std::memcpy(ZOR().lowerModuleText, "zor/3:  basic   stats   ", 24);
    std::memcpy(ZOR().upperModuleText, "ZOR/3:  BASIC   STATS   ", 24);
    ZOR().outputDest = 1;
    SIGBLK() = SigBlock{};
  }
  void TearDown() override {
    platform::setConsole(std::move(plain_));
    ScreenTest::TearDown();
  }
  void keys(std::initializer_list<std::uint16_t> k) { console_->script.insert(console_->script.end(), k); }
  // The screen at the n-th key wait (1-based), or the last one.
  std::string snap(int n = 0) const {
    const auto& s = console_->snaps;
    return n == 0 ? s.back() : s.at(static_cast<std::size_t>(n - 1));
  }
  static std::string row(const std::string& screen, int r) {
    std::size_t from = 0;
    for (int i = 1; i < r; ++i) from = screen.find('\n', from) + 1;
    return screen.substr(from, screen.find('\n', from) - from);
  }
  // The first n characters of a screen row.
  static std::string lead(const std::string& screen, int r, int n) {
    std::string l = row(screen, r);
    std::size_t i = 0;
    for (int k = 0; k < n && i < l.size(); ++k)
      do ++i; while (i < l.size() && (static_cast<unsigned char>(l[i]) & 0xC0) == 0x80);
    return l.substr(0, i);
  }
  void openReport() {
    ZOR().outputDest = 2;
    B().outputUnit = 6;
    B().linesUsed = 1;
    B().pageNumber = 1;
    resetEject();
    char name[40];
    std::memset(name, ' ', 40);
    std::memcpy(name, "b.d", 3);
    CREATF(6, name);
  }
  std::string report() {
    ENDFIL(6);
    return zor::testing::TempDir::read("b.d");
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  SnapConsole* console_ = nullptr;
  std::unique_ptr<platform::Console> plain_;
  zor::testing::TempDir dir;
};

}  // namespace

TEST_F(Browser, FirstScreenOfALargeTable) {
  Fixture f(100, 12);
  f.at(3, 2) = special4(1);  // missing: the conversion's two dashes
  f.at(5, 1) = -0.5f;        // counts as 5 for the decimals of its column
  auto t = f.table();
  keys({kEsc});
  EXPECT_EQ(RESBRW(t), 1);
  const char* expected = R"(  ╔══════════╦═══════════════════════ ←↑↓→ PgDn PgUp <←Ctrl> <Ctrl→> H E ╗
  ║zor/3:    ║         MEANS TABLE                                       ║
  ║BASIC     ║                                                           ║
  ║STATS     ║                                                           ║
  ║          ║                                                           ║
  ║          ║ VAR01   │ VAR02   │ VAR03   │ VAR04   │ VAR05   │ VAR06   ║
  ║          ║ (u01)   │ (u02)   │ (u03)   │ (u04)   │ (u05)   │ (u06)   ║
  ║ ROW001   ║   1.0100│   1.0200│   1.0300│   1.0400│   1.0500│   1.0600║
  ║ ROW002   ║   2.0100│   2.0200│   2.0300│   2.0400│   2.0500│   2.0600║
  ║ ROW003   ║   3.0100│    --   │   3.0300│   3.0400│   3.0500│   3.0600║
  ║ ROW004   ║   4.0100│   4.0200│   4.0300│   4.0400│   4.0500│   4.0600║
  ║ ROW005   ║   -.5000│   5.0200│   5.0300│   5.0400│   5.0500│   5.0600║
  ║ ROW006   ║   6.0100│   6.0200│   6.0300│   6.0400│   6.0500│   6.0600║
  ║ ROW007   ║   7.0100│   7.0200│   7.0300│   7.0400│   7.0500│   7.0600║
  ║ ROW008   ║   8.0100│   8.0200│   8.0300│   8.0400│   8.0500│   8.0600║
  ║ ROW009   ║   9.0100│   9.0200│   9.0300│   9.0400│   9.0500│   9.0600║
  ║ ROW010   ║  10.0100│  10.0200│  10.0300│  10.0400│  10.0500│  10.0600║
  ║ ROW011   ║  11.0100│  11.0200│  11.0300│  11.0400│  11.0500│  11.0600║
  ║ ROW012   ║  12.0100│  12.0200│  12.0300│  12.0400│  12.0500│  12.0600║
  ║ ROW013   ║  13.0100│  13.0200│  13.0300│  13.0400│  13.0500│  13.0600║
  ║ ROW014   ║  14.0100│  14.0200│  14.0300│  14.0400│  14.0500│  14.0600║
  ║ ROW015   ║  15.0100│  15.0200│  15.0300│  15.0400│  15.0500│  15.0600║
  ║          ║         │         │         │         │         │         ║
  ╚══════════╩═════════╧════════ g-Graph  e-Edit  p-Print  s-Show  <esc> ╝

)";
  EXPECT_EQ(snap(1), expected);
  // The texts of the columns not shown are formatted too: column 12 holds up to 100.12.
  EXPECT_EQ(f.text(100, 12), "100.1200");
  // Esc: the prompt lines are gone, the cursor is given back as row 1, column 1.
  EXPECT_EQ(row(screen->text(), 24), "  ╚══════════╩═════════╧═════════╧═════════╧═════════╧═════════╧═════════╝");
  EXPECT_EQ(t.row, 1);
  EXPECT_EQ(t.column, 1);
}

TEST_F(Browser, CursorCellAndItsColumnHeadingInReverse) {
  Fixture f(100, 12);
  auto t = f.table();
  keys({kDown, kRight, kEsc});
  RESBRW(t);
  // The last screen: cursor on row 2, column 2 (cells 26..33, headings from 26).
  EXPECT_EQ(attrs(9, 26, 8), "0707070707070707");
  EXPECT_EQ(attrs(6, 26, 5), "0707070707");
  EXPECT_EQ(attrs(9, 5, 6), "070707070707");   // the cursor's row heading
  EXPECT_EQ(attrs(8, 26, 2), "7070");          // another row
}

TEST_F(Browser, ScrollingAndWrap) {
  Fixture f(100, 12);
  auto t = f.table();
  // PgDn to the window's last row, PgDn again scrolls by 14; End goes to the last cell;
  // Right there wraps onto the first column of the next row, i.e. row 1; Up from row 1,
  // column 1 wraps to the last row of the last column.
  keys({kPgDn, kPgDn, kEnd, kRight, kHome, kUp, kEsc});
  RESBRW(t);
  EXPECT_EQ(lead(snap(2), 22, 14), "  ║ ROW015   ║");
  EXPECT_EQ(lead(snap(3), 8, 14), "  ║ ROW015   ║");
  EXPECT_EQ(lead(snap(3), 22, 14), "  ║ ROW029   ║");
  EXPECT_EQ(row(snap(4), 22), "  ║ ROW100   ║ 100.0700│ 100.0800│ 100.0900│ 100.1000│ 100.1100│ 100.1200║");
  EXPECT_EQ(row(snap(4), 6), "  ║          ║ VAR07   │ VAR08   │ VAR09   │ VAR10   │ VAR11   │ VAR12   ║");
  EXPECT_EQ(lead(snap(5), 8, 24), "  ║ ROW001   ║   1.0100│");
  EXPECT_EQ(lead(snap(7), 22, 14), "  ║ ROW100   ║");
  EXPECT_EQ(attrs(22, 66, 8), "0707070707070707");  // row 100, column 12
}

TEST_F(Browser, LeavingAtAnEdgeAndTheLowerRightCorner) {
  Fixture f(100, 12);
  auto t = f.table(TabOption::LeaveAtEdge);
  keys({kLeft});
  EXPECT_EQ(RESBRW(t), 0);
  EXPECT_EQ(t.key, 75);
  EXPECT_EQ(t.row, 1);
  EXPECT_EQ(t.column, 1);
  // Home at the first cell and End at the last move nothing there: they end the browse too,
  // while End from elsewhere is a move.
  for (std::uint16_t key : {kHome, kEnd}) {
    t = f.table(TabOption::LeaveAtEdge);
    if (key == kEnd) keys({key});  // to the last cell first
    keys({key});
    EXPECT_EQ(RESBRW(t), 0);
    EXPECT_EQ(t.key, key >> 8);
    EXPECT_EQ(t.row, key == kHome ? 1 : 100);
  }
  // F-keys end the browse with FKeys; a cursor cell low on the screen whose text reaches
  // column 45 gives its column negated (row 15 is on line 22, column 4's text at 46).
  t = f.table(TabOption::FKeys);
  keys({kPgDn, kRight, kRight, kRight, kF3});
  EXPECT_EQ(RESBRW(t), 0);
  EXPECT_EQ(t.key, 61);
  EXPECT_EQ(t.row, 15);
  EXPECT_EQ(t.column, -4);
}

TEST_F(Browser, OneByOneTableWrapsOntoItself) {
  Fixture f(1, 1);
  auto t = f.table();
  keys({kUp, kDown, kLeft, kRight, kPgDn, kEsc});
  EXPECT_EQ(RESBRW(t), 1);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(row(snap(n), 12), row(snap(1), 12)) << n;
  // One row and one column, the whole table on the screen.
  EXPECT_NE(snap(1).find("ROW001"), std::string::npos);
  t = f.table(TabOption::LeaveAtEdge);
  keys({kDown});
  EXPECT_EQ(RESBRW(t), 0);
  EXPECT_EQ(t.key, 80);
}

TEST_F(Browser, CursorPlacementKeepsTheWindow) {
  Fixture f(100, 12);
  auto t = f.table();
  t.row = 40;  // a first call puts row 40 at the top
  keys({kF3, kEsc});
  RESBRW(t);
  EXPECT_EQ(lead(snap(1), 8, 14), "  ║ ROW040   ║");
  t = f.table();
  t.row = 60;  // a later call leaves a row below the window at its bottom
  keys({kEsc});
  RESBRW(t);
  EXPECT_EQ(lead(snap(), 22, 14), "  ║ ROW060   ║");
  EXPECT_EQ(lead(snap(), 8, 14), "  ║ ROW046   ║");
}

TEST_F(Browser, PrecisionKeysAndFullView) {
  Fixture f(100, 12);
  auto t = f.table();
  keys({letter('c'), kRight, letter('a'), letter('s'), kF10, kEsc});
  RESBRW(t);
  EXPECT_EQ(f.text(1, 1), "1.010000");
  EXPECT_EQ(f.text(2, 1), "  2.0100");
  EXPECT_EQ(f.text(50, 2), "50.02000");
  EXPECT_EQ(f.text(100, 2), "100.0200");
  // S shows the cursor cell's value with all its digits on the last line.
  // The 4-byte values carry 7 significant digits.
  EXPECT_EQ(row(snap(5), 25), "Cell:                        1.02000000000000000000  r-pRint cell  s-close Show)");
  EXPECT_EQ(row(snap(6), 25), "");  // F10 switched it off again
}

TEST_F(Browser, ColumnFormats) {
  Fixture f(3, 3);
  for (int r = 1; r <= 3; ++r) f.at(r, 1) = static_cast<float>(r);
  std::int8_t formats[3] = {-4, -100, 3};
  std::memcpy(&f.cells[8], "  keep  ", 8);  // (2, 1) is column 1's: overwritten
  std::memcpy(&f.cells[24], "caller's", 8); // (1, 2): left as supplied
  auto t = f.table(TabOption::ColumnFormats);
  t.formats = formats;
  keys({kRight, letter('C'), kEsc});
  RESBRW(t);
  EXPECT_EQ(f.text(1, 1), "   1    ");
  EXPECT_EQ(f.text(2, 1), "   2    ");
  EXPECT_EQ(f.text(1, 2), "caller's");  // and C does nothing on a negative format
  EXPECT_EQ(f.text(1, 3), "   1.030");
}

TEST_F(Browser, EditKeepsOrTakesTheText) {
  Fixture f(3, 3);
  auto t = f.table();
  keys({letter('e'), letter('X'), letter('Y'), kEnter, kDown, letter('E'), letter('Z'), kEsc, kEsc});
  RESBRW(t);
  EXPECT_EQ(f.text(1, 1), "XY1.0100");  // typed in insert mode, cut to the text length
  EXPECT_EQ(f.text(2, 1), "2.010000");
  EXPECT_NE(row(snap(2), 25).find(" Enter text into current cell (or <esc>)"), std::string::npos);
  EXPECT_EQ(row(snap(), 25), "");  // the last line is given back
}

TEST_F(Browser, PrintChoiceNeedsADestination) {
  Fixture f(1, 1);
  auto t = f.table();
  keys({letter('p'), letter(' '), kEsc, kEsc});  // the first Esc closes the hot-key window
  RESBRW(t);
  EXPECT_EQ(screen->bells, 1);
  EXPECT_NE(row(snap(2), 25).find(" Set printer (or disk file)"), std::string::npos);
  // With a report file: a table that fits the screen offers " <cr>-Screen ".
  openReport();
  console_->snaps.clear();
  keys({letter('p'), kEsc, kEsc});
  RESBRW(t);
  // One row: the table's top line is line 8, its bottom line 17.
  EXPECT_NE(row(snap(2), 17).find(" PRINT:  s-Screen  <cr>-Screen  <esc> "), std::string::npos);
}

TEST_F(Browser, PrintScreenColumnsAndAll) {
  Fixture f(100, 12);
  openReport();
  auto t = f.table();
  // S: the 15 shown rows of the 6 shown columns; A (Enter): every row of each block of 6.
  keys({letter('p'), letter('s'), letter('p'), kEnter, kEsc});
  RESBRW(t);
  const std::string r = report();
  EXPECT_EQ(count(r, "zor/3: MEANS TABLE"), 1 + 3 * 2);
  EXPECT_EQ(count(r, "ROW015"), 1 + 2);
  EXPECT_EQ(count(r, "ROW016"), 2);
  EXPECT_EQ(count(r, "VAR12"), 3);
  // The prompt came back after each print.
  EXPECT_NE(row(snap(), 24).find(" g-Graph  e-Edit  p-Print  s-Show  <esc> "), std::string::npos);
}

TEST_F(Browser, PrintCell) {
  Fixture f(3, 3);
  openReport();
  B().linesUsed = 5;
  auto t = f.table();
  keys({kDown, kRight, letter('s'), letter('r'), kEsc});
  RESBRW(t);
  EXPECT_EQ(report(), "ROW002 / VAR02 (u02) : 2.02000000000000000000\r\n");
}

TEST_F(Browser, LayoutThatWouldNeverEnd) {
  // Row-heading width 12 and cells of 5 in 11 columns sum to 78: the title cannot narrow
  // the cells, so one column goes.
  Fixture f(4, 11);
  auto t = f.table();
  t.rowHeadWidth = 12;
  t.cellWidth = 5;
  t.cellTextLength = 4;
  t.headLength = 4;
  t.columnsToShow = 13;
  t.titleWidth = 62;
  std::vector<char> texts(4 * 11 * 4, ' '), heads;
  for (int c = 1; c <= 11; ++c) Fixture::add(heads, std::string(1, 'C').append(Fixture::two(c)).append(1, ' '));
  t.cells = texts.data();
  t.upperHeads = t.lowerHeads = heads.data();
  keys({kEsc});
  EXPECT_EQ(RESBRW(t), 1);
  EXPECT_EQ(TABLAY().pitch, 6);
  EXPECT_NE(snap(1).find("C10"), std::string::npos);
  EXPECT_EQ(snap(1).find("C11"), std::string::npos);
}

TEST_F(Browser, PrintAllWithLinesNarrowerThanACell) {
  // No whole cell fits the report line: each printed block still holds one column.
  Fixture f(2, 3);
  openReport();
  B().lineWidth = 20;
  auto t = f.table(TabOption::PrintAll);
  EXPECT_EQ(RESBRW(t), 1);
  EXPECT_EQ(count(report(), "zor/3:"), 3);
}

TEST_F(Browser, EmptyTablesAreLeftAtOnce) {
  Fixture f(1, 1);
  auto t = f.table();
  t.rows = 0;
  EXPECT_EQ(RESBRW(t), 1);
  t = f.table();
  t.columnsToShow = 0;
  EXPECT_EQ(RESBRW(t), 1);
  EXPECT_TRUE(console_->snaps.empty());
}

TEST_F(Browser, SignificanceColours) {
  Fixture f(3, 3);
  SIGINI(3, 3);
  SIGCEL(2, 1, false, 1);
  auto t = f.table(TabOption::CellFunction);
  t.cell = [](int r, int c, bool cur, int toggle) { return SIGCEL(r, c, cur, toggle); };
  keys({kEsc});
  RESBRW(t);
  auto hex = [](int a) {
    char b[16];
    std::snprintf(b, sizeof b, "%02X", a);
    return std::string(b);
  };
  // Three rows on lines 14 to 16, the first column's texts from column 31.
  EXPECT_EQ(attrs(14, 31, 1), hex(SIGATT().attr[2]));  // cursor, not significant
  EXPECT_EQ(attrs(15, 31, 1), hex(SIGATT().attr[1]));  // significant
  EXPECT_EQ(attrs(16, 31, 1), hex(SIGATT().attr[3]));  // not significant
}

TEST_F(Browser, SelectionGrid) {
  static std::vector<int> on(9, 0);
  Fixture f(3, 3);
  auto t = f.table(TabOption::SelectionGrid);
  t.cell = [](int r, int c, bool, int toggle) {
    int& cell = on[static_cast<std::size_t>((c - 1) * 3 + r - 1)];
    if (toggle) cell = !cell;
    return static_cast<char>(cell ? 0x1F : ATTRIB()[1]);
  };
  keys({letter(' '), kDown, kEnter});
  EXPECT_EQ(RESBRW(t), 0);
  EXPECT_EQ(on[0], 1);
  EXPECT_NE(row(snap(1), 14).find("▄▄▄▄▄▄▄▄"), std::string::npos);  // the cursor on an off cell
  EXPECT_NE(row(snap(2), 14).find("‼‼‼‼‼‼‼‼"), std::string::npos);  // on now
  EXPECT_EQ(row(snap(3), 14).find("‼"), std::string::npos);         // an on cell off the cursor
  EXPECT_NE(row(snap(3), 15).find("▄▄▄▄▄▄▄▄"), std::string::npos);
  EXPECT_NE(row(snap(), 18).find(" <cr> - OK "), std::string::npos);
}

TEST_F(Browser, ResumeAppliesTheCellWindowsKeyAndEndsAsF10) {
  Fixture f(100, 12);
  auto t = f.table(TabOption::FKeys);
  keys({kRight, kF3});
  EXPECT_EQ(RESBRW(t), 0);
  EXPECT_EQ(t.column, 2);
  LASTCH() = 0x5000;  // Down, left by a cell window
  t = f.table(TabOption::FKeys | TabOption::Resume);
  EXPECT_EQ(RESBRW(t), 0);
  EXPECT_EQ(t.key, 68);
  EXPECT_EQ(t.row, 2);
  EXPECT_EQ(t.column, 2);
  EXPECT_EQ(LASTCH(), 0);
}

TEST_F(Browser, GraphOfTheCursorCellGoesToTheCaller) {
  static int calls, gotRow, gotColumn, headers;
  calls = headers = 0;
  Fixture f(100, 12);
  auto t = f.table(TabOption::FKeys);
  t.graphMode = 32000;
  t.graph = [](const void*, int, int, int& a, int& b, int&, int& kind) {
    ++calls, gotRow = a, gotColumn = b;
    EXPECT_EQ(kind, 0);
  };
  t.header = [](bool) { ++headers; };
  keys({kDown, kDown, kRight, letter('g'), kEsc});
  RESBRW(t);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(gotRow, 3);
  EXPECT_EQ(gotColumn, 2);
  EXPECT_EQ(headers, 3);  // shown, hidden for the graph, shown again with the table
  // With the graph keys off nothing happens.
  t = f.table(TabOption::NoGraph);
  t.graphMode = 32000;
  keys({letter('G'), kEsc});
  RESBRW(t);
  EXPECT_EQ(calls, 1);
}

TEST_F(Browser, HeaderRoutineKeepsTheLastLineThroughRedraws) {
  Fixture f(100, 12);
  auto t = f.table(TabOption::FKeys);
  t.header = [](bool shown) {
    CLRLST();
    if (shown) CUPST(LINEND(0), 2, 10, " F1 hints ");
  };
  keys({kDown, kRight, letter('s'), letter('s'), kEsc});
  RESBRW(t);
  for (int n : {1, 2, 3, 5}) EXPECT_EQ(row(snap(n), 25), "  F1 hints") << "wait " << n;  // 4: the full view
}

TEST_F(Browser, EightByteValuesAndF8) {
  std::vector<double> values = {1.0 / 3.0, 2.0, 1234.5678901234, 4.0};
  Fixture f(2, 2);
  auto t = f.table(TabOption::Values8);
  t.values = values.data();
  keys({letter('S'), kF8});
  EXPECT_EQ(RESBRW(t), 0);
  EXPECT_EQ(t.key, 66);
  EXPECT_EQ(f.text(1, 1), " .333333");  // decimals for 2, the column's largest
  EXPECT_EQ(f.text(1, 2), "1234.568");
  EXPECT_EQ(row(snap(2), 25), "Cell:                        .333333333333330000000  r-pRint cell  s-close Show)");
}

TEST_F(Browser, SeparatorRowsAndCellsOnTheScreen) {
  Fixture f(3, 3);
  std::memset(&f.rowHeads[8], '\xC4', 8);        // row 2 is a separator row
  auto t = f.table(TabOption::Separators | TabOption::Supplied);
  for (int c = 1; c <= 3; ++c) std::memset(&f.cells[static_cast<std::size_t>(((c - 1) * 3 + 1) * 8)], '\xC4', 8);
  keys({kEsc});
  RESBRW(t);
  // The marker at the table's second column, rule lines over the cells' widths.
  auto rules = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "─";
    return s;
  };
  EXPECT_EQ(row(snap(1), 15), std::string(10, ' ') + "║" + rules(9) + " ║" + rules(14) + "│" + rules(14) + "│" + rules(14) + "║");
}

class LongBrowser : public Browser {
 protected:
  int rows() const override { return 50; }
};

TEST_F(LongBrowser, LinesKeySwitchesToTheLongScreenAndEscBack) {
  Fixture f(100, 12);
  auto t = f.table();
  keys({letter('l'), letter('L'), letter('l'), kEsc});
  RESBRW(t);
  EXPECT_NE(row(snap(1), 1).find(" l-Lines:43/50  ←↑↓→ PgDn"), std::string::npos);
  // 50 lines: 40 rows, the legend offers 25 lines.
  EXPECT_EQ(lead(snap(2), 47, 14), "  ║ ROW040   ║");
  EXPECT_NE(row(snap(2), 1).find(" l-Lines: 25   "), std::string::npos);
  EXPECT_EQ(lead(snap(3), 22, 14), "  ║ ROW015   ║");
  EXPECT_EQ(ZOR().screenLines, 25);
  EXPECT_EQ(platform::console().screenRows, 25);
}

TEST_F(Browser, KeysTypedAheadAreDrainedAndTheMouseDoubleClickActsAsF10) {
  Fixture f(3, 3);
  auto t = f.table(TabOption::FKeys);
  screen->pushKeys({kEsc});  // typed before the table came up
  MOUSE().present = 1;
  screen->mouse().present = true;
  console_->doubleClick = true;
  EXPECT_EQ(RESBRW(t), 0);
  EXPECT_EQ(t.key, 68);
  MOUSE().present = 0;
  screen->mouse() = platform::MouseState{};
}

TEST_F(Browser, RowHeadingsWiderThanTheScreen) {
  Fixture f(3, 3);
  auto t = f.table();
  t.rowHeadWidth = 70;  // no cell fits beside them: one column is still shown
  keys({kRight, kEsc});
  EXPECT_EQ(RESBRW(t), 1);
  // The headings are narrowed so that the table stays on the screen's 80 columns.
  EXPECT_EQ(row(snap(1), 12), "║" + std::string(67, ' ') + "║ VAR01   ║");
  EXPECT_EQ(row(snap(1), 14), "║ ROW001" + std::string(60, ' ') + "║ 1.010000║");
}

TEST_F(Browser, NumberedRowsAndColumnsUntilEsc) {
  Fixture f(100, 12);
  auto& tab = TABLAY();
  tab.numberedRows = tab.numberedColumns = 1;
  std::memcpy(tab.rowLabel, "CASE  ", 6);
  std::memcpy(tab.columnLabel, "ITEM  ", 6);
  tab.rowBase = 990;
  tab.columnBase = 0;
  auto t = f.table();
  keys({kEsc});
  RESBRW(t);
  // Row numbers above 999 on the screen: 4 wide.
  EXPECT_EQ(lead(snap(1), 8, 14), "  ║ CASE  991║");
  EXPECT_EQ(lead(snap(1), 22, 14), "  ║ CASE 1005║");
  EXPECT_EQ(lead(snap(1), 6, 24), "  ║          ║ ITEM    │");
  EXPECT_EQ(lead(snap(1), 7, 24), "  ║          ║      1  │");
  EXPECT_FALSE(tab.numberedRows);
  EXPECT_FALSE(tab.numberedColumns);
  tab.rowBase = 0;
}
