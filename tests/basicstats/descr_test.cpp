// Descriptive statistics over in-memory sources against R (moments as this table defines them:
// skewness m3/s^3 and kurtosis m4/s^4 - 3 with s the SS/(N-1) deviation; limits
// mean -/+ qt(1 - alpha/2, n - 1) s / sqrt(n)), the degenerate rows, the table handed to the
// browser with its F8 switch, and the histogram's classes.
#include "basicstats/descr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "basicstats/core/marker.h"
#include "basicstats/resbrw.h"
#include "basicstats/sigmark.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/recording_sink.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;
using test::RecordingSink;
using Rows = std::vector<std::vector<double>>;

Rows column(const std::vector<double>& v) {
  Rows r;
  for (double x : v) r.push_back({x});
  return r;
}

class Descr : public zor::testing::ScriptedTest {
 protected:
  int compute(MemorySource& src, DescOptions o = {}, bool ssN1 = false) {
    e = Engine{};
    e.opt.ssN1 = ssN1;
    return DESCMP(e, src, src.allVariables(), o, t);
  }
  Engine e;
  DescTable t;
  RecordingSink sink;
};

// One row of R's reference values.
struct Ref {
  double W, mean, sdN, sd1, seN, se1, up, dn, skew, kurt;
};

void expectRow(const DescTable& t, int j, const Ref& r, bool ssN1, double relMoments) {
  EXPECT_DOUBLE_EQ(t.at(j, kDescN), r.W);
  EXPECT_NEAR(t.at(j, kDescMean), r.mean, 1e-13 * std::fabs(r.mean) + 1e-14);
  EXPECT_NEAR(t.at(j, kDescSD), ssN1 ? r.sd1 : r.sdN, relMoments * r.sdN);
  EXPECT_NEAR(t.at(j, kDescSE), ssN1 ? r.se1 : r.seN, relMoments * r.seN);
  // The limits carry the 4-byte t quantile: its error, about 1e-6, times the half-width.
  const double h = r.up - r.mean;
  EXPECT_NEAR(t.at(j, kDescUp), r.up, 3e-6 * h + 1e-13 * std::fabs(r.mean));
  EXPECT_NEAR(t.at(j, kDescDown), r.dn, 3e-6 * h + 1e-13 * std::fabs(r.mean));
  // Skewness and kurtosis are kept as 4-byte reals.
  EXPECT_NEAR(t.at(j, kDescSkew), r.skew, 1e-7 * (1.0 + std::fabs(r.skew)));
  EXPECT_NEAR(t.at(j, kDescKurt), r.kurt, 1e-7 * (1.0 + std::fabs(r.kurt)));
}

