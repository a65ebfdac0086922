// The matrix screen and the extended correlation matrix over key scripts on the headless
// screen: views, layouts and hint lines by matrix kind, the cell window of the cursor cell
// with R's numbers, and the extended matrix on the screen, split in parts and printed.
#include "basicstats/matscr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "basicstats/core/marker.h"
#include "basicstats/modblk.h"
#include "basicstats/sigmark.h"
#include "basicstats/sqrmat.h"
#include "basicstats/tablay.h"
#include "library/filmem.h"
#include "tests/basicstats/browser_state.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/report_file.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;

// x and y of the cell-window fixture (R: cor.test r 0.961391993, lm(y ~ x) -1.291417311
// 1.117938987, lm(x ~ y) 1.511641011 0.826766554), z with one missing value.
const std::vector<std::vector<double>> kRows = {
    {2.5, 1.2, 4.0}, {3.1, 2.8, 3.0}, {4.7, 3.0, kMissing}, {5.0, 5.5, 1.5},
    {6.2, 5.1, 2.0}, {7.9, 7.7, 0.5}, {8.1, 6.9, 1.0}, {9.4, 9.9, 0.2}};

enum : std::uint16_t { F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00, F7 = 0x4100, F8 = 0x4200, F10 = 0x4400 };

class MatrixScreen : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    test::browserAtRest();
    TABLAY().standardMode = 1;
    BAS().sdDivisor = 1;
    SIGBLK() = SigBlock{};
    matrixScreenState() = MatrixScreenState{};
    std::memcpy(names, "X       Y       Z       ", 24);
  }
  void keys(std::string_view script) { zor::testing::pushScript(console, script); }
  void key(std::uint16_t word) { console->keys.push_back(word); }
  // Computes the square matrix of kRows into the layers and fills the job.
  MatrixJob& compute(bool tTests, bool pairwise) {
    e = Engine{};
    e.opt = {false, pairwise, false, true};
    MemorySource src(4, kRows);
    EXPECT_EQ(SQRCMP(e, tTests ? SquareKind::TTests : SquareKind::Correlations, src, src.allVariables(), a, l), 0);
    MATJOB() = MatrixJob{};
    MATJOB().rowNames = names;
    MatrixJob& m = squareJob(tTests, l);
    m.engine = &e;
    m.alpha = &alpha;
    m.window = tTests ? CELTTW : CELCRW;
    auto& s = SIGSRC();
    s.rows = s.columns = 3;
    s.validCases = e.jobopt.validCases;
    s.tTest = tTests;
    s.square = true;
    s.pairwise = pairwise;
    s.coefficients = l.coef.data();
    s.counts = l.count.data();
    s.p = tTests ? l.colMean.data() : nullptr;
    SIGBLK().alpha = alpha;
    SIGSQR();
    return m;
  }
  std::string shot(std::size_t k, int row) const { return console->shots.at(k).row(row); }
  // The square correlation driver with its results panel over a key script.
  int squareDriver(std::string_view script) {
    compute(false, true);
    ResPanel p;
    p.engine = &e;
    p.alpha = &alpha;
    MemorySource src(4, kRows);
    ACCRST(e);
    keys(script);
    return SQRMAT(1, p, src, src.allVariables(), names, 8, a, l, {squareMatrixScreen, squareExtended, nullptr});
  }

  Engine e;
  SquareArrays a;
  SquareLayers l;
  char names[24];
  float alpha = 0.05f;
};

// The inside of a framed window at (top, 45): its 33 characters of each line.
std::string windowRows(const zor::testing::ScriptedConsole::Shot& s, int top, int left) {
  std::string out;
  for (int r = top + 1; r <= top + 6; ++r) {
    std::string t = zor::testing::cells(s.row(r), left + 1, 33);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    out += t + "\n";
  }
  return out;
}

