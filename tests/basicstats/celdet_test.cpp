// The cell windows over a key script: their text against R's cor.test, lm and paired t.test
// of one fixture pair, the keys that close them, and the print to a report file.
#include "basicstats/celdet.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "basicstats/core/marker.h"
#include "basicstats/modblk.h"
#include "basicstats/tablay.h"
#include "library/filmem.h"
#include "library/noecho.h"
#include "tests/basicstats/report_file.h"
#include "tests/library/noecho_keys.h"
#include "tests/support/tempdir.h"
#include "tests/library/screen_support.h"

namespace zor::basic {
namespace {

class CellWindowTest : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    TABLAY().standardMode = 1;
    BAS().sdDivisor = 1;
    ZOR().outputDest = kOutNone;
  }
  void keys(std::string_view script) { zor::testing::pushScript(console, script); }
  std::string rows(std::size_t shot, int first, int last) const {
    std::string out;
    for (int r = first; r <= last; ++r) out += console->shots.at(shot).row(r) + "\n";
    return out;
  }
};

// x = 2.5 3.1 4.7 5.0 6.2 7.9 8.1 9.4, y = 1.2 2.8 3.0 5.5 5.1 7.7 6.9 9.9. R 4.x:
// mean(x) 5.8625, mean(y) 5.2625, sd(x) 2.473249742, sd(y) 2.875978094;
// cor.test: r 0.961391993, p 0.000139737; lm(y ~ x): -1.291417311, 1.117938987;
// lm(x ~ y): 1.511641011, 0.826766554; paired t.test(x, y): t 2.012012120, p 0.084115731,
// mean difference 0.6, sd of the differences 0.843462253.
constexpr float kMx = 5.8625f, kMy = 5.2625f, kSx = 2.473249742f, kSy = 2.875978094f;
constexpr float kR = 0.961391992642f, kT = 2.01201212001f, kP = 0.08411573103f, kD = 0.6f,
                kSD = 0.84346225252f;

void correlation(std::int32_t n = 8, float r = kR) { CELCRW(5, 20, kMy, kMx, kSy, kSx, r, n, "WEIGHT  ", "HEIGHT  "); }
void tTest(std::int32_t n = 8, float p = kP) { CELTTW(5, 20, p, kD, 0.0f, kSD, kT, n, "HEIGHT  ", "WEIGHT  "); }

TEST_F(CellWindowTest, CorrelationWindowAgreesWithR) {
  keys("<Esc>");
  correlation();
  EXPECT_EQ(rows(0, 5, 12),
            "                   ╔═════════════════════════════════╗\n"
            "                   ║ X:HEIGHT; Y:WEIGHT; n=8         ║\n"
            "                   ║ r(x,y) = +.961392; p = .0001    ║\n"
            "                   ║ E(x) =5.862500; D(x) =2.473250  ║\n"
            "                   ║ E(y) =5.262500; D(y) =2.875978  ║\n"
            "                   ║ Y =-1.29142 +1.11794 * X + ε    ║\n"
            "                   ║ X =1.511642 +.826766 * Y + ε    ║\n"
            "                   ╚ w  print window; <esc> to table ╝\n");
  // The closing line in reverse over the frame, the texts in the frame's attribute.
  const auto& a = console->shots[0].attributes;
  EXPECT_EQ(a[11].substr(20 * 2, 2), zor::testing::hex(ATTRIB()[6]));
  EXPECT_EQ(a[5].substr(21 * 2, 2), zor::testing::hex(ATTRIB()[5]));
  // Closed: the screen under it is back.
  EXPECT_EQ(line(5), "");
  EXPECT_EQ(line(12), "");
}

TEST_F(CellWindowTest, TTestWindowAgreesWithR) {
  keys("<Esc>");
  tTest();
  EXPECT_EQ(rows(0, 5, 12),
            "                   ╔═════════════════════════════════╗\n"
            "                   ║ X:HEIGHT; Y:WEIGHT; n=8         ║\n"
            "                   ║                                 ║\n"
            "                   ║ t =  2.012; df =    7; P = .084 ║\n"
            "                   ║    P(one-tailed test) = .0421   ║\n"
            "                   ║ E(X-Y) = .600000024             ║\n"
            "                   ║ D(X-Y) = .843462229             ║\n"
            "                   ╚ w  print window; <esc> to table ╝\n");
}