TEST_F(Descr, AgreesWithRUnderBothSdOptions) {
  struct C {
    const char* name;
    std::vector<double> x, w;
    float alpha;
    Ref r;
    double rel;  // the digits the data allow in the deviations
  };
  const C cases[] = {
      {"1..5", {1, 2, 3, 4, 5}, {}, 0.05f,
       {5, 3, 1.4142135623730951, 1.5811388300841898, 0.63245553203367588, 0.70710678118654757,
        4.963243161477557, 1.0367568385224428, 0, -1.912}, 1e-14},
      {"ten values", {2, 4, 4, 5, 7, 9, 12, 1, 3, 8}, {}, 0.05f,
       {10, 5.5, 3.2634337744161441, 3.4399612400917157, 1.0319883720275147, 1.0878112581387147,
        7.9608000293710202, 3.0391999706289794, 0.44219299416374364, -1.1513489387026385}, 1e-14},
      {"ten values, alpha .01", {2, 4, 4, 5, 7, 9, 12, 1, 3, 8}, {}, 0.01f,
       {10, 5.5, 3.2634337744161441, 3.4399612400917157, 1.0319883720275147, 1.0878112581387147,
        9.03520768924324, 1.9647923107567591, 0.44219299416374364, -1.1513489387026385}, 1e-14},
      {"four values, alpha .01", {3, 7, 8, 12}, {}, 0.01f,
       {4, 7.5, 3.2015621187164243, 3.6968455021364721, 1.6007810593582121, 1.8484227510682361,
        18.296469655037399, -3.2964696550373986, 0, -1.9021044021415823}, 1e-14},
      {"fractional weights", {1.5, 2.25, 7.0, 3.5, 10.0}, {0.5, 1.25, 2.0, 0.75, 1.5}, 0.05f,
       {6, 5.864583333333333, 3.1166381181847571, 3.4141060018204863, 1.2723621837434382,
        1.3938029387056281, 9.4474678500265341, 2.2816988166401315, -0.0063149365670933126,
        -1.9446772492406832}, 1e-13},
      {"offset 1e8", {1e8 + 0.1, 1e8 + 0.2, 1e8 + 0.3, 1e8 + 0.4, 1e8 + 0.6, 1e8 + 0.9}, {}, 0.05f,
       {6, 100000000.41666667, 0.26718699440960963, 0.29268868782029978, 0.10907863370190087,
        0.11948965644074867, 100000000.72382461, 100000000.10950874, 0.50222382954802036,
        -1.4523169755008967}, 1e-6},
  };
  for (const C& c : cases) {
    for (bool ssN1 : {false, true}) {
      for (bool skew : {false, true}) {
        if (!skew && (!c.w.empty())) continue;  // weights always take the weighted update
        SCOPED_TRACE(std::string(c.name) + (ssN1 ? " SS/(N-1)" : " SS/N") + (skew ? " skew" : ""));
        MemorySource src(8, column(c.x), c.w);
        DescOptions o;
        o.weighted = !c.w.empty();
        o.skewKurt = skew;
        o.alpha = c.alpha;
        ASSERT_EQ(compute(src, o, ssN1), 0);
        Ref r = c.r;
        if (!skew && c.w.empty()) {  // from zero moments in the plain run (not shown)
          r.skew = 0.0;
          r.kurt = -3.0;
        }
        expectRow(t, 1, r, ssN1, c.rel);
        EXPECT_DOUBLE_EQ(t.at(1, kDescMin), *std::min_element(c.x.begin(), c.x.end()));
        EXPECT_DOUBLE_EQ(t.at(1, kDescMax), *std::max_element(c.x.begin(), c.x.end()));
      }
    }
  }
}

TEST_F(Descr, AWeightOfTwoIsTheCaseTwice) {
  MemorySource twice(8, column({1, 4, 4, 6, 9, 2}));
  MemorySource weighted(8, column({1, 4, 6, 9, 2}), {1, 2, 1, 1, 1});
  DescOptions o;
  o.skewKurt = true;
  ASSERT_EQ(compute(twice, o), 0);
  const DescTable a = t;
  o.weighted = true;
  ASSERT_EQ(compute(weighted, o), 0);
  for (int c = 1; c <= kDescColumns; ++c) EXPECT_NEAR(t.at(1, c), a.at(1, c), 1e-13) << c;
}

TEST_F(Descr, LimitsUseEachVariablesOwnDegreesOfFreedom) {
  // 150 valid values of 200 cases: qt(.975, 149), not the quantile of the 200 valid cases.
  Rows rows;
  for (int i = 1; i <= 200; ++i)
    rows.push_back({i <= 150 ? static_cast<double>((i * 37) % 101) / 7.0 : kMissing, 1.0 * i});
  MemorySource src(8, rows);
  ASSERT_EQ(compute(src, {}, true), 0);
  EXPECT_EQ(e.jobopt.validCases, 200);
  const Ref r{150, 7.1914285714285722, 4.1599264122219806, 4.173862553141733, 0.33965656924901894,
              0.34079445039024941, 7.864842896283049, 6.5180142465740953, 0, -3};
  expectRow(t, 1, r, true, 1e-13);
}

