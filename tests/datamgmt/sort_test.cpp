// Sorting the work file's cases: numeric, text-value and case-name keys, descending keys,
// nested keys and stability; the dialog's refusals; the sorted bytes in the work file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "datamgmt/dmmain.h"
#include "datamgmt/sort.h"
#include "platform/console.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/dmsort_support.h"

namespace zor::testing {
namespace {

using datmgmt::SortKey;

ZorFixture sortFixture() {
  ZorFixture f;
  f.caseNameLength = 2;
  f.vars = {{.name = "X"}, {.name = "C", .texts = {{1, "BLUE"}, {2, "AMBER"}, {3, "CYAN"}}}};
  f.cases = {{"c1", {3.0, 1.0}},  {"c2", {-9999.0, 3.0}}, {"c3", {1.0, 2.0}},
             {"c4", {FixValue::Special(2), 7.0}}, {"c5", {1.0, 1.0}}, {"c6", {3.0, 2.0}}};
  return f;
}

TEST(SortCases, KeysOrderTheCases) {
  struct Case {
    const char* what;
    std::vector<SortKey> keys;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // the missing-data code is the number -9999; a special code follows every number
      {"numeric ascending", {{1, false, false}}, {"c2", "c3", "c5", "c1", "c6", "c4"}},
      {"numeric descending", {{1, true, false}}, {"c4", "c1", "c6", "c3", "c5", "c2"}},
      {"second key breaks ties", {{1, false, false}, {2, true, false}}, {"c2", "c3", "c5", "c6", "c1", "c4"}},
      // AMBER(2) BLUE(1) CYAN(3), then 7 without a text
      {"by texts", {{2, false, true}}, {"c3", "c6", "c1", "c5", "c2", "c4"}},
      {"by codes", {{2, false, false}}, {"c1", "c5", "c3", "c6", "c2", "c4"}},
      {"case names descending", {{0, true, false}}, {"c6", "c5", "c4", "c3", "c2", "c1"}},
  };
  for (const auto& c : cases) {
    auto fixture = sortFixture();
    auto file = modelOf(fixture);
    datmgmt::SortCases(file, c.keys);
    EXPECT_EQ(names(file), c.order) << c.what;
  }
}

TEST(SortCases, CompareNumbers) {
  using zorfil::Value;
  const struct {
    Value a, b;
    int want;
  } cases[] = {
      {Value::ofDouble(-9999.0, 8), Value::ofDouble(1.0, 8), -1},
      {Value::ofDouble(0.0, 4), Value::ofDouble(-0.0, 4), 0},
      {Value::special(2, 8), Value::ofDouble(1e300, 8), 1},
      {Value::special(2, 4), Value::special(2, 4), 0},
      {Value::special(1, 4), Value::special(5, 4), 1},  // by bits among the other patterns
  };
  for (const auto& c : cases) {
    EXPECT_EQ(datmgmt::CompareNumbers(c.a, c.b), c.want);
    EXPECT_EQ(datmgmt::CompareNumbers(c.b, c.a), -c.want);
  }
}

TEST(SortCases, EqualCasesKeepTheirOrderInEightByteFiles) {
  ZorFixture f;
  f.width = 8;
  f.caseNameLength = 1;
  f.vars = {{.name = "K"}, {.name = "Y"}};
  for (int i = 0; i < 40; ++i)
    f.cases.push_back({std::string(1, static_cast<char>('A' + i % 26)), {static_cast<double>(i % 3), static_cast<double>(i)}});
  auto file = modelOf(f);
  datmgmt::SortCases(file, {{1, false, false}});
  auto y = column(file, 2);
  for (std::size_t i = 1; i < y.size(); ++i) {
    double a = file.value(static_cast<std::int32_t>(i), 1).toDouble();
    double b = file.value(static_cast<std::int32_t>(i + 1), 1).toDouble();
    ASSERT_LE(a, b);
    if (a == b) {
      EXPECT_LT(y[i - 1], y[i]);
    }
  }
}

class SortDialog : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    fixture = sortFixture();
    TempDir::write("s.zor", fixture.build());
    ASSERT_TRUE(load("s.zor"));
  }
  ZorFixture fixture;
};

