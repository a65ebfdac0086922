/*
 * Runs the table printing of OUTTAB into a disk report, and the prompt and frame lines of OUTCHO
 * onto the test screen. A Table generates texts that carry their own row and column number, so a
 * misplaced cell shows in the output. For a printing test the fixture opens table.d and sets the
 * global layout, the test prints, helpers append the expected lines to `out`, and file() ends the
 * report and reads it back. The helpers keep running state in `out` and `page`, so they must be
 * called in the order in which the lines are printed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basicstats/restab.h"
#include "basicstats/sigmark.h"
#include "basicstats/tablay.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/prtlin.h"
#include "library/zorblk.h"
#include "platform/clock.h"
#include "tests/library/screen_support.h"
#include "tests/support/report_file.h"
#include "tests/support/tempdir.h"

using namespace zor;
using namespace zor::basic;
using zor::testing::TempDir;

namespace {

// CP437 box characters of report style 2.
const char V = '\xB3', H = '\xC4';

// A 79-column line with texts at 1-based positions, trailing blanks dropped as the report
// drops them.
std::string at(std::initializer_list<std::pair<int, std::string>> texts) {
  // The buffer is wider than the report, so a text running past column 79 is still placed whole
  // and then cut by the resize. Texts are laid down in list order, and an empty one leaves the
  // blanks as they are.
  std::string line(127, ' ');
  for (const auto& [position, text] : texts) line.replace(static_cast<std::size_t>(position - 1), text.size(), text);
  line.resize(79);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A rule from 1 to the last of `lines`, with `chars` at those positions, H between.
std::string rule(const std::vector<int>& lines, const std::string& chars) {
  // `lines` must ascend, since its last entry sets the length, and `chars` needs one character for
  // each entry. For {1, 42} the result is 42 characters: the two corners with 40 of H between
  // them.
  std::string s(static_cast<std::size_t>(lines.back()), H);
  for (std::size_t i = 0; i < lines.size(); ++i) s[static_cast<std::size_t>(lines[i] - 1)] = chars[i];
  return s;
}

// A table of rows x 12 columns: cell texts of 8, row headings of 8, heading parts of 8.
struct Table {
  int rows;
  std::vector<char> cells, rowHeads, upper, lower;
  char titles[3 * 62];
  explicit Table(int n) : rows(n) {
    // Cells are stored column by column, the rows running fastest; setCell relies on this order.
    for (int c = 1; c <= 12; ++c)
      for (int r = 1; r <= n; ++r) add(cells, cellText(r, c));
    for (int r = 1; r <= n; ++r) add(rowHeads, rowHead(r));
    for (int c = 1; c <= 12; ++c) add(upper, "VAR" + two(c) + "   ");
    for (int c = 1; c <= 12; ++c) add(lower, "(u" + two(c) + ")   ");
    std::memset(titles, ' ', sizeof titles);
    std::memcpy(titles, "CORRELATIONS", 12);
    std::memcpy(titles + 62, "second title line", 17);
    std::memcpy(titles + 124, "third", 5);
  }
  static std::string two(int k) { return std::string(1, char('0' + k / 10)) + char('0' + k % 10); }
  static std::string cellText(int r, int c) {
    // Five digits, a point and two digits fill the 8 characters of a cell: row 12, column 3 gives
    // "   12.03". A longer text would shift the cells added after it.
    char b[32];
    std::snprintf(b, sizeof b, "%5d.%02d", r, c);
    return b;
  }
  static std::string rowHead(int r) {
    char b[32];
    std::snprintf(b, sizeof b, "ROW%03d  ", r);
    return b;
  }
  static void add(std::vector<char>& v, const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
  // Row and column count from 1. With 13 rows, cell (5, 2) starts at (13 + 4) * 8 = 136. Eight
  // bytes are copied whatever the length of `s`, so the caller must pad it.
  void setCell(int r, int c, const std::string& s) { std::memcpy(&cells[static_cast<std::size_t>(((c - 1) * rows + r - 1) * 8)], s.data(), 8); }
  void setRowHead(int r, const std::string& s) { std::memcpy(&rowHeads[static_cast<std::size_t>((r - 1) * 8)], s.data(), 8); }
  // Only `rows` goes along as a size; the texts are passed as bare pointers into this table,
  // without lengths or terminators.
  TableTexts texts() const {
    return {titles, upper.data(), lower.data(), rowHeads.data(), cells.data(), rows};
  }
};

class TablePrint : public zor::testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The report header prints date and time, so a fixed clock is needed for a repeatable file.
    // The old source is kept for TearDown.
    previousClock_ = platform::setClockSource(zor::testing::reportClock());
    zor::testing::setReportTitles("Job");
    auto& z = ZOR();
    // Three parts of 8 characters; titleBox expects one of them in front of each of the three
    // title lines.
    std::memcpy(z.lowerModuleText, "zor/3:  basic   stats   ", 24);
    char* raw = reinterpret_cast<char*>(&z);
    // These are byte offsets into the block, 64 apart, so each fill clears one slot up to the
    // next. They depend on the block's memory layout and must follow it if fields move.
    for (auto [offset, text] : {std::pair{706, "standard"}, {770, "crossprd"}, {834, "mode"}}) {
      std::memset(raw + offset, ' ', 64);
      std::memcpy(raw + offset, text, std::strlen(text));
    }
    z.headerOptions = 0;
    z.reportStyle = 2;
    zor::testing::openDiskReport(60, 2, "table.d");
    PRNDSK();
    layout(8, 8, 8, 9, 10);
    TABLAY().standardMode = 1;
    // The marks are global; without this reset a level set by one test would carry over into the
    // next.
    SIGBLK() = SigBlock{};
  }
  void TearDown() override {
    // PromptLines and FrameLinesAndWaitText never call file(), so unit 6 has to be ended here for
    // them.
    ENDFIL(6);
    platform::setClockSource(previousClock_);
    ScreenTest::TearDown();
  }
  // The browser's layout fields for these widths.
  static void layout(int rowHeadLength, int textLength, int headLength, int cellWidth, int rowHeadWidth) {
    auto& t = TABLAY();
    t.rowHeadLength = static_cast<std::int16_t>(rowHeadLength);
    t.cellTextLength = static_cast<std::int16_t>(textLength);
    t.headLength = static_cast<std::int16_t>(headLength);
    // The pitch is the cell width plus its line. For widths 9 and 10 with texts of 8, the pitch is
    // 10, the first line stands at 12 and the text offset is 1 + 12 - 10 + 1 = 4. Column k then
    // has its text at 4 + 10k, that is 14, 24 and 34, as the expected rows have it.
    t.pitch = static_cast<std::int16_t>(cellWidth + 1);
    t.firstCell = static_cast<std::int16_t>(rowHeadWidth + 2);
    t.textOffset = static_cast<std::int16_t>(std::max(0, (cellWidth - textLength + 1) / 2) + t.firstCell - t.pitch + 1);
    t.numberedRows = t.numberedColumns = 0;
  }
  std::string file() {
    ENDFIL(6);
    return TempDir::read("table.d");
  }
  // Here each offset stands beside its count, while OUTTAB takes both offsets first and then both
  // counts. Offsets count from 0: a column offset of 1 starts at the table's second column.
  void print(const Table& t, int rowOffset, int rows, int colOffset, int cols, int options, int frameOption = 0) {
    OUTTAB(rowOffset, colOffset, rows, cols, 20, 2, 10, 70, 3, t.texts(), frameOption, 4, 14, 9, options);
  }

  // The expected report, built line by line.
  std::string out;
  int page = 1;
  void pageHeader() {
    char p[16];
    std::snprintf(p, sizeof p, "%3d", page++);
    // `page` has already been advanced, so 2 means the first page. That page opens with a plain
    // line end, later ones with a form feed.
    out += page == 2 ? "\r\n" : "\r\x0C";
    out += "\r\n" + at({{1, "ZOR/3:  BASIC STATISTICS"}, {50, "12-06-26"}, {60, "09:05:07"}, {72, "PAGE"}, {77, p}});
    // The job line keeps its trailing blanks up to 79 columns, so it cannot be built with at(),
    // which drops them.
    out += "\r\n" + std::string(79, ' ').replace(0, 3, "Job") + "\r\n\r\n";
  }
  void expect(const std::string& s) { out += s + "\r\n"; }
  // The empty line, the title box and the rule that opens three wide columns.
  void titleBox() {
    expect("");
    expect(rule({1, 42}, "\xDA\xBF"));
    expect(at({{1, {V}}, {3, "zor/3: CORRELATIONS"}, {42, {V}}}));
    expect(at({{1, {V}}, {3, "basic   second title line"}, {42, {V}}}));
    expect(at({{1, {V}}, {3, "stats   third"}, {42, {V}}}));
    expect(rule({1, 12, 22, 32, 42}, "\xC3\xC2\xC2\xC2\xB4"));
  }
  // Title box and headings of a block of three wide columns (lines 1 12 22 32 42).
  void blockHead(int first = 1, const std::string& modeUpper = "", const std::string& modeLower = "") {
    // Headings are those of three consecutive columns starting at `first`, for prints with a
    // column offset.
    const std::string a = Table::two(first), b = Table::two(first + 1), c = Table::two(first + 2);
    titleBox();
    expect(at({{1, {V}}, {3, modeUpper}, {12, {V}}, {14, "VAR" + a}, {22, {V}}, {24, "VAR" + b}, {32, {V}}, {34, "VAR" + c}, {42, {V}}}));
    expect(at({{1, {V}}, {3, modeLower}, {12, {V}}, {14, "(u" + a + ")"}, {22, {V}}, {24, "(u" + b + ")"}, {32, {V}}, {34, "(u" + c + ")"}, {42, {V}}}));
    expect(rule({1, 12, 22, 32, 42}, "\xC3\xC5\xC5\xC5\xB4"));
  }
  // An empty cell text leaves the space between the lines blank, which is how a suppressed cell is
  // expected.
  void row(int r, const std::string& c1, const std::string& c2, const std::string& c3) {
    expect(at({{1, {V}}, {3, Table::rowHead(r)}, {12, {V}}, {14, c1}, {22, {V}}, {24, c2}, {32, {V}}, {34, c3}, {42, {V}}}));
  }
  void row(int r) { row(r, Table::cellText(r, 1), Table::cellText(r, 2), Table::cellText(r, 3)); }
  void closing() { expect(rule({1, 12, 22, 32, 42}, "\xC0\xC1\xC1\xC1\xD9")); }

  // 1-based screen column at which `text` stands on a row, 0 when it is not there.
  int columnOf(int row, const std::string& text) {
    std::string l = line(row);
    std::size_t at = l.find(text);
    if (at == std::string::npos) return 0;
    int column = 1;
    // The screen line is UTF-8, so bytes of the form 10xxxxxx continue a character and are not
    // counted. A box character takes three bytes but moves the column by one.
    for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(l[i]) & 0xC0) != 0x80;
    return column;
  }

  std::function<platform::ClockReading()> previousClock_;
  // As a member it exists from before SetUp until after TearDown, the span in which table.d is
  // written and read.
  TempDir dir;
};

}  // namespace

TEST_F(TablePrint, HundredRowsInBlocksUnderTheirOwnTitles) {
  // Header, headings and closing rule take 4 + 9 + 1 = 14 lines. That leaves 46 of 60 and 52 of
  // 66, and the expected blocks are the full tens below: 40 and 50.
  for (auto [linesPerPage, blocks] : {std::pair{60, std::vector<int>{40, 40, 20}}, std::pair{66, std::vector<int>{50, 50}}}) {
    SCOPED_TRACE(linesPerPage);
    B().linesPerPage = static_cast<std::int16_t>(linesPerPage);
    // The second pass must start like the first: paging counters, eject state and expected text
    // all go back, or its first page would be expected with a later page number and a form feed.
    B().linesUsed = 1;
    B().pageNumber = 1;
    resetEject();
    out.clear();
    page = 1;
    ENDFIL(6);
    char name[40];
    std::memset(name, ' ', 40);
    std::memcpy(name, "table.d", 7);
    // The file is created anew under the same name because the comparison covers its whole
    // content, which must hold this pass only.
    CREATF(6, name);
    Table t(100);
    print(t, 0, 100, 0, 3, 0);
    int r = 0;
    for (int n : blocks) {
      pageHeader();
      blockHead();
      for (int i = 0; i < n; ++i) row(++r);
      closing();
    }
    // The blank line follows the last block only; between blocks the page header comes directly
    // after the closing rule.
    expect("");
    EXPECT_EQ(file(), out);
  }
}

TEST_F(TablePrint, SeparatorRowsAreKeptOffBlockEdges) {
  B().linesPerPage = 25;  // blocks of 10 rows
  Table t(13);
  // Eight line characters as a cell or heading text mark a separator once the Separators option is
  // given.
  const std::string sep(8, '\xC4');
  for (int r : {1, 9, 13}) t.setRowHead(r, sep);
  t.setCell(5, 2, sep);
  print(t, 0, 13, 0, 3, TabOption::Separators);
  // Row 1 is the table's first row, row 9 comes with 3 rows left in the block and opens the
  // next one, row 13 is the last row: none of them is printed.
  pageHeader();
  blockHead();
  for (int r = 2; r <= 8; ++r) {
    // Only the second cell of row 5 is a separator, so 9 line characters fill columns 23 to 31
    // between the lines at 22 and 32, and its neighbours keep their texts.
    if (r == 5)
      expect(at({{1, {V}}, {3, Table::rowHead(5)}, {12, {V}}, {14, Table::cellText(5, 1)}, {22, std::string(1, V) + std::string(9, H) + V}, {34, Table::cellText(5, 3)}, {42, {V}}}));
    else
      row(r);
  }
  closing();
  pageHeader();
  blockHead();
  for (int r = 10; r <= 12; ++r) row(r);
  closing();
  expect("");
  EXPECT_EQ(file(), out);
}

TEST_F(TablePrint, InnerSeparatorRowIsARule) {
  // A short table needs no new page.
  Table t(3);
  t.setRowHead(2, std::string(8, '\xC4'));
  t.setCell(2, 1, std::string(8, '\xC4'));
  t.setCell(2, 2, std::string(8, '\xC4'));
  print(t, 0, 3, 0, 3, TabOption::Separators);
  blockHead();
  row(1);
  // The heading and the first two cells form one run from 1 to 32, with the column lines left
  // standing at 12, 22 and 32. The third cell is no separator and prints its text at 34.
  expect(at({{1, std::string(1, V) + std::string(10, H) + V + std::string(9, H) + V + std::string(9, H) + V}, {34, Table::cellText(2, 3)}, {42, {V}}}));
  row(3);
  closing();
  expect("");
  EXPECT_EQ(file(), out);
}

TEST_F(TablePrint, OnlyMarkedCellsOnAMonochromeSet) {
  std::copy(std::begin(kMonoAttributes), std::end(kMonoAttributes), ATTRIB().entry);
  // All the marking attributes become the same, so marked and unmarked cells cannot be told apart
  // by colour and the print has to go by the marks themselves. The monochrome set must be loaded
  // first, because entry 1 is read from it.
  std::fill(std::begin(SIGATT().attr), std::end(SIGATT().attr), ATTRIB()[1]);
  SIGINI(4, 12);
  SIGBLK().alpha = 0.05f;
  // Marks use the row and column of the full table. With the column offset of 1 below, mark (1, 2)
  // lands in the first printed column and (2, 3) in the second.
  SIGCEL(1, 2, false, 1);
  SIGCEL(2, 3, false, 1);
  Table t(4);
  print(t, 0, 2, 1, 3, TabOption::CellFunction, 1);
  blockHead(2, "standard", "mode");
  row(1, Table::cellText(1, 2), "", "");
  row(2, "", Table::cellText(2, 3), "");
  closing();
  expect("Only significant coefficients are printed; p<.050");
  expect("");
  EXPECT_EQ(file(), out);
}

TEST_F(TablePrint, WithoutALevelEveryCellPrintsAndNoNote) {
  SIGINI(4, 12);
  // Nothing is marked here either, so printing the cells shows that a level of zero switches the
  // suppression off rather than hiding them all.
  SIGBLK().alpha = 0.0f;
  Table t(4);
  print(t, 0, 1, 0, 3, TabOption::CellFunction);
  std::string f = file();
  EXPECT_NE(f.find(at({{1, {V}}, {3, Table::rowHead(1)}, {12, {V}}, {14, Table::cellText(1, 1)}, {22, {V}}, {24, Table::cellText(1, 2)}, {32, {V}}, {34, Table::cellText(1, 3)}, {42, {V}}}) + "\r\n"), std::string::npos);
  EXPECT_EQ(f.find("Only significant"), std::string::npos);
}

TEST_F(TablePrint, NarrowCellsHaveNoInnerLines) {
  // Cell width 5 (pitch 6), texts of 4, heading parts of 4, two-part headings.
  layout(8, 4, 4, 5, 10);
  Table t(2);
  // Six texts of 4, again by column: .1 and .2 are the two rows of the first column, so row 1
  // reads .1 .3 .5.
  const std::string column = "  .1  .2  .3  .4  .5  .6";
  std::vector<char> cells(column.begin(), column.end());
  // Each column has 8 characters holding both heading parts, such as "SIZE" and "H2  ". With
  // TwoPartHeads the first 4 go on the upper line and the last 4 on the lower, so one array serves
  // for both pointers.
  const char heads[] = "AGE WT  SIZEH2  RATEBETA";
  TableTexts x{t.titles, heads, heads, t.rowHeads.data(), cells.data(), 2};
  OUTTAB(0, 0, 2, 3, 20, 2, 10, 70, 0, x, 0, 4, 14, 5, TabOption::TwoPartHeads);
  // Lines at 1 and 12, the closing line at 12 + 3 * 6 + 1 = 31; the box reaches 32.
  expect("");
  expect(rule({1, 32}, "\xDA\xBF"));
  expect(at({{1, {V}}, {3, "zor/3: CORRELATIONS"}, {32, {V}}}));
  expect(at({{1, {V}}, {3, "basic   second title line"}, {32, {V}}}));
  expect(at({{1, {V}}, {3, "stats   third"}, {32, {V}}}));
  // The title box is one column wider than the table, so this rule needs a tee at 31 for the
  // table's edge and a corner at 32 to close the box.
  expect(rule({1, 12, 31, 32}, "\xC3\xC2\xC2\xD9"));
  expect(at({{1, {V}}, {12, {V}}, {14, "AGE"}, {20, "SIZE"}, {26, "RATE"}, {31, {V}}}));
  expect(at({{1, {V}}, {12, {V}}, {14, "WT"}, {20, "H2"}, {26, "BETA"}, {31, {V}}}));
  expect(rule({1, 12, 31}, "\xC3\xC5\xB4"));
  expect(at({{1, {V}}, {3, Table::rowHead(1)}, {12, {V}}, {14, "  .1"}, {20, "  .3"}, {26, "  .5"}, {31, {V}}}));
  expect(at({{1, {V}}, {3, Table::rowHead(2)}, {12, {V}}, {14, "  .2"}, {20, "  .4"}, {26, "  .6"}, {31, {V}}}));
  expect(rule({1, 12, 31}, "\xC0\xC1\xD9"));
  expect("");
  EXPECT_EQ(file(), out);
}

TEST_F(TablePrint, PromptLines) {
  struct Case {
    // In the PRINT cases, flags 1 adds a-All and 3 adds c-Column as well; with either, <cr>
    // changes from Screen to All.
    int mode, flags, options;
    std::string bottom;
  } cases[] = {
      {2, 0, 0, " PRINT:  s-Screen  <cr>-Screen  <esc> "},
      {2, 3, 0, " PRINT:  s-Screen  c-Column  a-All  <cr>-All  <esc> "},
      {2, 1, 0, " PRINT:  s-Screen  a-All  <cr>-All  <esc> "},
      {1, 0, 0, " g-Graph  e-Edit  p-Print  s-Show  <esc> "},
      {1, 0, TabOption::SelectionGrid, " g-Graph  e-Edit  <cr> - OK  <esc> "},
      {1, 0, TabOption::NoGraph | TabOption::NoEditHint | TabOption::Values8 | TabOption::NoShow, " F8-width  p-Print  <esc> "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bottom);
    OUTCHO(3, 10, 70, c.flags, c.mode, 2, 5, 16, 9, c.options);
    const int n = static_cast<int>(c.bottom.size());
    // The prompt ends just before the frame corner at 70 unless it is longer than 62 characters,
    // when the centred position is further right. With 38 characters this is max(20, 32) = 32,
    // filling columns 32 to 69.
    const int col = std::max((78 - n) / 2, 70 - n);
    EXPECT_EQ(columnOf(21, c.bottom), col);
    EXPECT_EQ(attrs(21, col, 1), "07");  // reverse of the colour set
    EXPECT_EQ(attrs(21, col + n, 1), "7F");  // the frame line goes on after it
  }
  EXPECT_EQ(std::string(" PRINT:  s-Screen  <cr>-Screen  <esc> ").size(), 38u);
}

TEST_F(TablePrint, FrameLinesAndWaitText) {
  OUTCHO(3, 10, 70, 0, 0, 3, 5, 16, 9, 0);
  // Top: double line 5..70 with the tee at 16; bottom: the tee at 16, lower tees every 10.
  std::string top = line(3), bottom = line(21);
  EXPECT_EQ(top, std::string(4, ' ') + "\xE2\x95\x94" + [] { std::string s; for (int i = 6; i < 70; ++i) s += i == 16 ? "\xE2\x95\xA6" : "\xE2\x95\x90"; return s; }() + "\xE2\x95\x97");
  EXPECT_NE(bottom.find("\xE2\x95\x9A"), std::string::npos);
  EXPECT_EQ(columnOf(21, " WAIT: printing ..."), 41);
  // The comparison runs to the end of the line, so it also shows that no frame character follows
  // the wait text.
  EXPECT_EQ(line(21).substr(line(21).find("printing")), "printing ...");
  // A negative flag redraws the frame lines without the wait text.
  OUTCHO(3, 10, 70, -1, 0, 3, 5, 16, 9, 0);
  EXPECT_EQ(line(21).find("WAIT"), std::string::npos);
  // The upper tee's column 16 gets a full tee, and the lower tees follow at 26, 36, 46, 56 and 66.
  EXPECT_EQ(line(21), std::string(4, ' ') + "\xE2\x95\x9A" + [] { std::string s; for (int i = 6; i < 70; ++i) s += i == 16 ? "\xE2\x95\xA9" : (i > 16 && (i - 16) % 10 == 0) ? "\xE2\x95\xA7" : "\xE2\x95\x90"; return s; }() + "\xE2\x95\x9D");
}

TEST_F(TablePrint, NumberedRowsAndColumns) {
  auto& L = TABLAY();
  // This has to come after SetUp, since layout() clears both switches.
  L.numberedRows = L.numberedColumns = 1;
  std::memcpy(L.rowLabel, "CASE  ", 6);
  std::memcpy(L.columnLabel, "ITEM  ", 6);
  // The bases are added to numbers counted from 1, so the first row is CASE 101 and the first
  // column ITEM 11. The table's own ROW and VAR headings do not appear.
  L.rowBase = 100;
  L.columnBase = 10;
  Table t(2);
  print(t, 0, 2, 0, 3, 0);
  L.numberedRows = L.numberedColumns = 0;
  titleBox();
  expect(at({{1, {V}}, {12, {V}}, {14, "ITEM"}, {22, {V}}, {24, "ITEM"}, {32, {V}}, {34, "ITEM"}, {42, {V}}}));
  expect(at({{1, {V}}, {12, {V}}, {14, "    11"}, {22, {V}}, {24, "    12"}, {32, {V}}, {34, "    13"}, {42, {V}}}));
  expect(rule({1, 12, 22, 32, 42}, "\xC3\xC5\xC5\xC5\xB4"));
  expect(at({{1, {V}}, {3, "CASE 101"}, {12, {V}}, {14, Table::cellText(1, 1)}, {22, {V}}, {24, Table::cellText(1, 2)}, {32, {V}}, {34, Table::cellText(1, 3)}, {42, {V}}}));
  expect(at({{1, {V}}, {3, "CASE 102"}, {12, {V}}, {14, Table::cellText(2, 1)}, {22, {V}}, {24, Table::cellText(2, 2)}, {32, {V}}, {34, Table::cellText(2, 3)}, {42, {V}}}));
  closing();
  expect("");
  EXPECT_EQ(file(), out);
}