TEST_F(Descr, DegenerateRows) {
  // Pairwise: a constant, one valid in 2 cases, one in 1 case, one never valid.
  MemorySource src(8, {{7, 1, 5, kMissing},
                       {7, 3, kMissing, kMissing},
                       {7, kMissing, kMissing, kMissing},
                       {7, kMissing, kMissing, kMissing}});
  DescOptions o;
  o.skewKurt = true;
  ASSERT_EQ(compute(src, o, true), 0);
  EXPECT_EQ(t.nv, 4);
  // constant
  EXPECT_EQ(t.at(1, kDescSD), 0.0);
  EXPECT_EQ(t.at(1, kDescSE), 0.0);
  EXPECT_EQ(t.at(1, kDescUp), 7.0);
  EXPECT_EQ(t.at(1, kDescDown), 7.0);
  EXPECT_EQ(t.at(1, kDescSkew), 0.0);
  EXPECT_EQ(t.at(1, kDescKurt), 0.0);
  // two cases: no limits
  EXPECT_DOUBLE_EQ(t.at(2, kDescMean), 2.0);
  EXPECT_TRUE(isMark8(t.at(2, kDescUp)));
  EXPECT_TRUE(isMark8(t.at(2, kDescDown)));
  // one case
  EXPECT_EQ(t.at(3, kDescN), 1.0);
  EXPECT_EQ(t.at(3, kDescSD), 0.0);
  EXPECT_EQ(t.at(3, kDescSE), 0.0);
  EXPECT_TRUE(isMark8(t.at(3, kDescUp)));
  EXPECT_EQ(t.at(3, kDescSkew), 0.0);
  EXPECT_EQ(t.at(3, kDescKurt), 0.0);
  // never valid: N 0, the rest markers
  EXPECT_EQ(t.at(4, kDescN), 0.0);
  for (int c = kDescMin; c <= kDescKurt; ++c) EXPECT_TRUE(isMark8(t.at(4, c))) << c;
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(Descr, FractionalWeightOfOneOrLessHasNoMoments) {
  // Total weight 1 with a positive variance: W / (W - 1) has no value.
  MemorySource src(8, column({1, 3}), {0.5, 0.5});
  DescOptions o;
  o.weighted = o.skewKurt = true;
  ASSERT_EQ(compute(src, o), 0);
  EXPECT_TRUE(isMark8(t.at(1, kDescSkew)));
  EXPECT_TRUE(isMark8(t.at(1, kDescKurt)));
}

TEST_F(Descr, ExtremeEightByteValuesKeepTheirMinimumAndMaximum) {
  MemorySource src(8, column({3e300, -2e300, 5e299}));
  ASSERT_EQ(compute(src), 0);
  EXPECT_EQ(t.at(1, kDescMin), -2e300);
  EXPECT_EQ(t.at(1, kDescMax), 3e300);
}

TEST_F(Descr, RunTotalsAndFourByteData) {
  MemorySource src(4, {{1.5, kMissing}, {kMissing, kMissing}, {2.5, 4}}, {2, 1, 1});
  DescOptions o;
  o.weighted = true;
  ASSERT_EQ(compute(src, o), 0);
  EXPECT_DOUBLE_EQ(e.jobopt.totalWeight, 4.0);
  EXPECT_DOUBLE_EQ(e.jobopt.validWeight, 3.0);
  EXPECT_EQ(e.jobopt.casesRead, 4);
  EXPECT_EQ(e.jobopt.validCases, 3);
  EXPECT_DOUBLE_EQ(t.at(1, kDescMean), (2 * 1.5 + 2.5) / 3.0);
  EXPECT_DOUBLE_EQ(t.at(2, kDescN), 1.0);
}

// A source that stops at its second case, as on a break or a read error.
class StoppingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  int RDCASE(std::int32_t caseno, CaseRecord& rec) override {
    return caseno == 2 ? 2 : MemorySource::RDCASE(caseno, rec);
  }
};

TEST_F(Descr, NoValidCaseAndStop) {
  MemorySource none(8, column({kMissing, kMissing}));
  EXPECT_EQ(compute(none), 2);
  EXPECT_EQ(sink.messages, std::vector<int>{33});
  StoppingSource stops(8, column({1, 2, 3}));
  EXPECT_EQ(compute(stops), 1);
  EXPECT_EQ(sink.messages.size(), 1u);
}

// ---- The table shown ---------------------------------------------------------------------

struct Seen {
  std::vector<DescBrowse> shows;
  std::vector<int> keys;  // what each browse answers
};
Seen* seen = nullptr;

