// Merging a second file: variables by order or by keys (plain and hierarchical), cases with
// widening, text values; the refusals; the merged bytes in the work file.
#include <gtest/gtest.h>

#include <cmath>

#include "datamgmt/merge.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/dmsort_support.h"

namespace zor::testing {
namespace {

using datmgmt::MatchMode;
using datmgmt::MergeOptions;
using datmgmt::Unmatched;

ZorFixture keyed(const std::string& name, std::vector<double> keys, int width = 4) {
  ZorFixture f;
  f.width = width;
  f.vars = {{.name = "KEY"}, {.name = name}};
  for (double k : keys) f.cases.push_back({"", {k, k * 10}});
  return f;
}

constexpr double kMd = -9999.0;

TEST(MergeVariables, RelationalAndUnrelationalMatching) {
  struct Case {
    const char* what;
    std::vector<double> one, two;
    MatchMode mode;
    Unmatched unmatched;
    int message;
    std::vector<double> keys1, keys2;  // the merged KEY columns of file I and file II
  };
  const Case cases[] = {
      {"fill", {1, 2, 4}, {2, 3, 4}, MatchMode::Relational, Unmatched::Fill, 0, {1, 2, kMd, 4}, {kMd, 2, 3, 4}},
      {"delete", {1, 2, 4}, {2, 3, 4}, MatchMode::Relational, Unmatched::Delete, 0, {2, 4}, {2, 4}},
      {"abort", {1, 2, 4}, {2, 3, 4}, MatchMode::Relational, Unmatched::Abort, 45, {}, {}},
      {"hierarchical", {1, 1, 2}, {1, 2}, MatchMode::Hierarchical, Unmatched::Abort, 0, {1, 1, 2}, {1, 1, 2}},
      {"hierarchical, second side", {1, 2}, {1, 1, 2}, MatchMode::Hierarchical, Unmatched::Abort, 0, {1, 1, 2}, {1, 1, 2}},
      {"plain relational repeats", {1, 1, 2}, {1, 2}, MatchMode::Relational, Unmatched::Fill, 0, {1, 1, 2}, {1, kMd, 2}},
      {"unsorted", {1, 3, 2}, {1, 2}, MatchMode::Relational, Unmatched::Fill, 44, {}, {}},
      {"by order, fill", {5, 6, 7}, {8}, MatchMode::Unrelational, Unmatched::Fill, 0, {5, 6, 7}, {8, kMd, kMd}},
      {"by order, delete", {5, 6, 7}, {8}, MatchMode::Unrelational, Unmatched::Delete, 0, {5}, {8}},
      {"by order, abort", {5, 6, 7}, {8}, MatchMode::Unrelational, Unmatched::Abort, 45, {}, {}},
  };
  for (const auto& c : cases) {
    auto f1 = keyed("A", c.one);
    auto f2 = keyed("B", c.two, 8);
    auto one = modelOf(f1), two = modelOf(f2);
    MergeOptions o{c.unmatched, c.mode, 1, 1, false};
    zorfil::DataFile out;
    ASSERT_EQ(datmgmt::MergeVariables(one, two, o, out), c.message) << c.what;
    if (c.message) continue;
    ASSERT_EQ(out.variables.size(), 4u);
    EXPECT_EQ(out.width, 8) << c.what;
    EXPECT_EQ(column(out, 1), c.keys1) << c.what;
    EXPECT_EQ(column(out, 3), c.keys2) << c.what;
    for (std::int32_t k = 1; k <= out.cases; ++k) {  // each side's values stay together
      double a = out.value(k, 1).toDouble(), b = out.value(k, 3).toDouble();
      EXPECT_EQ(out.value(k, 2).toDouble(), a == kMd ? kMd : a * 10) << c.what;
      EXPECT_EQ(out.value(k, 4).toDouble(), b == kMd ? kMd : b * 10) << c.what;
    }
  }
}

TEST(MergeVariables, AlphaKeysAndCaseNames) {
  ZorFixture f1, f2;
  f1.vars = {{.name = "C", .texts = {{1, "ANT"}, {2, "BEE"}}}};
  f1.cases = {{"", {1.0}}, {"", {2.0}}};
  f2.caseNameLength = 3;
  f2.vars = {{.name = "D", .texts = {{7, "BEE"}, {9, "ANT"}}}};
  f2.cases = {{"x", {9.0}}, {"y", {7.0}}};  // ANT, BEE: sorted by text
  auto one = modelOf(f1), two = modelOf(f2);
  zorfil::DataFile out;
  ASSERT_EQ(datmgmt::MergeVariables(one, two, {Unmatched::Abort, MatchMode::Relational, 1, 1, true}, out), 0);
  EXPECT_EQ(column(out, 2), (std::vector<double>{9, 7}));
  EXPECT_EQ(out.caseNameLength, 3);
  EXPECT_EQ(names(out), (std::vector<std::string>{"   ", "   "}));  // file I's (blank) names
  EXPECT_EQ(datmgmt::MergeVariables(one, two, {Unmatched::Abort, MatchMode::Relational, 1, 1, false}, out), 44);
  EXPECT_EQ(datmgmt::MergeVariables(one, two, {Unmatched::Abort, MatchMode::Relational, 0, 1, false}, out), 47);
  ZorFixture named = f2;  // case names of different lengths match
  named.caseNameLength = 5;
  named.cases = {{"x", {1.0}}, {"y", {2.0}}};
  auto n5 = modelOf(named);
  ASSERT_EQ(datmgmt::MergeVariables(n5, two, {Unmatched::Abort, MatchMode::Relational, 0, 0, false}, out), 0);
  EXPECT_EQ(names(out), (std::vector<std::string>{"x    ", "y    "}));
  EXPECT_EQ(datmgmt::MergeVariables(two, one, {Unmatched::Abort, MatchMode::Relational, 1, 0, false}, out), 46);
  ZorFixture plain = keyed("A", {1});
  auto p = modelOf(plain);
  EXPECT_EQ(datmgmt::MergeVariables(one, p, {Unmatched::Abort, MatchMode::Relational, 1, 1, true}, out), 15);
  ZorFixture wide;
  for (int i = 0; i < 299; ++i) wide.vars.push_back({.name = "V" + std::to_string(i)});
  auto w = modelOf(wide);
  EXPECT_EQ(datmgmt::MergeVariables(w, p, {}, out), 18);
  // text tables of file II follow file I's and the whole file writes back
  ASSERT_EQ(datmgmt::MergeVariables(one, two, {}, out), 0);
  EXPECT_EQ(datmgmt::textTableOf(out, 2).size(), 2u);
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(zorfil::write(out, bytes));
}

TEST(MergeCases, AppendsAndWidens) {
  auto f1 = keyed("A", {1.5, 2}, 8);
  auto f2 = keyed("B", {0.1});
  f2.vars[1].missing = 0.0;  // file II's own code: missing there, missing in the result
  f2.cases.push_back({"", {7.0, 0.0}});
  f2.caseNameLength = 2;
  f2.cases[0].name = "zz";
  auto one = modelOf(f1), two = modelOf(f2);
  zorfil::DataFile out;
  ASSERT_EQ(datmgmt::MergeCases(one, two, out), 0);
  EXPECT_EQ(out.width, 8);
  EXPECT_EQ(out.caseNameLength, 2);
  EXPECT_EQ(column(out, 1), (std::vector<double>{1.5, 2, static_cast<double>(0.1f), 7}));
  EXPECT_EQ(column(out, 2), (std::vector<double>{15, 20, static_cast<double>(1.0f), kMd}));
  EXPECT_EQ(names(out), (std::vector<std::string>{"  ", "  ", "zz", "  "}));
  EXPECT_EQ(out.variables[1].name, one.variables[1].name);
  ZorFixture three;
  three.vars = {{.name = "K"}};
  auto t = modelOf(three);
  EXPECT_EQ(datmgmt::MergeCases(one, t, out), 16);
}

TEST(MergeText, DuplicatesFromTheChosenFile) {
  ZorFixture f1, f2;
  f1.vars = {{.name = "COLOR", .texts = {{1, "RED"}, {2, "BLUE", "deep"}}}, {.name = "OTHER", .texts = {{5, "FIVE"}}}};
  f2.vars = {{.name = "X"}, {.name = "COLOR", .texts = {{1, "GREEN"}, {3, "RED"}}}};
  auto one = modelOf(f1), two = modelOf(f2);
  auto texts = [](const zorfil::DataFile& f, int j) {
    std::string s;
    for (const auto& t : datmgmt::textTableOf(f, j)) s += zorfil::padded(t.text, 8) + "=" + std::to_string(static_cast<int>(t.code.toDouble())) + " ";
    return s;
  };
  zorfil::DataFile out;
  ASSERT_EQ(datmgmt::MergeAlpha(one, two, false, false, out), 0);
  EXPECT_EQ(texts(out, 1), "RED     =1 BLUE    =2 ");
  EXPECT_EQ(texts(out, 2), "FIVE    =5 ");
  EXPECT_EQ(datmgmt::textTableOf(out, 1)[1].label, std::optional<std::string>("deep"));
  ASSERT_EQ(datmgmt::MergeAlpha(one, two, false, true, out), 0);
  EXPECT_EQ(texts(out, 1), "GREEN   =1 BLUE    =2 RED     =3 ");
  ASSERT_EQ(datmgmt::MergeAlpha(one, two, true, false, out), 0);
  EXPECT_EQ(texts(out, 1), "GREEN   =1 RED     =3 ");
  EXPECT_EQ(texts(out, 2), "");  // no partner
  EXPECT_EQ(datmgmt::MergeAlpha(two, modelOf(f2 = keyed("A", {1})), false, false, out), 19);
}

TEST(MergeText, AtMostTheTableLimit) {
  std::vector<zorfil::TextValue> a, b;
  for (int i = 0; i < 2000; ++i) a.push_back({zorfil::Value::ofFloat(static_cast<float>(i)), "A" + std::to_string(i), "l"});
  for (int i = 0; i < 500; ++i) b.push_back({zorfil::Value::ofFloat(static_cast<float>(5000 + i)), "B" + std::to_string(i), {}});
  auto merged = datmgmt::MergeTextTables(a, b, false);
  ASSERT_EQ(merged.size(), 2200u);
  EXPECT_EQ(merged.back().code.toDouble(), 5199.0);  // file II's highest codes went
  EXPECT_EQ(std::count_if(merged.begin(), merged.end(), [](const auto& t) { return t.label.has_value(); }), 720);
}

class MergeFeature : public DataManagerTest {};

TEST_F(MergeFeature, ByKeysIntoTheWorkFile) {
  auto f1 = keyed("A", {1, 2, 4});
  auto f2 = keyed("B", {2, 3, 4});
  TempDir::write("one.zor", f1.build());
  TempDir::write("two.zor", f2.build());
  ASSERT_TRUE(load("one.zor"));
  type("one.zor\r ");           // itself: message 17
  type("two.zor\r");
  type("v");                    // Vars
  type("u");                    // Delete
  type("mm");                   // relational, relational hierarchical
  type("mm12\r");               // round to relational, keys KEY and KEY, O.K.?
  type("y");
  EXPECT_EQ(datmgmt::MergeFiles(), 2);
  EXPECT_TRUE(shown(" Cannot merge file to itself."));
  EXPECT_TRUE(shown(" Merge variables "));
  EXPECT_TRUE(shown("│ m - Mode:                 relational hierarchical  │"));  // a blank before the frame
  std::string work = TempDir::read(datmgmt::DM().workName);
  EXPECT_EQ(valueAt(work, 1, 1), 2.0);
  EXPECT_EQ(valueAt(work, 2, 3), 4.0);
  EXPECT_EQ(valueAt(work, 2, 4), 40.0);
  EXPECT_EQ(datmgmt::DM().file.cases, 2);
  EXPECT_EQ(TempDir::read("one.zor"), f1.build());
}

}  // namespace
}  // namespace zor::testing
