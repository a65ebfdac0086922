#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "basicstats/core/probdist.h"
#include "basicstats/sigmark.h"
#include "basicstats/tablay.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

using namespace zor;
using namespace zor::basic;

namespace {

// The test's own t distribution: P(T >= |t|) by Simpson's rule on the density, and the
// quantile by bisection on it.
double upperTail(double t, int df) {
  t = std::fabs(t);
  const double c = std::exp(std::lgamma((df + 1) / 2.0) - std::lgamma(df / 2.0)) / std::sqrt(df * M_PI);
  auto f = [&](double x) { return c * std::pow(1 + x * x / df, -(df + 1) / 2.0); };
  const int n = 20000;
  double h = t / n, sum = f(0) + f(t);
  for (int i = 1; i < n; ++i) sum += f(i * h) * (i % 2 ? 4 : 2);
  return 0.5 - sum * h / 3;
}
float refProbt(float t, std::int32_t df) { return static_cast<float>(upperTail(t, df)); }
float refTinv(float p, std::int32_t df) {
  double lo = 0, hi = 100;
  for (int i = 0; i < 200; ++i) {
    double mid = (lo + hi) / 2;
    (1 - upperTail(mid, df) < p ? lo : hi) = mid;
  }
  return static_cast<float>((lo + hi) / 2);
}

// A 3 x 3 square correlation matrix: layers read at (i - 1) * 3 + j.
struct Square {
  std::vector<float> r = std::vector<float>(9, 1.0f);
  std::vector<std::int32_t> n = std::vector<std::int32_t>(9, 12);
  void set(int row, int col, float value, std::int32_t count = 12) {
    r[static_cast<std::size_t>((col - 1) * 3 + row - 1)] = value;
    n[static_cast<std::size_t>((col - 1) * 3 + row - 1)] = count;
  }
};

class SigMark : public zor::testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    INIMEM();  // the window save area of the start-up, for the progress box
    sigLinks() = {PROBT, TINV};
    TABLAY().standardMode = 1;
    SIGBLK().alpha = 0.05f;
    SIGSRC() = SigSource{};
  }
  void mark(const Square& m, bool pairwise, std::int32_t valid = 12) {
    auto& s = SIGSRC();
    s.rows = s.columns = 3;
    s.square = true;
    s.pairwise = pairwise;
    s.validCases = valid;
    s.coefficients = m.r.data();
    s.counts = m.n.data();
    SIGSQR();
  }
  // The bitmap as rows of 0/1.
  std::string bits(int rows, int cols) {
    std::string out;
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= cols; ++c) out += SIGBIT(r, c) ? '1' : '0';
      out += '/';
    }
    return out;
  }
};

}  // namespace

TEST_F(SigMark, CasewiseCriticalTAndTheDiagonal) {
  Square m;
  m.set(1, 2, 0.6f);    // t = 2.372 against 2.228: marked, and mirrored
  m.set(1, 3, -0.5f);   // t = 1.826: not marked
  m.set(2, 3, 0.0f);
  mark(m, false);
  EXPECT_NEAR(SIGBLK().threshold, refTinv(0.975f, 10), 0.01f);  // 2.228
  // The diagonal (r = 1) gets t = 10 * sqrt(10) through the floor under 1 - r^2.
  EXPECT_EQ(bits(3, 3), "110/110/001/");
}

TEST_F(SigMark, CasewiseEdges) {
  Square m;
  m.set(1, 2, 0.6f);
  mark(m, false, 2);  // two valid cases: no marks at all
  EXPECT_EQ(bits(3, 3), "000/000/000/");
  mark(m, false, 3);  // one df: the critical t of 12.7 is above every t here
  EXPECT_EQ(bits(3, 3), "000/000/000/");
  sigLinks().tinv = [](float, std::int32_t) { return 0.0f; };  // a failed quantile search
  mark(m, false);
  EXPECT_EQ(bits(3, 3), "000/000/000/");
  // t equal to the critical t is marked.
  float r = 0.6f;
  static float critical;
  critical = r * std::sqrt(10.0f / std::max(1.0f - r * r, 0.01f));
  sigLinks().tinv = [](float, std::int32_t) { return -critical; };
  mark(m, false);
  EXPECT_TRUE(SIGBIT(1, 2));
}

TEST_F(SigMark, PairwiseUsesEachPairsCountAndNeverMarksNearOne) {
  Square m;
  m.set(1, 1, 1.0f);
  m.set(2, 2, 0.99995f);
  m.set(3, 3, 1.0f);
  m.set(1, 2, 0.9f, 2);   // df = 0: never marked
  m.set(1, 3, 0.6f, 12);  // two-tailed p = .039: marked
  m.set(2, 3, 0.5f, 12);  // p = .098: not marked
  mark(m, true);
  EXPECT_FLOAT_EQ(SIGBLK().threshold, 0.025f);
  EXPECT_EQ(bits(3, 3), "001/000/100/");
}

TEST_F(SigMark, PairwiseTwoTailedPEqualToAlphaIsNotMarked) {
  Square m;
  m.set(1, 2, 0.6f, 12);
  const float t = 0.6f * std::sqrt(10.0f / (1.0f - 0.36f));
  SIGBLK().alpha = 2.0f * PROBT(t, 10);
  EXPECT_NEAR(SIGBLK().alpha, 2.0f * refProbt(t, 10), 1e-4f);  // .039
  mark(m, true);
  EXPECT_FALSE(SIGBIT(1, 2));
  SIGBLK().alpha *= 1.001f;
  mark(m, true);
  EXPECT_TRUE(SIGBIT(1, 2));
}