int recordingBrowser(DescBrowse& b) {
  seen->shows.push_back(b);
  const int key = seen->keys.at(seen->shows.size() - 1);
  b.row = 3;
  b.column = 2;
  return key;
}

class DescTableShown : public Descr {
 protected:
  void SetUp() override {
    Descr::SetUp();
    seen = &log;
    previous = descBrowser();
    descBrowser() = recordingBrowser;
  }
  void TearDown() override {
    descBrowser() = previous;
    seen = nullptr;
    Descr::TearDown();
  }
  DescJob job(MemorySource& src, bool skew) {
    DescJob j;
    j.engine = &e;
    j.source = &src;
    j.list = src.allVariables();
    j.names = "HEIGHT  WEIGHT  ";
    j.options.skewKurt = skew;
    return j;
  }
  Seen log;
  DescBrowser previous = nullptr;
};

TEST_F(DescTableShown, HeadingsTitlesAndTheF8Switch) {
  MemorySource src(8, {{1, 2}, {2, kMissing}, {3, 5}});
  e.opt.ssN1 = false;
  log.keys = {66, 66, 0};  // F8 twice, then Esc
  DescJob j = job(src, false);
  j.options.alpha = 0.05f;
  EXPECT_EQ(DESCST(j), 1);
  ASSERT_EQ(log.shows.size(), 3u);
  const DescBrowse& b = log.shows[0];
  EXPECT_EQ(b.titles.substr(0, 62), std::string("Descriptive Statistics") + std::string(40, ' '));
  EXPECT_EQ(b.titles.substr(62, 45), "N. of Cases = 3  (MD pairwise deleted)       ");
  EXPECT_EQ(b.upperHeads, std::string(40, ' ') + " [SS/N]  p=.9500 p=.9500" + std::string(16, ' '));
  EXPECT_EQ(b.lowerHeads,
            "     N     Min     Max    Mean  St. Err.St. Dev.Up.limitDn.limitSkewnessKurtosis");
  EXPECT_EQ(b.rowHeads, "HEIGHT  WEIGHT  ");
  EXPECT_EQ(b.columns, 8);
  EXPECT_EQ(b.options, 0x2400);
  const int widths[] = {8, 16, 8}, codes[] = {-6, -12, -6};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(log.shows[static_cast<std::size_t>(k)].cellWidth, widths[k]);
    EXPECT_EQ(log.shows[static_cast<std::size_t>(k)].formats[0], codes[k]);
    EXPECT_EQ(log.shows[static_cast<std::size_t>(k)].formats[1], 0);
  }
  // The cursor survives from one display to the next, and into the next table.
  EXPECT_EQ(log.shows[1].row, 3);
  EXPECT_EQ(log.shows[1].column, 2);
  log = Seen{};
  log.keys = {0};
  e.opt.ssN1 = true;
  DescJob k = job(src, true);
  DESCST(k);
  ASSERT_EQ(log.shows.size(), 1u);
  EXPECT_EQ(log.shows[0].row, 3);
  EXPECT_EQ(log.shows[0].columns, 10);
  EXPECT_EQ(log.shows[0].upperHeads.substr(40, 8), "        ");
  EXPECT_FALSE(SIGBLK().active);
}

TEST_F(DescTableShown, NoValidCaseShowsNoTable) {
  MemorySource src(8, {{kMissing, kMissing}});
  DescJob j = job(src, false);
  EXPECT_EQ(DESCST(j), 1);
  EXPECT_TRUE(log.shows.empty());
  EXPECT_EQ(sink.messages, std::vector<int>{33});
}

// ---- The histogram -----------------------------------------------------------------------

class Histogram : public Descr {
 protected:
  HistHandOff run(MemorySource& src, std::vector<TextValue> texts = {}, bool weighted = false) {
    job.engine = &e;
    job.source = &src;
    job.list = src.allVariables();
    job.names = " SCORE  ";
    job.options.weighted = weighted;
    EXPECT_EQ(compute(src, job.options), 0);
    HistHandOff h;
    EXPECT_EQ(HSTCMP(job, t, 1, texts, h), 0);
    return h;
  }
  float count(const HistHandOff& h, int c) const { return h.series[static_cast<std::size_t>(2 * c - 1)]; }
  float position(const HistHandOff& h, int c) const { return h.series[static_cast<std::size_t>(2 * c - 2)]; }
  DescJob job;
};