TEST_F(MatrixScreen, PairwiseCorrelationViewsAndCellWindows) {
  compute(false, true);
  keys("<Down>");
  key(F10);
  keys("<Right><Esc>");
  for (auto k : {F4, F2, F3, F8, F3}) key(k);
  keys("<Esc>");
  squareMatrixScreen(SquareKind::Correlations, l);
  ASSERT_EQ(console->shots.size(), 10u);
  std::string table;
  for (int r = 7; r <= 18; ++r) table += shot(0, r) + "\n";
  EXPECT_EQ(table,
            "╔══════════╦═════════════════════════════ ←↑↓→ PgDn PgUp <←Ctrl> <Ctrl→> H E ╗\n"
            "║zor/3:    ║ Correlations r(x,y)                                             ║\n"
            "║BASIC     ║ N. of Cases = 8  (MD pairwise deleted)                          ║\n"
            "║STATS     ║                                                                 ║\n"
            "║          ║                                                                 ║\n"
            "║          ║                     │                     │                     ║\n"
            "║          ║       X             │       Y             │       Z             ║\n"
            "║ X        ║       1.000000      │        .961392      │       -.946425      ║\n"
            "║ Y        ║        .961392      │       1.000000      │       -.980950      ║\n"
            "║ Z        ║       -.946425      │       -.980950      │       1.000000      ║\n"
            "║          ║                     │                     │                     ║\n"
            "╚══════════╩═════════════════════╧══════════ g-Graph  e-Edit  p-Print  <esc> ╝\n");
  // Marks at alpha .05: significant cells in the hot-letter attribute, the cursor cell on the
  // diagonal (never significant) in reverse.
  auto attrAt = [&](int row, const std::string& text) {
    const std::string r = shot(0, row);
    int column = 0;
    for (std::size_t i = 0; i < r.find(text); ++i) column += (static_cast<unsigned char>(r[i]) & 0xC0) != 0x80;
    return console->shots[0].attributes[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(column) * 2, 2);
  };
  EXPECT_EQ(attrAt(14, ".961392"), zor::testing::hex(ATTRIB()[3]));
  EXPECT_EQ(attrAt(14, "1.000000"), zor::testing::hex(ATTRIB()[6]));
  EXPECT_EQ(attrAt(15, "1.000000"), zor::testing::hex(ATTRIB()[1]));
  // Row Y, column X: y on x as R's lm(y ~ x), x from the mirror cell.
  EXPECT_EQ(windowRows(console->shots[2], 17, 45),
            " X:X; Y:Y; n=8\n"
            " r(x,y) = +.961392; p = .0001\n"
            " E(x) =5.862500; D(x) =2.473250\n"
            " E(y) =5.262500; D(y) =2.875978\n"
            " Y =-1.29142 +1.11794 * X + ε\n"
            " X =1.511641 +.826767 * Y + ε\n");
  // The arrow closed the window, moved the cursor and opened the next cell's window.
  EXPECT_EQ(windowRows(console->shots[3], 17, 45).substr(0, 15), " X:Y; Y:Y; n=8\n");
  // F4 is not offered for one list; F2, F3; F8 compresses; F3 is not offered there.
  const char* titles[] = {"Correlations r(x,y)", "Correlations r(x,y)", "% of missing data cases",
                          "Means of  column variables", "Correlations r(x,y)", "Correlations r(x,y)"};
  for (std::size_t k = 4; k < 10; ++k) EXPECT_EQ(zor::testing::cells(shot(k, 8), 14, 40).substr(0, std::strlen(titles[k - 4])), titles[k - 4]) << k;
  EXPECT_NE(shot(6, 16).find("12.5"), std::string::npos);
  EXPECT_NE(shot(7, 14).find("5.862"), std::string::npos);
  EXPECT_NE(shot(8, 14).find("1.00"), std::string::npos);
  EXPECT_NE(shot(8, 15).find(" .96 "), std::string::npos);
}

