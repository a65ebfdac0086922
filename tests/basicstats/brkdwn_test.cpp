#include "basicstats/brkdwn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "basicstats/core/anova.h"
#include "basicstats/core/marker.h"
#include "tests/basicstats/breakdown_job.h"
#include "tests/basicstats/memory_source.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;

// g1 (fractions dropped toward zero), g2, y; references from R: tapply(y, list(trunc(g1), g2), ...)
// and anova(lm(y ~ factor(...))).
const std::vector<double> kG1 = {1.9, -1.9, 0.5, -0.5, 1.2, 2.7, -1.1, 0.1, 2.2, 1.0, -1.5, 0.9, 2.9, -0.2, 1.4, 2.0};
const std::vector<double> kG2 = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 2, 1, 2, 1};
const std::vector<double> kY = {3.5, 4.1, 2.2, 5.0, 6.3, 1.8, 4.4, 3.9, 2.7, 5.5, 6.1, 3.3, 4.8, 2.9, 5.2, 3.6};

MemorySource source(int width, bool withMissing = false) {
  std::vector<std::vector<double>> rows;
  for (std::size_t i = 0; i < kY.size(); ++i) rows.push_back({kG1[i], kG2[i], kY[i]});
  if (withMissing) {
    rows.push_back({kMissing, 1, 100.0});  // no code: left out
    rows.push_back({1.0, 2, kMissing});     // counted in pass 1, no value for y
  }
  return MemorySource(width, rows);
}

BdData setUp(MemorySource& src, std::vector<int> indep) { return breakdownJob(src, indep, 3); }

TEST(Breakdown, CellFiguresAgreeWithR) {
  for (int width : {4, 8}) {
    MemorySource src = source(width, true);
    BdData d = setUp(src, {1, 2});
    ASSERT_EQ(BDPAS1(src, d), 0);
    EXPECT_FLOAT_EQ(d.minimum[0], -1.0f);
    EXPECT_EQ(d.ncodes[0], 4);
    EXPECT_EQ(d.ncodes[1], 2);
    EXPECT_EQ(d.cells, 8);
    BDLABL(d);
    EXPECT_EQ(std::string(d.labels[0].data(), 8), "      -1");
    EXPECT_EQ(std::string(d.labels[1].data(), 8), "       0");
    ASSERT_EQ(BDPAS2(src, d), 0);
    struct Row {
      std::int16_t c1, c2;
      std::int32_t n;
      double mean, sd;  // sd < 0: not defined
    };
    const Row rows[] = {
        {1, 1, 2, 5.25, 1.2020815280}, {1, 2, 1, 4.1, -1}, {2, 1, 2, 2.55, 0.4949747468},
        {2, 2, 3, 4.066666667, 0.8621678104}, {4, 2, 2, 3.3, 2.1213203436},
        {1, 0, 3, 4.866666667, 1.078579312}, {2, 0, 5, 3.46, 1.059716943}, {3, 0, 4, 5.125, 1.178629147},
        {4, 0, 4, 3.225, 1.281600562}, {0, 0, 16, 4.08125, 1.341252524},
    };
    for (const Row& r : rows) {
      const std::int16_t held[2] = {r.c1, r.c2};
      const BdCell c = BDPOOL(d, 0, held, true);
      SCOPED_TRACE(testing::Message() << width << ": " << r.c1 << "," << r.c2);
      EXPECT_EQ(c.n, r.n);
      EXPECT_NEAR(c.mean, r.mean, 2e-6 * r.mean);
      if (r.sd >= 0) {
        EXPECT_NEAR(c.sd, r.sd, 2e-5 * r.sd);
      }
    }
  }
}

TEST(Breakdown, AnovaOverTheFactorOrderAgreesWithR) {
  MemorySource src = source(4);
  BdData d = setUp(src, {1, 2});
  ASSERT_EQ(BDPAS1(src, d), 0);
  ASSERT_EQ(BDPAS2(src, d), 0);
  struct Case {
    std::vector<std::int16_t> order;
    int k;
    double F, p;
  };
  for (const Case& c : {Case{{0}, 4, 2.78269, 0.086535}, Case{{0, 1}, 8, 1.41713, 0.31636}}) {
    const AnovaResult r = BDANOR(static_cast<int>(c.order.size()), c.order.data(), 2, d.ncodes.data(),
                                 d.W.data(), d.M.data(), d.V.data());
    EXPECT_EQ(r.k, c.k);
    EXPECT_EQ(r.N, 16);
    EXPECT_NEAR(r.F, c.F, 2e-5 * c.F);
    EXPECT_NEAR(r.pF, c.p, 2e-4 * c.p);
  }
}

TEST(Breakdown, WeightsCountAsCases) {
  // Case weights 2 on one case equal that case taken twice.
  std::vector<std::vector<double>> rows = {{1, 4}, {1, 6}, {2, 5}, {2, 9}};
  MemorySource weighted(4, rows, {1, 2, 1, 1});
  rows.push_back({1, 6});
  MemorySource doubled(4, rows);
  BdCell a[2], b[2];
  for (int pass = 0; pass < 2; ++pass) {
    MemorySource& src = pass ? doubled : weighted;
    BdData d = breakdownJob(src, {1}, 2);
    ASSERT_EQ(BDPAS1(src, d), 0);
    ASSERT_EQ(BDPAS2(src, d), 0);
    for (std::int16_t c = 1; c <= 2; ++c) (pass ? b : a)[c - 1] = BDPOOL(d, 0, &c, true);
  }
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(a[c].n, b[c].n);
    EXPECT_NEAR(a[c].mean, b[c].mean, 1e-12);
    EXPECT_NEAR(a[c].sd, b[c].sd, 1e-12);
  }
  EXPECT_NEAR(a[0].mean, 16.0 / 3.0, 1e-12);
}