TEST_F(Histogram, WholeNumbersGetIntegerClasses) {
  MemorySource src(8, column({1, 2, 2, 3, 5, 5, kMissing}), {1, 1, 2, 1, 1, 0.5, 1});
  const HistHandOff h = run(src, {}, true);
  EXPECT_TRUE(h.integerClasses);
  EXPECT_EQ(h.classes, 5);
  EXPECT_EQ(h.width, 1.0f);
  EXPECT_EQ(h.lower, 0.0f);
  EXPECT_EQ(h.upper, 6.0f);
  const float counts[] = {1, 3, 1, 0, 1.5f};
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(position(h, c), static_cast<float>(c));
    EXPECT_EQ(count(h, c), counts[c - 1]) << c;
  }
  ASSERT_EQ(h.series.size(), 24u);
  for (std::size_t i = 10; i < 24; ++i) EXPECT_TRUE(isMark4(h.series[i]));
  EXPECT_EQ(h.largest, 3.0f);
  EXPECT_FLOAT_EQ(h.weight, 6.5f);
  EXPECT_FLOAT_EQ(h.mean, (1 + 2 + 2 * 2 + 3 + 5 + 2.5f) / 6.5f);
  EXPECT_EQ(h.titles.substr(0, 24), "HISTOGRAM; var: SCORE   ");
  EXPECT_EQ(h.titles.substr(62, 10), "6 CASES   ");
  EXPECT_EQ(h.titles.substr(124), std::string(62, ' '));
  EXPECT_EQ(h.axisLabel, "N.obs.");
}

TEST_F(Histogram, FractionsGetRoundedIntervalClasses) {
  // min 0.5, max 9.7: search range -0.42 .. 10.62, step 1, limits -1 .. 11.
  MemorySource src(8, column({0.5, 1.0, 2.999, 3.0, 9.7, 4.25}));
  const HistHandOff h = run(src);
  EXPECT_FALSE(h.integerClasses);
  EXPECT_EQ(h.width, 1.0f);
  EXPECT_EQ(h.classes, 20);  // always 20 interval classes; those past the values stay empty
  EXPECT_EQ(h.lower, -2.0f);
  EXPECT_EQ(h.upper, 12.0f);
  EXPECT_FLOAT_EQ(position(h, 1), -0.5f);
  // A value on a class edge falls into the class below it: 1.0 with 0.5, 3.0 with 2.999.
  const float counts[] = {0, 2, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int c = 1; c <= 20; ++c) EXPECT_EQ(count(h, c), counts[c - 1]) << c;
  EXPECT_EQ(src.rewinds, 2);  // once a pass
}

TEST_F(Histogram, TextValuesInRangeBecomeClassesUpTo36) {
  std::vector<TextValue> texts;
  for (int i = 40; i >= 1; --i) {  // unsorted, as a file may hold them
    TextValue v;
    v.code = static_cast<float>(i);
    std::snprintf(v.text, sizeof v.text, "T%d", i);
    texts.push_back(v);
  }
  Rows rows;
  for (int i = 1; i <= 40; ++i) rows.push_back({static_cast<double>(i)});
  MemorySource all(8, rows);
  HistHandOff h = run(all, texts);
  EXPECT_EQ(h.textClasses.size(), 36u);
  EXPECT_EQ(h.textClasses[0].code, 1.0f);
  EXPECT_EQ(h.textClasses[1].code, 36.0f);  // from both ends inward
  EXPECT_TRUE(h.integerClasses);
  EXPECT_EQ(h.classes, 40);
  // Only codes within [Min, Max] are taken; a text class makes a range up to 100 integer.
  MemorySource part(8, column({2.5, 4.5, 60}));
  h = run(part, texts);
  ASSERT_EQ(h.textClasses.size(), 34u);  // codes 3 to 36 of the examined 1..36
  EXPECT_TRUE(h.integerClasses);
  EXPECT_EQ(h.classes, 58);
}