TEST_F(SortDialog, SortsTheWorkFileNotTheUsersFile) {
  type("k1\r");  // variable 1
  type("o");     // descending
  type("\r");    // add the key
  type("\ry");   // start, O.K.?
  EXPECT_EQ(datmgmt::SortFile(), 1);
  EXPECT_TRUE(shown(" Keys hierarchy: "));
  std::string work = TempDir::read(datmgmt::DM().workName);
  std::vector<double> got;
  for (int c = 1; c <= 6; ++c) got.push_back(valueAt(work, c, 1));
  EXPECT_TRUE(std::isnan(got[0]));
  EXPECT_EQ(std::vector<double>(got.begin() + 1, got.end()), (std::vector<double>{3, 3, 1, 1, -9999}));
  EXPECT_EQ(valueAt(TempDir::read("s.zor"), 1, 1), 3.0);  // the user's file as it was
  EXPECT_FALSE(datmgmt::DM().saved);
}

TEST_F(SortDialog, KeyChosenFromTheNamesList) {
  type("k");
  keys({0x4400});  // F10 in the key field: the names
  keys({0x5000, kEnter});  // the second name
  keys({kEnter});  // the key field takes it
  type("\r\ry");  // add the key, start, O.K.?
  EXPECT_EQ(datmgmt::SortFile(), 1);
  EXPECT_TRUE(shown(" F10: review names "));
  EXPECT_TRUE(shown(" Keys hierarchy: "));
  // Sorted by C: 1 1 2 2 3 7.
  const std::string work = TempDir::read(datmgmt::DM().workName);
  std::vector<double> c;
  for (int k = 1; k <= 6; ++k) c.push_back(valueAt(work, k, 2));
  EXPECT_EQ(c, (std::vector<double>{1, 1, 2, 2, 3, 7}));
}

TEST_F(SortDialog, Refusals) {
  type("\r ");   // no keys: message 60
  type("o ");    // before a key: 59
  type("k1\rm ");  // no text values: 62
  keys({kEsc});
  type("y");     // All selections will be lost?
  std::string before = TempDir::read(datmgmt::DM().workName);
  EXPECT_EQ(datmgmt::SortFile(), 0);
  EXPECT_TRUE(shown(" Nothing to do - keys not defined."));
  EXPECT_TRUE(shown(" First define key."));
  EXPECT_TRUE(shown(" No alphanumerics in this variable."));
  EXPECT_EQ(TempDir::read(datmgmt::DM().workName), before);
}

TEST_F(SortDialog, AnEighthKeyIsRefused) {
  for (int i = 0; i < 7; ++i) type("k2\r\r");
  type("k2\r\r ");  // message 61
  keys({kEsc});
  type("y");
  EXPECT_EQ(datmgmt::SortFile(), 0);
  EXPECT_TRUE(shown(" Only seven keys in nested sort."));
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST_F(SortDialog, TheProcessPullDownStartsIt) {
  type("ps");
  type("k1\r\r\ry");  // X ascending, start, O.K.?
  keys({kEsc});       // the way out
  type("n");          // do not save
  datmgmt::MenuBar();
  EXPECT_TRUE(shown(" Keys hierarchy: "));
  EXPECT_FALSE(shown(" This option is not available now."));
  EXPECT_TRUE(shown(" BROWSE "));
}

}  // namespace
}  // namespace zor::testing

#include <cstring>

#include "library/coutprn.h"
#include "library/filmem.h"
#include "tests/support/report_file.h"