TEST(Breakdown, CodeRangesAndCellLimits) {
  auto cellsFor = [](std::vector<std::vector<double>> rows, int ni) {
    MemorySource src(4, rows);
    BdData d;
    const VarList all = src.allVariables();
    for (int i = 0; i < ni; ++i) {
      d.indep.slot.push_back(i);
      d.indep.mdcode.push_back(all.mdcode[static_cast<std::size_t>(i)]);
    }
    const int rc = BDPAS1(src, d);
    return std::make_pair(rc, d);
  };
  // 100 and 60 codes: 6,000 cells, no dependent fits; 50 and 100: one.
  auto [rc1, d1] = cellsFor({{1, 1}, {100, 60}}, 2);
  EXPECT_EQ(rc1, 0);
  EXPECT_EQ(d1.cells, 6000);
  EXPECT_EQ(BDMAXD(10, d1.cells), 0);
  auto [rc2, d2] = cellsFor({{1, 1}, {50, 100}}, 2);
  EXPECT_EQ(BDMAXD(10, d2.cells), 1);
  // A range past 32,000 codes stops there, and so does the product.
  auto [rc3, d3] = cellsFor({{0, 1}, {50000, 300}}, 2);
  EXPECT_EQ(d3.ncodes[0], 32000);
  EXPECT_EQ(d3.cells, 32000);
  // A single value: one code.
  auto [rc4, d4] = cellsFor({{3.5, 0}, {3.2, 0}}, 1);
  EXPECT_EQ(d4.ncodes[0], 1);
  // No case with every grouping value valid.
  auto [rc5, d5] = cellsFor({{kMissing, 1}, {2, kMissing}}, 2);
  EXPECT_EQ(rc5, 2);
  EXPECT_EQ(BDCODE(-0.5f, 0.0f), 1);
  EXPECT_EQ(BDCODE(0.5f, 0.0f), 1);
  EXPECT_EQ(BDCODE(-1.9f, -1.0f), 1);
}

TEST(Breakdown, TextValuesInTheRangeNameTheirCodes) {
  MemorySource src = source(4);
  BdData d = setUp(src, {1});
  ASSERT_EQ(BDPAS1(src, d), 0);
  BDLABL(d);
  auto entry = [](float code, const char* text) {
    TxtEntry e{};
    std::uint32_t bits;
    std::memcpy(&bits, &code, 4);
    for (int b = 0; b < 4; ++b) e.code[b] = static_cast<std::uint8_t>(bits >> (8 * b));
    std::memcpy(e.text, text, 8);
    return e;
  };
  // 0.7 falls under the code of 0; 50 and -3 lie outside -1..2.
  BDTXTL(d, 0, {entry(0.7f, "zero    "), entry(50.0f, "far     "), entry(-3.0f, "below   "), entry(2.0f, "two     ")});
  std::string labels;
  for (const auto& l : d.labels) labels += std::string(l.data(), 8) + "|";
  EXPECT_EQ(labels, "      -1|zero    |       1|two     |");
}

TEST(Breakdown, DecimalsForAField) {
  struct Case {
    float v;
    int w, most, dec;
  } cases[] = {
      {3.14159f, 8, 3, 3}, {12345.6f, 8, 3, 2}, {-12345.6f, 8, 3, 1}, {1234567.0f, 8, 3, 0},
      {99999999.0f, 8, 3, 0}, {9999.9996f, 8, 7, 2}, {0.5f, 8, 7, 6}, {-0.5f, 8, 7, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(BDDECS(c.v, c.w, c.most), c.dec) << c.v;
}

TEST(Breakdown, PrintAllOfOneFactorHasOneBlockACode) {
  MemorySource src = source(4);
  BdData d = setUp(src, {1, 2});
  ASSERT_EQ(BDPAS1(src, d), 0);
  BDLABL(d);
  ASSERT_EQ(BDPAS2(src, d), 0);
  std::string names = "G1      G2      Y       ";
  const auto lines = BDPRNL(3, d, 0, {0}, {1}, names, true, 80);
  int blocks = 0;
  for (const auto& l : lines) blocks += l.rfind("  code", 0) == 0;
  EXPECT_EQ(blocks, 4);
  EXPECT_EQ(lines[0], "Breakdown");
  EXPECT_EQ(lines[3].substr(0, 3), "Eta") << lines[3];
  EXPECT_EQ(lines[1], "Dependent variable: 3 - Y       ");
  // Two factors: every block after the first prints from the band that advanced.
  const auto two = BDPRNL(3, d, 0, {0, 1}, {1, 1}, names, true, 80);
  blocks = 0;
  for (const auto& l : two) blocks += l.rfind("  code", 0) == 0;
  EXPECT_EQ(blocks, 8);
  const auto window = BDPRNL(1, d, 0, {1, 0}, {1, 1}, names, true, 80);
  EXPECT_EQ(window[3], "Independent variables: var.2-G2; var.1-G1");
}

}  // namespace
}  // namespace zor::basic