TEST_F(CellWindowTest, CorrelationEdgeCases) {
  struct Case {
    const char* what;
    float r;
    std::int32_t n;
    std::uint8_t standard;
    std::int16_t divisor;
    std::string line2, line3, line5, line6;
  } cases[] = {
      {"diagonal: no p, y = x", 1.0f, 8, 1, 1, " r(x,y) = +1;", " E(x) =5.862500; D(x) =2.473250", " Y =-1.55461 +1.16283 * X + ε",
       " X =1.336917 +.859968 * Y + ε"},
      {"two cases: no p", kR, 2, 1, 1, " r(x,y) = +.961392;", " E(x) =5.862500; D(x) =2.473250", " Y =-1.29142 +1.11794 * X + ε",
       " X =1.511642 +.826766 * Y + ε"},
      {"divisor N: the letter d", kR, 8, 1, 0, " r(x,y) = +.961392; p = .0001", " E(x) =5.862500; d(x) =2.473250",
       " Y =-1.29142 +1.11794 * X + ε", " X =1.511642 +.826766 * Y + ε"},
      {"cross products: no p, no intercept", kR, 8, 0, 1, " r(x,y) = +.961392;", " E(x) =5.862500; D(x) =2.473250",
       " Y =0 +1.11794 * X + ε", " X =0 +.826766 * Y + ε"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console->shots.clear();
    TABLAY().standardMode = c.standard;
    BAS().sdDivisor = c.divisor;
    keys("<Esc>");
    correlation(c.n, c.r);
    const auto& s = console->shots.at(0);
    auto inside = [&](int row) {
      std::string t = zor::testing::cells(s.row(row), 21, 33);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    };
    EXPECT_EQ(inside(7), c.line2);
    EXPECT_EQ(inside(8), c.line3);
    EXPECT_EQ(inside(10), c.line5);
    EXPECT_EQ(inside(11), c.line6);
  }
}

TEST_F(CellWindowTest, MissingValuesLeaveTheirLinesOut) {
  keys("<Esc>");
  correlation(8, MARK4);
  const auto& s = console->shots.at(0);
  EXPECT_EQ(zor::testing::cells(s.row(7), 21, 20).find("p ="), std::string::npos);
  EXPECT_EQ(zor::testing::cells(s.row(10), 21, 33), std::string(33, ' '));
  EXPECT_EQ(zor::testing::cells(s.row(11), 21, 33), std::string(33, ' '));
  console->shots.clear();
  keys("<Esc>");
  tTest(8, MARK4);
  // Both P fields show the same missing text.
  auto field = [&](int row, int column) {
    std::string t = zor::testing::cells(console->shots.at(0).row(row), column, 5);
    return t.substr(t.find_first_not_of(' '), t.find_last_not_of(' ') - t.find_first_not_of(' ') + 1);
  };
  EXPECT_EQ(field(8, 48), "--");
  EXPECT_EQ(field(9, 46), "--");
}

TEST_F(CellWindowTest, LargeCountCapsDfAndMovesTheCount) {
  keys("<Esc>");
  tTest(150000);
  EXPECT_EQ(rows(0, 6, 8),
            "                   ║ X:HEIGHT; Y:WEIGHT;n=150000     ║\n"
            "                   ║                                 ║\n"
            "                   ║ t =  2.012; df =99999; P = .084 ║\n");
}

TEST_F(CellWindowTest, KeysThatCloseTheWindow) {
  struct Case {
    const char* script;
    int lastch;
  } cases[] = {{"<Left>", 0x4B00}, {"<Down>", 0x5000}, {"<Esc>", 27}, {"x", 'x'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    LASTCH() = 0;
    keys(c.script);
    correlation();
    EXPECT_EQ(static_cast<std::uint16_t>(LASTCH()), c.lastch);
    EXPECT_EQ(line(5), "");
    EXPECT_TRUE(console->keys.empty());
  }
}

TEST_F(CellWindowTest, NoDestinationAsksForOneAndKeepsTheWindow) {
  // w: message 12 (any key), the hot-key window (Esc), still no destination: the window waits.
  keys("w<Esc><Esc><Esc>");
  tTest();
  ASSERT_EQ(console->shots.size(), 4u);
  EXPECT_NE(console->shots[1].text.find("Set printer (or disk file)"), std::string::npos);
  EXPECT_EQ(console->shots[3].row(12), console->shots[0].row(12));
  EXPECT_TRUE(console->keys.empty());
}

class CellWindowPrint : public CellWindowTest {
 protected:
  void SetUp() override {
    CellWindowTest::SetUp();
    auto& b = B();
    b.lineWidth = 79;
    b.pageNumber = 1;
    b.charStyle = 2;
    b.linesPerPage = 60;
    PRNDSK();
    test::openReportFile("window.d");
  }
  std::string report() {
    ENDFIL(6);
    return zor::testing::TempDir::read("window.d");
  }
  zor::testing::TempDir dir;
};

TEST_F(CellWindowPrint, WPrintsTheWindowAndShowsItAgain) {
  keys("w<Esc>");
  correlation();
  const std::string rule(79, '\xC4');
  const std::string want = "\r\n"
                           "X:HEIGHT; Y:WEIGHT; n=8\r\n"
                           "r(x,y) = +.961392; p = .0001\r\n"
                           "E(x) =5.862500; D(x) =2.473250\r\n"
                           "E(y) =5.262500; D(y) =2.875978\r\n"
                           "Y =-1.29142 +1.11794 * X + e\r\n"
                           "X =1.511642 +.826766 * Y + e\r\n" +
                           rule + "\r\n\r\n";
  EXPECT_EQ(report(), want);
  // Shown, the wait text while printing, shown again.
  ASSERT_EQ(console->shots.size(), 2u);
  EXPECT_EQ(console->shots[1].row(12), console->shots[0].row(12));
}

}  // namespace
}  // namespace zor::basic