namespace zor::testing {
namespace {

TEST_F(SortDialog, ReportToADiskFile) {
  ASSERT_TRUE(zor::testing::openDiskReport(60, B().charStyle));
  type("k2\rom\r");  // C descending by texts
  type("k0\r\r");    // then the case names
  type("\ry");
  EXPECT_EQ(datmgmt::SortFile(), 1);
  ENDFIL(6);
  std::string report = TempDir::read("report.d");
  EXPECT_NE(report.find("File sorted by following keys:"), std::string::npos);
  EXPECT_LT(report.find("data file: s.zor"), report.find("File sorted by following keys:"));  // the report head first
  EXPECT_NE(report.find("\n C         Order: Desc  Mode: alpha"), std::string::npos) << report;
  EXPECT_NE(report.find("\n CASENAME  Order: Asc   Mode: numeric"), std::string::npos) << report;
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST_F(SortDialog, TheKeyBoxShowsItsItemsInsideTheFrame) {
  type("k2\r");  // a key chosen: its values shown
  keys({kEsc});
  EXPECT_EQ(datmgmt::SortFile(), 0);
  const auto& shot = console->shots.back();
  EXPECT_EQ(cells(shot.row(4), 20, 42), "┌─ Sort ─────────────────────────────────┐");
  EXPECT_EQ(cells(shot.row(5), 20, 42), "│ k - next Key:   2 C                    │");
  EXPECT_EQ(cells(shot.row(6), 20, 42), "│ o - Order:      Ascending              │");
  EXPECT_EQ(cells(shot.row(7), 20, 42), "│ m - Mode:       numeric                │");
  EXPECT_EQ(cells(shot.row(8), 20, 42), "└─ <cr> - add key ───────────────────────┘");
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

// The order the keys define, by comparing whole cases as the sort's rules say: numbers by value
// (-0 as +0) and other patterns after them by bits; under an alphanumeric key the texts first,
// values without a text after them as numbers; case names as texts; descending reversed.
std::vector<std::int32_t> oracleOrder(const zorfil::DataFile& f, const std::vector<SortKey>& keys) {
  auto compare = [&](const SortKey& k, std::int32_t a, std::int32_t b) {
    int r;
    if (k.variable == 0) {
      const std::string x = f.caseName(a), y = f.caseName(b);
      r = x < y ? -1 : y < x ? 1 : 0;
    } else {
      const zorfil::Value x = f.value(a, k.variable), y = f.value(b, k.variable);
      std::vector<zorfil::TextValue> table;
      if (k.alpha) table = zorfil::sortedTextValues(datmgmt::textTableOf(f, k.variable));
      const zorfil::TextValue* tx = k.alpha ? zorfil::findByCode(table, datmgmt::CodeOfCell(x)) : nullptr;
      const zorfil::TextValue* ty = k.alpha ? zorfil::findByCode(table, datmgmt::CodeOfCell(y)) : nullptr;
      if (tx && ty) {
        const std::string sx = zorfil::padded(tx->text, 8), sy = zorfil::padded(ty->text, 8);
        r = sx < sy ? -1 : sy < sx ? 1 : 0;
      } else if (tx || ty) {
        r = tx ? -1 : 1;
      } else {
        r = datmgmt::CompareNumbers(x, y);
      }
    }
    return k.descending ? -r : r;
  };
  std::vector<std::int32_t> order(static_cast<std::size_t>(f.cases));
  for (std::int32_t c = 1; c <= f.cases; ++c) order[static_cast<std::size_t>(c - 1)] = c;
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    for (const auto& k : keys)
      if (int r = compare(k, a, b)) return r < 0;
    return false;
  });
  return order;
}

// Many ties, -0 and +0, negative numbers, special codes and text values without and with a
// text, in both widths; case names of 11 characters (two pieces of eight).
zorfil::DataFile mixedFile(int width) {
  ZorFixture f;
  f.width = width;
  f.caseNameLength = 11;
  f.vars = {{.name = "A"}, {.name = "T", .texts = {{1, "PEAR"}, {2, "APPLE"}, {3, "PEAR2"}, {-1, "ZERO"}}},
            {.name = "B"}};
  unsigned s = 99;
  auto next = [&s] { return s = s * 1103515245u + 12345u, (s >> 16) & 0x7FFF; };
  const FixValue odd[] = {0.0, -0.0, FixValue::Special(2), FixValue::Special(5), -9999.0, -1.5, 1e30};
  for (int c = 0; c < 300; ++c) {
    std::string name = "n" + std::to_string(next() % 7) + "-" + std::to_string(next() % 50);
    const unsigned pick = next() % 10;
    FixValue a = pick < 7 ? odd[pick] : FixValue(static_cast<double>(next() % 9) - 4.0);
    FixValue t = static_cast<double>(static_cast<int>(next() % 6) - 1);  // -1 .. 4: 0 and 4 have no text
    FixValue b = static_cast<double>(next() % 3) + 0.25;
    f.cases.push_back({name, {a, t, b}});
  }
  return modelOf(f);
}

TEST(SortCases, TheKeysOrderAgreesWithComparingWholeCases) {
  const std::vector<std::vector<SortKey>> keyLists = {
      {{1, false, false}},
      {{1, true, false}},
      {{2, false, true}},
      {{2, true, true}, {1, false, false}},
      {{0, false, false}},
      {{0, true, false}},
      {{3, true, false}, {2, false, true}, {0, false, false}},
      {{2, false, false}, {3, false, false}, {1, true, false}},
  };
  for (int width : {4, 8}) {
    const zorfil::DataFile file = mixedFile(width);
    for (std::size_t i = 0; i < keyLists.size(); ++i)
      EXPECT_EQ(datmgmt::SortOrder(file, keyLists[i]), oracleOrder(file, keyLists[i])) << width << " keys " << i;
  }
}

TEST(SortCases, ABreakLeavesNoOrderAndTheKeysAreShownInTurn) {
  const zorfil::DataFile file = mixedFile(8);
  std::vector<int> shownKeys;
  datmgmt::SortProgress progress;
  progress.key = [&](const SortKey& k) { shownKeys.push_back(k.variable); };
  int polls = 0;
  progress.broken = [&] { return ++polls == 2; };
  EXPECT_TRUE(datmgmt::SortOrder(file, {{1, false, false}, {3, false, false}, {2, false, false}}, progress).empty());
  EXPECT_EQ(shownKeys, (std::vector<int>{2, 3}));  // the last key's pass first; broken after the second
}

// A terminal on which the user presses Ctrl-Break, and answers yes, once the sort's box shows.
struct BreakDuringTheSort : ScriptedConsole {
  void present() override {
    ++presents;
    if (armed && text().find(" WAIT: sort by ") != std::string::npos) {
      armed = false;
      atBreak = text();
      pushKeys({0x0000});
      typedAhead = 1;  // the break key waits to be seen
      typeText("y");   // Break current action?
    }
  }
  bool armed = true;
  std::string atBreak;  // the screen when the user broke off
};

TEST_F(SortDialog, AConfirmedBreakLeavesTheWorkFileUnsorted) {
  const std::string before = TempDir::read(datmgmt::DM().workName);
  auto terminal = std::make_unique<BreakDuringTheSort>();
  BreakDuringTheSort* user = terminal.get();
  user->typeText("k1\r\r\ry");  // X ascending, start, O.K.?
  auto previous = platform::setConsole(std::move(terminal));
  const int replaced = datmgmt::SortFile();
  const std::string screenText = user->atBreak;
  const bool keysLeft = !user->keys.empty(), asked = !user->armed;
  platform::setConsole(std::move(previous));
  EXPECT_TRUE(asked);
  EXPECT_FALSE(keysLeft);
  EXPECT_EQ(replaced, 0);
  EXPECT_NE(screenText.find(" WAIT: sort by X        in progress"), std::string::npos) << screenText;
  EXPECT_EQ(TempDir::read(datmgmt::DM().workName), before);
}

}  // namespace
}  // namespace zor::testing