TEST_F(Histogram, RowWithoutValuesGivesNoGraph) {
  MemorySource src(8, {{1, kMissing}, {2, kMissing}});
  job.engine = &e;
  job.source = &src;
  job.list = src.allVariables();
  job.names = "A       B       ";
  ASSERT_EQ(compute(src), 0);
  HistHandOff h;
  EXPECT_EQ(HSTCMP(job, t, 2, {}, h), 2);
  // Classes are 4-byte reals: values beyond their range give no graph either.
  MemorySource huge(8, column({-3e38, 3e38}));
  job.source = &huge;
  job.list = huge.allVariables();
  ASSERT_EQ(compute(huge), 0);
  EXPECT_EQ(HSTCMP(job, t, 1, {}, h), 2);
}

TEST(Hstupd, IsTheWeightedProvisionalUpdate) {
  float W = 0, M = 0, V = 0;
  for (float x : {2.0f, 4.0f, 9.0f}) HSTUPD(x, W, M, V, 1.0f);
  HSTUPD(1.0f, W, M, V, 2.0f);
  EXPECT_FLOAT_EQ(W, 5.0f);
  EXPECT_FLOAT_EQ(M, 17.0f / 5.0f);
  EXPECT_FLOAT_EQ(V, (4 + 16 + 81 + 2 - 5 * (17.0f / 5) * (17.0f / 5)) / 5.0f);
}

}  // namespace
}  // namespace zor::basic

namespace zor::basic {
namespace {

// The table through the result-table browser on the headless screen: F8 widens the cells
// to 16 characters, Esc leaves.
// The module texts of the left panel are blank here (other tests leave the module's own).
class DescScreen : public Descr {
 protected:
  void SetUp() override {
    Descr::SetUp();
    std::memset(ZOR().lowerModuleText, ' ', sizeof ZOR().lowerModuleText);
    std::memset(ZOR().upperModuleText, ' ', sizeof ZOR().upperModuleText);
  }
};

TEST_F(DescScreen, TableAndItsWideForm) {
  resetBrowser();
  resetDescr();
  MemorySource src(8, {{1, 2}, {2, kMissing}, {3, 5}, {4, 4}, {5, 1}});
  DescJob j;
  j.engine = &e;
  j.source = &src;
  j.list = src.allVariables();
  j.names = "HEIGHT  WEIGHT  ";
  console->keys.push_back(0x4200);  // F8
  zor::testing::pushScript(console, "<Esc>");
  EXPECT_EQ(DESCST(j), 1);
  ASSERT_EQ(console->shots.size(), 2u);
  auto rows = [&](std::size_t k, int first, int last) {
    std::string out;
    for (int r = first; r <= last; ++r) out += console->shots[k].row(r) + "\n";
    return out;
  };
  EXPECT_EQ(rows(0, 8, 16),
            "║          ║             Descriptive Statistics                              ║\n"
            "║          ║             N. of Cases = 5  (MD pairwise deleted)              ║\n"
            "║          ║                                                                 ║\n"
            "║          ║                                                                 ║\n"
            "║          ║          │          │          │          │          │  [SS/N]  ║\n"
            "║          ║      N   │    Min   │    Max   │   Mean   │ St. Err. │ St. Dev. ║\n"
            "║ HEIGHT   ║      5   │ 1.000000 │ 5.000000 │ 3.000000 │  .632456 │ 1.414214 ║\n"
            "║ WEIGHT   ║      4   │ 1.000000 │ 5.000000 │ 3.000000 │  .790569 │ 1.581139 ║\n"
            "║          ║          │          │          │          │          │          ║\n");
  EXPECT_EQ(rows(1, 13, 15),
            "    ║          ║          N       │        Min       │        Max       ║\n"
            "    ║ HEIGHT   ║            5     │ 1.00000000000000 │ 5.00000000000000 ║\n"
            "    ║ WEIGHT   ║            4     │ 1.00000000000000 │ 5.00000000000000 ║\n");
}

}  // namespace
}  // namespace zor::basic