TEST_F(MatrixScreen, CasewiseTTestViewsAndWindow) {
  compute(true, false);
  keys("<Down>");
  key(F10);
  keys("<Esc>");
  for (auto k : {F2, F3, F8, F3, F4, F5}) key(k);
  keys("<Esc>");
  squareMatrixScreen(SquareKind::TTests, l);
  ASSERT_EQ(console->shots.size(), 10u);
  EXPECT_EQ(zor::testing::cells(shot(0, 8), 14, 20), "T-tests [df=    6]  ");
  // Case 3 dropped; R's paired t.test of the 7 cases: t 1.513245727, p 0.180982501,
  // mean difference 0.442857143, sd 0.774289229.
  EXPECT_EQ(windowRows(console->shots[2], 17, 45),
            " X:X; Y:Y; n=7\n"
            "\n"
            " t =  1.513; df =    6; P = .181\n"
            "    P(one-tailed test) = .0905\n"
            " E(X-Y) = .442857265\n"
            " D(X-Y) = .774289250\n");
  const char* titles[] = {"T-tests [df=    6]", "T-tests [df=    6]", "T-tests [df=    6]", "Mean differences E(X-Y)",
                          "P - values", "St. Dev.[SS/(N-1)] of differences D(X-Y)"};
  for (std::size_t k = 4; k < 10; ++k) EXPECT_EQ(zor::testing::cells(shot(k, 8), 14, 45).substr(0, std::strlen(titles[k - 4])), titles[k - 4]) << k;
  EXPECT_NE(shot(8, 14).find(".181"), std::string::npos);
}

