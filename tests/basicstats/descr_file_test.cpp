// Descriptive statistics from a data file through the module's blocks: the job's list of the
// work block, the weight variable, the SD divisor, and the histogram of a row with the
// variable's text values read from the file, in both value widths.
#include <gtest/gtest.h>

#include "basicstats/descr.h"
#include "basicstats/core/marker.h"
#include "basicstats/modblk.h"
#include "library/zorblk.h"
#include "tests/basicstats/datafile_support.h"

namespace zor::basic::test {
namespace {

struct Seen {
  std::vector<DescBrowse> shows;
  std::vector<double> table;  // the first row as shown
  std::vector<HistHandOff> graphs;
};
Seen* seen = nullptr;

// Shows the table once and asks for the histogram of row 1, as the browser's graph key would.
int graphingBrowser(DescBrowse& b) {
  seen->shows.push_back(b);
  for (int c = 1; c <= kDescColumns; ++c) seen->table.push_back(b.table->at(1, c));
  int a = 0, c = 0, selector = -1, kind = 0;
  HISTOG(b.table->v.data(), kDescRows, kDescColumns, a, c, selector, kind);
  return 0;
}
void recordGraph(const HistHandOff& h) { seen->graphs.push_back(h); }

class DescFile : public DataFileTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    seen = &log;
    browser = descBrowser();
    draw = histDraw();
    descBrowser() = graphingBrowser;
    histDraw() = recordGraph;
  }
  void TearDown() override {
    descBrowser() = browser;
    histDraw() = draw;
    descSettings() = DescSettings{};
    seen = nullptr;
    DataFileTest::TearDown();
  }
  Seen log;
  DescBrowser browser = nullptr;
  HistDraw draw = nullptr;
};

TEST_P(DescFile, WeightedJobWithItsHistogram) {
  ZorFixture f;
  f.width = GetParam();
  f.vars = {FixVar{.name = "SCORE", .texts = {{9, "OUT"}, {1, "LOW"}, {5, "HIGH"}, {3, "MID"}}},
            FixVar{.name = "WT", .missing = 99.0}};
  const double scores[] = {1, 2, 3, 5, -9999}, weights[] = {1, 2, 1, 1, 1};
  for (int i = 0; i < 5; ++i) f.cases.push_back(FixCase{.values = {scores[i], weights[i]}});
  ASSERT_EQ(open(f), 0);
  WGHT().on[0] = WGHT().on[1] = 1;
  WGHT().variable = 2;
  BAS().sdDivisor = 1;
  WRKBLK().list1[0] = 1;
  JOBOPT().length1 = 1;
  descSettings().skewness = 2;
  EXPECT_EQ(DESCST(), 1);
  ASSERT_EQ(log.shows.size(), 1u);
  EXPECT_EQ(log.shows[0].rowHeads, "SCORE   ");
  EXPECT_EQ(log.shows[0].columns, 10);
  EXPECT_EQ(log.shows[0].titles.substr(62, 51), "N. of (w) Cases = 5 [from 6]  (MD pairwise deleted)");
  // R, x <- c(1, 2, 2, 3, 5): mean 2.6, sd(x), mean((x-m)^3)/sd(x)^3, mean((x-m)^4)/sd(x)^4 - 3
  ASSERT_EQ(log.table.size(), 10u);
  EXPECT_EQ(log.table[0], 5.0);
  EXPECT_EQ(log.table[1], 1.0);
  EXPECT_EQ(log.table[2], 5.0);
  EXPECT_NEAR(log.table[3], 2.6, 1e-14);
  EXPECT_NEAR(log.table[5], 1.5165750888103101, 1e-13);
  EXPECT_NEAR(log.table[8], 0.53667836791170143, 2e-7);
  EXPECT_NEAR(log.table[9], -1.4871077504725894, 3e-7);
  ASSERT_EQ(log.graphs.size(), 1u);
  const HistHandOff& h = log.graphs[0];
  EXPECT_TRUE(h.integerClasses);
  EXPECT_EQ(h.classes, 5);
  ASSERT_EQ(h.textClasses.size(), 3u);  // 9 lies outside 1..5
  EXPECT_EQ(h.textClasses[0].code, 1.0f);
  EXPECT_EQ(std::string(h.textClasses[1].text, 8), "MID     ");
  EXPECT_EQ(h.textClasses[2].code, 5.0f);
  const float counts[] = {1, 2, 1, 0, 1};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(h.series[static_cast<std::size_t>(2 * c - 1)], counts[c - 1]) << c;
  EXPECT_FLOAT_EQ(h.mean, 2.6f);
  EXPECT_FLOAT_EQ(h.weight, 5.0f);
  EXPECT_EQ(h.titles.substr(0, 22), "HISTOGRAM; var: SCORE ");
  EXPECT_EQ(h.titles.substr(62, 8), "5 CASES ");
}

INSTANTIATE_TEST_SUITE_P(Widths, DescFile, ::testing::Values(4, 8));

}  // namespace
}  // namespace zor::basic::test
