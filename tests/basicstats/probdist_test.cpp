// Probability functions against points computed with R 4.2 (pt, pf, pchisq, qt, lgamma, pbeta),
// each with the relative tolerance its 4-byte working values allow.
#include "basicstats/core/probdist.h"

#include <gtest/gtest.h>

#include <cmath>

#include "basicstats/core/marker.h"
#include "tests/basicstats/recording_sink.h"

namespace zor::basic {
namespace {

struct TailCase {
  float stat;
  int df1, df2;
  double exact;
  double rel;
};

void expectRel(double got, double exact, double rel, const char* what) {
  EXPECT_NEAR(got, exact, rel * std::fabs(exact) + 1e-30) << what;
}

TEST(Probdist, TTailsAgainstR) {
  // df, R's pt(t, df, lower = FALSE); relative tolerance grows with df because GAMLN's
  // 4-byte result loses absolute digits as ln Gamma grows.
  const TailCase cases[] = {
      {2.0f, 10, 0, 0.0366940174, 2e-6},    {1.0f, 1, 0, 0.25, 2e-6},
      {12.706f, 1, 0, 0.0250004012, 2e-6},  {0.5f, 3, 0, 0.325723982, 2e-6},
      {0.3f, 2, 0, 0.39624283, 2e-6},       {6.0f, 5, 0, 0.000923069145, 5e-6},
      {4.0f, 30, 0, 0.000190922818, 1e-5},  {10.0f, 30, 0, 2.2876257e-11, 1e-5},
      {40.0f, 30, 0, 6.8630226e-28, 1e-5},  {2.5f, 120, 0, 0.00688476746, 5e-5},
      {1.96f, 1000, 0, 0.0251365925, 5e-4}, {3.0f, 1000, 0, 0.00138335452, 5e-4},
      {5.0f, 1000, 0, 3.38362818e-07, 5e-4}, {2.0f, 10000, 0, 0.0227636303, 5e-3},
  };
  for (const auto& c : cases) {
    expectRel(PROBT(c.stat, c.df1), c.exact, c.rel, "PROBT");
    expectRel(PROBT(-c.stat, c.df1), c.exact, c.rel, "PROBT of -t");
  }
}

TEST(Probdist, FTailsAgainstR) {
  const TailCase cases[] = {
      {3.0f, 2, 10, 0.0953674316, 2e-6},     {4.0f, 5, 20, 0.0111837519, 5e-6},
      {21.0f, 8, 180, 2.58326434e-22, 5e-5}, {100.0f, 1, 1, 0.0634510349, 2e-6},
      {0.5f, 10, 3, 0.821992593, 2e-6},      {1.5f, 100, 100, 0.0219304421, 5e-5},
      {1.0f, 100, 1, 0.680275844, 5e-5},     {5.0f, 4, 1000, 0.00054137169, 5e-4},
      {1.2f, 1000, 1000, 0.00198809413, 1e-3}, {1.05f, 10000, 10000, 0.00735733824, 1e-2},
      {2.5f, 3, 10000, 0.0576210833, 5e-3},
  };
  for (const auto& c : cases) expectRel(FPROB(c.stat, c.df1, c.df2), c.exact, c.rel, "FPROB");
}

TEST(Probdist, ChiSquareIsTheUpperIncompleteGamma) {
  // R's pchisq(c, n, lower = FALSE). At 1000 df and the 0.005 point the F tail with 1000
  // denominator df would give 0.0378, 7.6 times too large.
  const TailCase cases[] = {
      {3.841f, 1, 0, 0.0500136838, 1e-6},      {5.991f, 2, 0, 0.050011615, 1e-6},
      {18.307f, 10, 0, 0.0500005891, 1e-6},    {43.773f, 30, 0, 0.0499997078, 1e-6},
      {124.342f, 100, 0, 0.0500007158, 1e-6},  {1118.95f, 1000, 0, 0.00499941978, 2e-5},
      {0.5f, 1, 0, 0.479500122, 1e-6},         {30.0f, 4, 0, 4.89443713e-06, 1e-6},
      {0.01f, 5, 0, 0.99999947, 1e-6},         {200.0f, 150, 0, 0.00397318597, 1e-5},
      {10500.0f, 10000, 0, 0.000247947368, 1e-4}, {1e-4f, 1, 0, 0.992021287, 1e-6},
      {60.0f, 2, 0, 9.35762297e-14, 1e-6},
  };
  for (const auto& c : cases) expectRel(CHIPRB(c.stat, c.df1), c.exact, c.rel, "CHIPRB");
  EXPECT_EQ(CHIPRB(0.0f, 3), 1.0f);
}

// Degrees of freedom are never capped: a chi-square's location moves with them, and the t and F
// tails past 10,000 degrees of freedom still differ in digits a 4-byte result shows. The points
// are SciPy's (data/distributions/points.py), each statistic rounded to 4 bytes first.
TEST(Probdist, TailsAtAnyDegreesOfFreedomAgainstScipy) {
  struct Chi {
    std::int32_t df;
    float x;
    double tail;
  } chi[] = {
      {1, 0.4549364149570465f, 0.500000003845662},
      {1, 3.841458797454834f, 0.050000000692983194},
      {1, 15.13670539855957f, 9.999999089315686e-05},
      {2, 1.3862943649291992f, 0.499999999047673},
      {2, 5.991464614868164f, 0.049999998305995476},
      {2, 18.42068099975586f, 9.999998720982615e-05},
      {5, 4.351459980010986f, 0.5000000289261208},
      {5, 11.070497512817383f, 0.0500000034919434},
      {5, 25.744831085205078f, 0.00010000003898001883},
      {30, 29.336030960083008f, 0.5000000290435027},
      {30, 43.772972106933594f, 0.04999999708359285},
      {30, 67.63262939453125f, 0.00010000002606407984},
      {1000, 999.3334350585938f, 0.4999997978228107},
      {1000, 1074.679443359375f, 0.05000001196748388},
      {1000, 1174.9334716796875f, 0.00010000019810877814},
      {100000, 99999.3359375f, 0.49999767761755676},
      {100000, 100736.734375f, 0.050000413620471765},
      {100000, 101671.7578125f, 9.999759882333892e-05},
      {1000000, 999999.3125f, 0.5000058769994438},
      {1000000, 1002327.3125f, 0.04999987484711509},
      {1000000, 1005268.0625f, 9.999361299575405e-05},
      {100000, 100000.0f, 0.4994052918952067},
      {40000, 10500.0f, 1.0},
  };
  for (const Chi& c : chi) expectRel(CHIPRB(c.x, c.df), c.tail, 2e-6, "CHIPRB");
  struct T {
    std::int32_t df;
    float t;
    double tail;
  } ts[] = {
      {20000, 0.5f, 0.3085402892150779},   {20000, 2.0f, 0.02275688097924997},
      {20000, 4.0f, 3.178514275634056e-05}, {100000, 0.5f, 0.308538088827209},
      {100000, 2.0f, 0.022751481728753218}, {100000, 4.0f, 3.1693998778597665e-05},
      {1000000, 0.5f, 0.30853759373618583}, {1000000, 2.0f, 0.0227502669256596},
      {1000000, 4.0f, 3.1673517005023895e-05},
  };
  for (const T& c : ts) expectRel(PROBT(c.t, c.df), c.tail, 2e-6, "PROBT");
  struct F {
    std::int32_t df1, df2;
    float f;
    double tail;
  } fs[] = {
      {3, 50000, 2.5f, 0.05757097799762635},
      {50000, 50000, 1.0199999809265137f, 0.013415428559468465},
      {20000, 30, 1.5f, 0.08356258115349433},
      {1, 1000000, 3.8399999141693115f, 0.050043801178678585},
      {3, 16000, 2.5f, 0.057597596205732696},
  };
  for (const F& c : fs) expectRel(FPROB(c.f, c.df1, c.df2), c.tail, 2e-6, "FPROB");
  // The t quantile follows the uncapped tail: qt(0.995, 10^6).
  expectRel(TINV(0.995f, 1000000), 2.575834220105334, 2e-5, "TINV");
}

TEST(Probdist, TQuantilesAgainstR) {
  struct Q {
    float p;
    int df;
    double exact;
  };
  // R's qt(p, df). Quantiles beyond the first search interval (0.99 at 1 df, 0.9995 at 3 df, ...)
  // are found too: the bracket widens instead of returning 0.
  const Q cases[] = {
      {0.975f, 10, 2.22813885},  {0.975f, 1000, 1.96233908}, {0.025f, 1000, -1.96233908},
      {0.975f, 2, 4.30265273},   {0.975f, 3, 3.18244631},    {0.975f, 4, 2.77644511},
      {0.95f, 20, 1.72471824},   {0.995f, 4, 4.60409487},    {0.995f, 3, 5.84090931},
      {0.99f, 1, 31.820516},     {0.9995f, 3, 12.9239786},   {0.9995f, 8, 5.04130543},
      {0.6f, 10, 0.260184829},   {0.55f, 30, 0.126729613},   {0.52f, 30, 0.0505742732},
      {0.975f, 1, 12.7062047},   {0.01f, 2, -6.96455673},    {0.75f, 1, 1.0},
      {0.59f, 1, 0.290526857},   {0.9995f, 1, 636.619249},   {0.2f, 5, -0.91954378},
  };
  for (const auto& c : cases) {
    // The 4-byte level p and the 4-byte x = n/(n + t^2) near 1 bound what can be reached.
    const double tail = c.p < 0.5f ? c.p : 1.0 - c.p;
    const double tol = (c.df >= 1000 ? 5e-4 : 2e-5) + 6e-8 / tail +
                       6e-8 * c.df / (c.exact * c.exact);
    expectRel(TINV(c.p, c.df), c.exact, tol, "TINV");
  }
}

TEST(Probdist, BoundaryRules) {
  EXPECT_EQ(PROBF(0.0f, 3, 10), 1.0f);
  EXPECT_EQ(PROBT(0.0f, 5), 0.5f);
  EXPECT_EQ(DFCLMP(20000), 10000);
  EXPECT_EQ(DFCLMP(-3), -3);
  // CHIPRB(3.841, 1) is the exact tail now, no longer "slightly above".
  EXPECT_NEAR(CHIPRB(3.841f, 1), 0.05, 2e-5);
  const float t = TINV(0.975f, 1000);
  EXPECT_GT(t, 1.95f);
  EXPECT_LT(t, 1.97f);
  EXPECT_EQ(TINV(0.025f, 1000), -t);
  EXPECT_EQ(TINV(0.505f, 10), 0.0f);
  EXPECT_EQ(TINV(1.0f, 10), 100000.0f);
  EXPECT_EQ(TINV(0.0f, 10), 0.0f);
  EXPECT_NEAR(GAMLN(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(GAMLN(2.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(GAMLN(0.5f), 0.572364943f, 1e-6f);
  EXPECT_NEAR(GAMLN(10.0f), 12.8018275f, 2e-6f);
  EXPECT_NEAR(GAMLN(5000.0f), 37582.6263f, 4e-3f);
  EXPECT_NEAR(BETAIN(2.0f, 3.0f, 0.4f), 0.5248f, 1e-6f);
  EXPECT_NEAR(BETAIN(0.5f, 0.5f, 0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(BETAIN(5.0f, 0.5f, 0.1f), 2.5705897e-06f, 1e-11f);
  // No degrees of freedom: the missing-result marker, not a quotient of zeros.
  EXPECT_TRUE(isMark4(PROBT(1.0f, 0)));
  EXPECT_TRUE(isMark4(FPROB(1.0f, 0, 5)));
  EXPECT_TRUE(isMark4(TINV(0.975f, 0)));
}

TEST(Probdist, CasewiseCriticalTIsNeverZero) {
  // Significance marking takes |TINV(1 - alpha/2, N - 2)| as the critical t; with N = 3 and
  // alpha 0.05 the first interval misses and the old search gave 0 (every cell significant).
  EXPECT_NEAR(std::fabs(TINV(0.975f, 1)), 12.7062047f, 2e-4f);
  EXPECT_NEAR(std::fabs(TINV(0.995f, 2)), 9.92484320f, 2e-4f);
}

float cusp(float x) {
  // A cusp at 0 over a range of 1e30 each side: 100 steps cannot narrow it to 1e-10.
  return std::sqrt(std::fabs(x));
}

TEST(Probdist, SearchThatDoesNotConvergeWarnsOnceAndGoesOn) {
  test::RecordingSink sink(/*stream=*/true);
  float xmin = 0.0f;
  const float f1 = BRENT(-1e30f, 0.0f, 1e30f, cusp, 0.005f, xmin);
  EXPECT_EQ(xmin, 0.0f);
  EXPECT_EQ(f1, 0.0f);
  BRENT(-1e30f, 0.0f, 1e30f, cusp, 0.005f, xmin);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], " WARNING; minimum search did not converge");
  EXPECT_FALSE(sink.waits[0]);
}

TEST(Probdist, ContinuedFractionWarningShowsOnceARun) {
  {
    test::RecordingSink sink(/*stream=*/false);
    // The t tail at 400000 df near t = 2: 1000 steps do not converge.
    const float x = static_cast<float>(4e5 / 400004.0);
    BETACF(2.0e5f, 0.5f, x);
    BETACF(2.0e5f, 0.5f, x);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], " WARNING; A or B too big: A=**********, B=   0.50000");
    EXPECT_TRUE(sink.waits[0]);
    beginRun();
    BETACF(2.0e5f, 0.5f, x);
    ASSERT_EQ(sink.lines.size(), 2u);
  }
  test::RecordingSink stream(/*stream=*/true);
  BETACF(2.0e5f, 0.5f, static_cast<float>(4e5 / 400004.0));
  ASSERT_EQ(stream.waits.size(), 1u);
  EXPECT_FALSE(stream.waits[0]);
}

}  // namespace
}  // namespace zor::basic