TEST_F(MatrixScreen, HintLinesAndViewsByMatrixKind) {
  struct Case {
    const char* what;
    bool tTests, pairwise, square, spread;
    std::int16_t divisor;
    std::string hint;
    std::vector<int> views;
  } cases[] = {
      {"pairwise square r", false, true, true, true, 1, " F1 Rxy; F2 MD; F3 Ex; F5 Dx; F8 Compress; F10 Window;", {1, 2, 3, 5}},
      {"pairwise two-list r, SS/N", false, true, false, true, 0,
       " F1 Rxy; F2 MD; F3 Ex; F4 Ey; F5 dx; F6 dy; F8 Compress; F10 Window;", {1, 2, 3, 4, 5, 6}},
      {"casewise square r", false, false, true, true, 1, " F8 Compress; F10 Window;", {1, 3, 5}},
      {"casewise square r compressed", false, false, true, false, 1, " F8 Spread; F10 Window;", {1}},
      {"pairwise t", true, true, true, true, 1, " F1 Txy; F2 MD; F3 E(X-Y); F4 p; F5 D(X-Y); F8 Compress; F10 Window;", {1, 2, 3, 4, 5}},
      {"casewise t compressed", true, false, true, false, 1, " F1 Txy;  F8 Spread; F10 Window;", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.opt.pairwise = c.pairwise;
    BAS().sdDivisor = c.divisor;
    MatrixJob m;
    m.engine = &e;
    m.tTests = c.tTests;
    m.square = c.square;
    MSHLIN(m, c.spread);
    std::string h = hintLine();
    EXPECT_EQ(h.size(), 80u);
    while (!h.empty() && h.back() == ' ') h.pop_back();
    EXPECT_EQ(h, c.hint);
    std::vector<int> views;
    for (int v = 1; v <= 8; ++v)
      if (viewExists(m, v, c.spread)) views.push_back(v);
    EXPECT_EQ(views, c.views);
  }
  // The F and the two characters after it stand out; the level hint at column 72.
  SIGBLK().active = 1;
  SIGBLK().alpha = 0.05f;
  MSHINT(true);
  const std::string hot = zor::testing::hex(ATTRIB()[3]), normal = zor::testing::hex(ATTRIB()[1]);
  EXPECT_EQ(attrs(25, 1, 5), normal + hot + hot + hot + normal);
  EXPECT_EQ(line(25).substr(0, 9), " F1 Txy; ");
  EXPECT_NE(line(25).find(".050", 70), std::string::npos);
}

TEST_F(MatrixScreen, FormatsByLine) {
  // Negative values count ten times (at least 1), missing values not at all.
  const float layer[] = {5.8625f, 1234567.0f, -50.0f, -0.3f, MARK4, 2.0f};
  std::uint8_t f[6] = {};
  MSFMT(false, layer, 2, 3, 8, 3, f);
  EXPECT_EQ(std::vector<int>(f, f + 6), (std::vector<int>{8, 3, 8, 0, 8, 3}));
  MSFMT(true, layer, 2, 3, 8, 3, f);
  EXPECT_EQ(std::vector<int>(f, f + 4), (std::vector<int>{8, 0, 8, 3}));
  // Decimals 255: width - 2.
  char texts[6 * 8];
  const std::uint8_t wide[] = {8, 255, 8, 255};
  MSTXT(true, layer, 2, 3, 8, texts, wide);
  EXPECT_EQ(std::string(texts, 8), "5.862500");
  EXPECT_EQ(std::string(texts + 8, 8), "-.300000");
}

// A 6 x 6 matrix of equal cells whose window routine records where it was opened.
struct Opened {
  int top, left;
  std::int32_t n;
};
std::vector<Opened> opened;
void recordWindow(int top, int left, const float&, const float&, const float&, const float&, const float&,
                  const std::int32_t& n, const char*, const char*) {
  opened.push_back({top, left, n});
}

TEST_F(MatrixScreen, WindowPlaceAndAlphaLevel) {
  e.opt.pairwise = true;
  std::vector<float> layer(36, 0.5f);
  std::vector<std::int32_t> counts(36);
  for (int k = 0; k < 36; ++k) counts[static_cast<std::size_t>(k)] = 100 + k;
  char six[48];
  std::memcpy(six, "A       B       C       D       E       F       ", 48);
  MatrixJob m;
  m.engine = &e;
  m.rows = m.columns = 6;
  m.rowNames = m.columnNames = six;
  m.coef = m.colMean = m.rowMean = m.colSD = m.rowSD = layer.data();
  m.count = counts.data();
  m.alpha = &alpha;
  m.window = recordWindow;
  opened.clear();
  auto& src = SIGSRC();
  src.rows = src.columns = 6;
  src.validCases = 100;
  src.tTest = false;
  src.pairwise = true;
  src.coefficients = layer.data();
  src.counts = counts.data();
  SIGBLK().active = 1;
  // (1, 1) opens at the last line - 8, column 45; the lower right cell at line 9, column 11.
  key(F10);
  for (int i = 0; i < 5; ++i) keys("<Down><Right>");
  key(F10);
  key(F7);
  keys(".2<Enter><Esc>");
  EXPECT_EQ(MATSCR(m), 1);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].top, 17);
  EXPECT_EQ(opened[0].left, 45);
  EXPECT_EQ(opened[0].n, 100);
  EXPECT_EQ(opened[1].top, 9);
  EXPECT_EQ(opened[1].left, 11);
  EXPECT_EQ(opened[1].n, 135);
  EXPECT_FLOAT_EQ(alpha, 0.2f);
  EXPECT_FLOAT_EQ(SIGBLK().alpha, 0.2f);
}

TEST_F(MatrixScreen, SquareDriverOpensTheScreens) {
  // c: the matrix screen, e: the extended matrix, Esc twice back to the job panel.
  EXPECT_EQ(squareDriver("c<Esc>e<Esc><Esc>"), 1);
  ASSERT_EQ(console->shots.size(), 5u);
  EXPECT_NE(shot(1, 8).find("Correlations r(x,y)"), std::string::npos);
  EXPECT_NE(shot(1, 14).find(".961392"), std::string::npos);
  EXPECT_NE(shot(3, 10).find("N=8"), std::string::npos);
  EXPECT_TRUE(console->keys.empty());
}