TEST_F(SigMark, MissingCoefficientsAreNeverMarked) {
  Square m;
  std::uint32_t marker = 0xFFFFFFFFu;
  std::memcpy(&m.r[3], &marker, 4);  // (1, 2)
  m.r[6] = special4(1);              // (1, 3)
  m.set(2, 3, 0.0f);
  mark(m, false);
  EXPECT_EQ(bits(3, 3), "100/010/001/");
}

TEST_F(SigMark, TTestsCompareTheirPWithAlpha) {
  // Square: p of row j, column i at (i - 1) * 3 + j; p equal to alpha is marked.
  std::vector<float> p = {1, 9, 9, 0.05f, 1, 9, 0.2f, 0.01f, 1};
  auto& s = SIGSRC();
  s.rows = s.columns = 3;
  s.tTest = true;
  s.square = true;
  s.p = p.data();
  SIGSQR();
  EXPECT_EQ(bits(3, 3), "010/101/010/");
  // Two lists (2 rows, 3 columns), cells in order: no mirror.
  std::vector<float> q = {0.01f, 0.5f, 0.5f, 0.049f, 0.06f, 0.05f};
  s.rows = 2;
  s.square = false;
  s.p = q.data();
  SIGSQR();
  EXPECT_EQ(bits(2, 3), "100/011/");
}

TEST_F(SigMark, TwoListPairwiseGoesThroughSigrec) {
  std::vector<float> r = {0.6f, 0.5f, 0.2f, 0.99f};
  std::vector<std::int32_t> n = {12, 12, 12, 2};
  auto& s = SIGSRC();
  s.rows = 2;
  s.columns = 2;
  s.square = false;
  s.pairwise = true;
  s.coefficients = r.data();
  s.counts = n.data();
  SIGSQR();
  EXPECT_EQ(bits(2, 2), "10/00/");
}

TEST_F(SigMark, AlphaZeroAndCrossProducts) {
  Square m;
  m.set(1, 2, 0.9f);
  SIGBLK().alpha = 0.0f;
  mark(m, false);
  EXPECT_EQ(bits(3, 3), "000/000/000/");
  EXPECT_TRUE(SIGBLK().active);
  EXPECT_TRUE(SIGPRT(2, 3));  // no level: printed tables show every cell
  SIGHNT();
  EXPECT_EQ(line(25).substr(71), "F7 \xCE\xB1");
  EXPECT_EQ(attrs(25, 72, 9), "747470707070707070");

  SIGBLK().alpha = 0.05f;
  TABLAY().standardMode = 0;
  mark(m, false);
  EXPECT_FALSE(SIGBLK().active);
  EXPECT_EQ(SIGBLK().alpha, 0.0f);
  SIGHNT();
  EXPECT_EQ(line(25), "");
}

TEST_F(SigMark, HintShowsTheLevel) {
  SIGINI(3, 3);
  SIGBLK().alpha = 0.05f;
  SIGHNT();
  EXPECT_EQ(line(25).substr(71), "F7 \xCE\xB1=.050");
}

TEST_F(SigMark, CellFunctionSetsClearsAndAnswersAttributes) {
  SIGINI(50, 50);
  SIGBLK().recording = 0;
  EXPECT_EQ(SIGCEL(50, 50, false, 1), '\0');
  EXPECT_TRUE(SIGBIT(50, 50));
  EXPECT_EQ(SIGBLK().bitmap[312], 0x08);  // bit 2499
  EXPECT_EQ(static_cast<std::uint8_t>(SIGCEL(50, 50, true, 0)), SIGATT().attr[0]);
  EXPECT_EQ(static_cast<std::uint8_t>(SIGCEL(50, 50, false, 0)), SIGATT().attr[1]);
  EXPECT_EQ(static_cast<std::uint8_t>(SIGCEL(1, 2, true, 0)), SIGATT().attr[2]);
  EXPECT_EQ(static_cast<std::uint8_t>(SIGCEL(1, 2, false, 0)), SIGATT().attr[3]);
  SIGCEL(50, 50, false, -1);
  EXPECT_FALSE(SIGBIT(50, 50));
  // Outside the bitmap nothing is touched; SIGSET needs recording.
  SIGCEL(51, 1, false, 1);
  SIGSET(2, 1, true);
  EXPECT_FALSE(SIGBIT(2, 1));
  SIGBLK().recording = 1;
  SIGSET(2, 1, true);
  EXPECT_TRUE(SIGBIT(2, 1));
  EXPECT_TRUE(SIGBIT(1, 2));
  // Printed tables: marking active with a level shows only marked cells, whatever the
  // attributes are (on a monochrome set several are alike).
  SIGBLK().alpha = 0.01f;
  std::fill(std::begin(SIGATT().attr), std::end(SIGATT().attr), ATTRIB()[1]);
  EXPECT_TRUE(SIGPRT(2, 1));
  EXPECT_FALSE(SIGPRT(3, 1));
}

TEST_F(SigMark, ReportLineOnlyWithALevel) {
  zor::testing::TempDir dir;
  ZOR().outputDest = 2;
  B().outputUnit = 6;
  B().linesUsed = 5;
  char name[40];
  std::memset(name, ' ', 40);
  std::memcpy(name, "sig.d", 5);
  CREATF(6, name);
  SIGINI(3, 3);
  SIGBLK().alpha = 0.05f;
  SIGLIN();
  SIGBLK().alpha = 0.0f;
  SIGLIN();
  ENDFIL(6);
  EXPECT_EQ(zor::testing::TempDir::read("sig.d"), "Only significant coefficients are printed; p<.050\r\n");
}
