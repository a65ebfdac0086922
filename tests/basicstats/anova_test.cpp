// One-way analysis of variance and the homogeneity tests over breakdown cells, against R's
// anova(lm()), bartlett.test and the direct Cochran and Hartley statistics; the table lookup at
// its headers, between them and beyond them; the statistics lines as text.
#include "basicstats/core/anova.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basicstats/core/marker.h"

namespace zor::basic {
namespace {

using Groups = std::vector<std::vector<double>>;

// Cell counts, means and variances (SS/W) of the groups, as the breakdown accumulates them.
struct Cells {
  std::vector<double> n, m, v;
  explicit Cells(const Groups& g) {
    for (const auto& c : g) {
      double s = 0, ss = 0;
      for (double x : c) s += x;
      const double mean = c.empty() ? 0 : s / static_cast<double>(c.size());
      for (double x : c) ss += (x - mean) * (x - mean);
      n.push_back(static_cast<double>(c.size()));
      m.push_back(mean);
      v.push_back(c.empty() ? 0.0 : ss / static_cast<double>(c.size()));
    }
  }
};

std::string line(const StatLines& s, int i) {
  std::string l(s.line[i], kStatLineLength);
  return l.substr(0, l.find_last_not_of(' ') + 1);
}

// Two factors A (2 codes) by B (3 codes), B varying fastest; the cell A2B2 has 5 cases, A2B1 3.
const Groups kCells = {{5, 6, 7, 8}, {6, 9, 12, 13}, {2, 2, 3, 5}, {4, 7, 6}, {10, 11, 8, 14, 12}, {3, 1, 4, 2}};
const std::int16_t kSizes[2] = {2, 3};

struct RCase {
  const char* name;
  std::vector<std::int16_t> chosen;
  double eta2, F, pF, K2, pK, C, Fmax;
  std::int16_t lines;
};

// R 4.2: anova(lm(y ~ g)), bartlett.test(y, g), max(s2)/sum(s2), max(s2)/min(s2).
const RCase kR[] = {
    {"by B", {1}, 0.777596327, 36.7114505, 1.39633793e-07, 4.29522305, 0.11676271, 0.654075547, 3.97342995, 2},
    {"by A", {0}, 0.00198807157, 0.0438247012, 0.836106464, 0.30606895, 0.580102513, 0.584661355, 1.40767386, 4},
    {"by A and B", {0, 1}, 0.789264414, 13.4830189, 1.47521896e-05, 3.90451023, 0.563244556, 0.441176471, 6, 2},
};

TEST(Anova, GroupsOfTheChosenFactorsAgreeWithR) {
  const Cells c(kCells);
  for (const RCase& rc : kR) {
    SCOPED_TRACE(rc.name);
    const int nc = static_cast<int>(rc.chosen.size());
    const AnovaResult r = BDANOR(nc, rc.chosen.data(), 2, kSizes, c.n.data(), c.m.data(), c.v.data());
    EXPECT_EQ(r.N, 24);
    // 8-byte sums: Eta2 and F to the 4-byte results, even with a small effect (by A); p
    // carries the 4-byte PROBF.
    EXPECT_NEAR(r.eta2, rc.eta2, 2e-7 * rc.eta2);
    EXPECT_NEAR(r.F, rc.F, 2e-7 * rc.F);
    EXPECT_NEAR(r.pF, rc.pF, 2e-5 * (1 + 1 / rc.eta2 + 1 / (1 - rc.eta2)) * rc.pF);
    EXPECT_NEAR(r.X, rc.K2, 2e-5 * rc.K2);
    if (rc.chosen.size() == 2) {
      EXPECT_TRUE(isMark4(r.pX));  // a group of three cases
    } else {
      EXPECT_NEAR(r.pX, rc.pK, 2e-5);
    }
    EXPECT_EQ(r.equalSizes, rc.lines == 4);
    if (r.equalSizes) {
      EXPECT_NEAR(r.C, rc.C, 1e-6);
      EXPECT_NEAR(r.Fmax, rc.Fmax, 1e-5);
    }
    StatLines s;
    BDANOV(nc, rc.chosen.data(), 2, kSizes, c.n.data(), c.m.data(), c.v.data(), s);
    EXPECT_EQ(s.count, rc.lines);
  }
}

TEST(Anova, LinesOfEqualGroups) {
  // R: F = 10.7560976 (2, 9), p = .00411; Bartlett K2 = 2.7239113 (M = K2 x 1.148148), p = .256;
  // C = .7317, Fmax = 6.
  const Cells c({{5, 6, 7, 8}, {6, 9, 12, 13}, {2, 2, 3, 5}});
  const std::int16_t sizes[1] = {3}, chosen[1] = {0};
  StatLines s;
  BDANOV(1, chosen, 1, sizes, c.n.data(), c.m.data(), c.v.data(), s);
  ASSERT_EQ(s.count, 4);
  EXPECT_EQ(line(s, 0), "Eta\xFD= .705; F(2,9)= 10.76; p= .004");
  EXPECT_EQ(line(s, 1), "Bartlett M= 3.127; Chi\xFD(2)= 2.724; p= .256");
  EXPECT_EQ(line(s, 2), "Cochran G(3,4)= .732; n.s.");
  EXPECT_EQ(line(s, 3), "Hartley Fmax(3,4)= 6; n.s.");
}

TEST(Anova, LinesOfOneGroupAndOfUnequalGroups) {
  const std::int16_t one[1] = {1}, chosen[1] = {0};
  const Cells single({{1, 2, 4}});
  StatLines s;
  BDANOV(1, chosen, 1, one, single.n.data(), single.m.data(), single.v.data(), s);
  EXPECT_EQ(line(s, 0), "Eta\xFD=    0; groups too small");
  // One group: M = 0, and its chi-square has no value.
  EXPECT_EQ(s.count, 4);
  const std::string bart = line(s, 1);
  EXPECT_EQ(bart.rfind("Bartlett M= 0; Chi\xFD(0)= ", 0), 0u) << bart;
  EXPECT_NE(bart.find("; Ni<4"), std::string::npos);

  const std::int16_t three[1] = {3};
  const Cells unequal({{1, 2, 4, 7, 8}, {3, 5, 6}, {10, 12, 11, 15, 14, 9}});
  BDANOV(1, chosen, 1, three, unequal.n.data(), unequal.m.data(), unequal.v.data(), s);
  EXPECT_EQ(s.count, 2);
  EXPECT_NE(line(s, 1).find("; Ni<4"), std::string::npos) << line(s, 1);
  EXPECT_EQ(line(s, 2), "");
  EXPECT_EQ(line(s, 3), "");
}

TEST(Anova, GroupFiguresAloneGiveTheSameStatistics) {
  // {5,6,7,8}, {6,9,12,13}, {2,2,3,5}: R's F = 10.7560976, K2 = 2.7239113.
  const AnovaResult r = ANOVGR({{4, 6.5f, 1.25f}, {4, 10.0f, 7.5f}, {4, 3.0f, 1.5f}});
  EXPECT_EQ(r.N, 12);
  EXPECT_NEAR(r.F, 10.7560976, 2e-5);
  EXPECT_NEAR(r.X, 2.7239113, 2e-5);
  EXPECT_EQ(ANOVGR({}).k, 0);
}

TEST(Anova, ZeroSpreadGroupGivesNoBartlett) {
  // bartlett.test gives Inf here; the statistic has no finite value.
  const AnovaResult r = ANOVGR(8, 5.0f, {{4, 0.0f, 0.0f}, {4, 0.0f, 1.25f}});
  EXPECT_TRUE(isMark4(r.M));
  EXPECT_TRUE(isMark4(r.X));
  EXPECT_TRUE(isMark4(r.Fmax));
  EXPECT_FALSE(isMark4(r.C));
}

TEST(Anova, TableTestsReportTheirLevels) {
  // Two groups of four: 5 % points (nu = 3, k = 2) Cochran .9392, Hartley 15.4; 1 % .9794, 47.5.
  struct Case {
    float ratio;
    const char* cochran;
    const char* hartley;
  } cases[] = {
      {10.0f, "; n.s.", "; n.s."},           // C = .909
      {25.0f, "; p= .050", "; p= .050"},     // C = .962
      {100.0f, "; p= .010", "; p= .010"},    // C = .990
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    // Variances SS/W of groups of 4: s2 = v * 4/3.
    const float v1 = 0.75f, v2 = 0.75f * c.ratio;
    const float VT = (v1 + v2) / 2;  // both means equal
    StatLines s;
    ANOLIN(ANOVGR(8, VT, {{4, 0.0f, v1}, {4, 0.0f, v2}}), s);
    const std::string l3 = line(s, 2), l4 = line(s, 3);
    EXPECT_EQ(l3.substr(l3.size() - std::string(c.cochran).size()), c.cochran) << l3;
    EXPECT_EQ(l4.substr(l4.size() - std::string(c.hartley).size()), c.hartley) << l4;
  }
}

TEST(Anova, CriticalValuesAtBetweenAndBeyondTheHeaders) {
  const CritTable& C = cochranTable();
  const CritTable& H = hartleyTable();
  // The level whose point a statistic just above or below v crosses.
  auto level = [](const CritTable& t, float v, int k, int nu, bool first) {
    const float above = CRITLK(v * 1.0001f, k, nu, t), below = CRITLK(v * 0.9999f, k, nu, t);
    return first ? above == 0.01f && below == 0.05f : above == 0.05f && isMark4(below);
  };
  struct Case {
    const char* what;
    const CritTable* t;
    int k, nu;
    float v;
    bool first;
  } cases[] = {
      {"Cochran 1 % telling row", &C, 4, 2, 0.8643f, true},
      {"Cochran 5 % telling row", &C, 5, 2, 0.6838f, false},
      {"Hartley 1 % telling row", &H, 3, 2, 448.0f, true},
      {"Hartley 5 % telling row", &H, 12, 2, 704.0f, false},
      {"Hartley 5 % nu 10", &H, 2, 10, 3.72f, false},
      {"Cochran between k 10 and 12", &C, 11, 2, (0.4450f + 0.3924f) / 2, false},
      {"Cochran between nu 10 and 16", &C, 2, 13, (0.7880f + 0.7341f) / 2, false},
      {"Hartley beyond 12 groups: the column of 12", &H, 20, 10, 9.32f, false},
      {"Hartley between 60 and infinity, in 1/nu", &H, 2, 120, 1.0f + 0.67f * 0.5f, false},
      {"Cochran beyond nu 144, in 1/nu toward 1/k", &C, 2, 288, 0.5f + (0.5813f - 0.5f) * 0.5f, false},
  };
  for (const Case& c : cases) EXPECT_TRUE(level(*c.t, c.v, c.k, c.nu, c.first)) << c.what;
  // Below the first header there is no table.
  EXPECT_TRUE(isMark4(CRITLK(1.0f, 1, 5, C)));
  EXPECT_TRUE(isMark4(CRITLK(100.0f, 3, 1, H)));
}

}  // namespace
}  // namespace zor::basic