TEST_F(MatrixScreen, TablesOpenOverTheResultsPanel) {
  // The means table after the extended matrix stands over the panel, whose frame stays whole.
  EXPECT_EQ(squareDriver("e<Esc>m<Esc><Esc>"), 1);
  ASSERT_EQ(console->shots.size(), 5u);
  const auto& panel = console->shots[0];
  ASSERT_NE(panel.row(2).find("Square Correlation Matrix"), std::string::npos);
  const auto& means = console->shots[3];
  ASSERT_NE(means.text.find("Means and Standard Deviations"), std::string::npos);
  EXPECT_EQ(means.text.find("p<"), std::string::npos) << means.text;  // nothing of the extended matrix
  for (int r : {1, 2, 4}) EXPECT_EQ(means.row(r), panel.row(r)) << r;
  for (int r = 5; r <= 24; ++r) {  // the panel's sides beside the table
    EXPECT_EQ(zor::testing::cells(means.row(r), 1, 1), zor::testing::cells(panel.row(r), 1, 1)) << means.text;
    EXPECT_EQ(zor::testing::cells(means.row(r), 80, 1), zor::testing::cells(panel.row(r), 80, 1)) << r;
  }
  EXPECT_TRUE(console->keys.empty());
}

TEST_F(MatrixScreen, FormatIndicatorGivesItsCellBack) {
  CUPCH(1, 1, 0xC9);
  const float layer[2] = {1.5f, -2.0f};
  std::uint8_t formats[4];
  MSFMT(false, layer, 1, 2, 8, 3, formats);
  EXPECT_EQ(zor::testing::cells(line(1), 1, 1), "\u2554");
}

class ExtendedMatrix : public MatrixScreen {
 protected:
  zor::testing::TempDir dir;
};

TEST_F(ExtendedMatrix, BlocksOnTheScreenAndInTheReport) {
  compute(false, true);
  B().pageNumber = 1;
  test::openReportFile("ext.d");
  keys("ps<Esc>");
  squareExtended(l);
  ENDFIL(6);
  std::string table;
  for (int r = 9; r <= 20; ++r) table += shot(0, r) + "\n";
  EXPECT_EQ(table,
            "║ X        ║         1.0000      │          .9614      │         -.9464      ║\n"
            "║          ║            N=8      │            N=8      │            N=7      ║\n"
            "║          ║         p<.000      │         p<.000      │         p<.001      ║\n"
            "║───────── ║─────────────────────│─────────────────────│─────────────────────║\n"
            "║ Y        ║          .9614      │         1.0000      │         -.9810      ║\n"
            "║          ║            N=8      │            N=8      │            N=7      ║\n"
            "║          ║         p<.000      │         p<.000      │         p<.000      ║\n"
            "║───────── ║─────────────────────│─────────────────────│─────────────────────║\n"
            "║ Z        ║         -.9464      │         -.9810      │         1.0000      ║\n"
            "║          ║            N=7      │            N=7      │            N=7      ║\n"
            "║          ║         p<.001      │         p<.000      │         p<.000      ║\n"
            "║───────── ║─────────────────────│─────────────────────│─────────────────────║\n");
  // The printed table: title box, headings, the rows with their rules (the last rule is the
  // table's closing line). Lines at 1, 12, 34, 56 and 78 (cells of 21).
  const char V = '\xB3', H = '\xC4';
  auto at = [](std::initializer_list<std::pair<int, std::string>> texts) {
    std::string s(127, ' ');
    for (const auto& [position, text] : texts) s.replace(static_cast<std::size_t>(position - 1), text.size(), text);
    s.resize(79);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  auto rule = [&](const std::string& chars) {
    std::string s(78, H);
    const int lines[] = {1, 12, 34, 56, 78};
    for (std::size_t k = 0; k < 5; ++k) s[static_cast<std::size_t>(lines[k] - 1)] = chars[k];
    return s;
  };
  auto row = [&](const std::string& head, const std::string& c1, const std::string& c2, const std::string& c3) {
    return at({{1, {V}}, {3, head}, {12, {V}}, {14, c1}, {34, {V}}, {36, c2}, {56, {V}}, {58, c3}, {78, {V}}});
  };
  std::string want = "\r\n";
  auto expect = [&](const std::string& s) { want += s + "\r\n"; };
  expect(std::string(1, '\xDA') + std::string(76, H) + '\xBF');
  expect(at({{1, {V}}, {3, "zor/3: Correlations r(x,y)"}, {78, {V}}}));
  expect(at({{1, {V}}, {3, "basic   N. of Cases = 8  (MD pairwise deleted)"}, {78, {V}}}));
  expect(at({{1, {V}}, {3, "stats"}, {78, {V}}}));
  expect(rule("\xC3\xC2\xC2\xC2\xB4"));
  expect(row("", "", "", ""));
  expect(row("", "      X", "      Y", "      Z"));
  expect(rule("\xC3\xC5\xC5\xC5\xB4"));
  const std::string sep = std::string(1, V) + std::string(10, H) + V + std::string(21, H) + V + std::string(21, H) + V +
                          std::string(21, H) + V;
  const std::string cellsOf[3][3][3] = {
      {{"  1.0000", "   .9614", "  -.9464"}, {"     N=8", "     N=8", "     N=7"}, {"  p<.000", "  p<.000", "  p<.001"}},
      {{"   .9614", "  1.0000", "  -.9810"}, {"     N=8", "     N=8", "     N=7"}, {"  p<.000", "  p<.000", "  p<.000"}},
      {{"  -.9464", "  -.9810", "  1.0000"}, {"     N=7", "     N=7", "     N=7"}, {"  p<.001", "  p<.000", "  p<.000"}}};
  const char* heads[] = {"X", "Y", "Z"};
  for (int v = 0; v < 3; ++v) {
    for (int k = 0; k < 3; ++k)
      expect(row(k == 0 ? heads[v] : "", "      " + cellsOf[v][k][0], "      " + cellsOf[v][k][1], "      " + cellsOf[v][k][2]));
    if (v < 2) expect(sep);
  }
  expect(rule("\xC0\xC1\xC1\xC1\xD9"));
  expect("");
  EXPECT_EQ(zor::testing::TempDir::read("ext.d"), want);
}

TEST_F(ExtendedMatrix, PartsAlternateAtTheirEdges) {
  compute(false, true);
  // Nine pairs over a capacity of 4: the columns split after the first.
  keys("<Right><Left><Esc>");
  EXTMAT(MATJOB(), 4);
  ASSERT_EQ(console->shots.size(), 3u);
  const std::string part1 = zor::testing::cells(shot(0, 3), 14, 27), part2 = zor::testing::cells(shot(1, 3), 14, 27);
  EXPECT_EQ(part1, "Correlations r(x,y); part 1");
  EXPECT_EQ(part2, "Correlations r(x,y); part 2");
  EXPECT_EQ(zor::testing::cells(shot(2, 3), 14, 27), part1);
  // The headings: X alone, then Y and Z.
  EXPECT_NE(shot(0, 8).find('X'), std::string::npos);
  EXPECT_EQ(shot(0, 8).find('Y'), std::string::npos);
  EXPECT_NE(shot(1, 8).find('Z'), std::string::npos);
  EXPECT_EQ(shot(1, 8).find('X'), std::string::npos);
  // Shown as a block of a large matrix: the part of the current column first, the block digit.
  console->shots.clear();
  MATJOB().largeMatrix = true;
  MATJOB().block = 3;
  MATJOB().cursorColumn = 3;
  keys("<Esc>");
  EXTMAT(MATJOB(), 4);
  EXPECT_EQ(zor::testing::cells(shot(0, 3), 14, 28), "Correlations r(x,y); part 32");
  MATJOB().largeMatrix = false;
  EXPECT_EQ(EXTEDG(80, true, 1), 2);
  EXPECT_EQ(EXTEDG(73, true, 2), 5);
  EXPECT_EQ(EXTEDG(80, true, 2), 0);
  EXPECT_EQ(EXTEDG(77, false, 2), 0);
}

}  // namespace
}  // namespace zor::basic
