// The value review on fixture files: distinct values narrowed and sorted with the special
// codes last, text values and long labels attached, the room of the buffer, no cases.
#include "basicstats/valrev.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "basicstats/modblk.h"
#include "library/coutprn.h"
#include "library/expcmp.h"
#include "library/filmem.h"
#include "tests/basicstats/datafile_support.h"

namespace zor::basic::test {
namespace {

// Drives the value review with queued keys against a small fixture data file and checks what it
// leaves behind: its result, the count, the label flag, the 4-byte values in the memory block and
// the captured screens. The fixture owns the block; a test opens its file first, queues the keys,
// then calls VALREV, which reads them. The last test needs no file and works on the sort, the
// removal of duplicates and the search directly, on plain vectors.
constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kDown = 0x5000;

std::uint32_t f32(float x) { return std::bit_cast<std::uint32_t>(x); }
// A special code k is the 32-bit pattern of -k, so code 1 is 0xFFFFFFFF and code 2 is 0xFFFFFFFE.
// Compared as unsigned patterns, the higher code comes first.
std::uint32_t special(int k) { return static_cast<std::uint32_t>(-k); }

class ValrevTest : public DataFileTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    block = MALLOC(64);  // 1,024 bytes
    ASSERT_NE(block, 0u);
  }
  void TearDown() override {
    MFREE(block);
    DataFileTest::TearDown();
  }
  void openSurvey(int width) {
    ZorFixture f;
    f.width = width;
    f.vars = {FixVar{.name = "ID"},
              FixVar{.name = "CODE", .texts = {{2, "TWO", "the second"}, {3, "THREE"}, {7, "SEVEN"}}}};
    // Nine cases give five distinct values: 1, 2, 3 and the codes 2 and 1. The 7 has a text but no
    // case, so it must not turn up in the list.
    const std::vector<FixValue> codes = {3.0, 1.0, 2.0, FixValue::Special(2), 2.0, FixValue::Special(1), 3.0,
                                         FixValue::Special(2), 1.0 + 1e-12};
    double id = 1;
    for (const auto& c : codes) f.cases.push_back(FixCase{.values = {id++, c}});
    ASSERT_EQ(open(f), 0);
  }
  // Copies n packed 4-byte values from the start of the block. The byte count is cut to 16 bits,
  // so n must stay below 16,384.
  std::vector<std::uint32_t> values(int n) {
    std::vector<std::uint32_t> v(static_cast<std::size_t>(n));
    MGET(v.data(), block, static_cast<std::uint16_t>(4 * n));
    return v;
  }
  // The default size is that of the whole block; a larger one would let the review write past it.
  int review(std::initializer_list<std::uint16_t> keys, std::int32_t size = 1024) {
    screen->pushKeys(keys);
    return VALREV(3, 40, 10, 2, block, size, false, count, labels);
  }
  platform::Linear block = 0;
  int count = 0;
  bool labels = false;
};

TEST_P(ValrevTest, DistinctValuesSortedWithSpecialCodesLast) {
  openSurvey(GetParam());
  EXPECT_EQ(review({kEsc}), kReviewEsc);
  ASSERT_EQ(count, 5);
  // 1 + 1e-12 narrows onto 1; the codes keep their own numbers at width 8 as well.
  EXPECT_EQ(values(5), (std::vector<std::uint32_t>{f32(1), f32(2), f32(3), special(2), special(1)}));
  EXPECT_TRUE(labels);
  EXPECT_TRUE(screen->keys.empty());
}

TEST_P(ValrevTest, ChoiceCarriesTextAndLongLabel) {
  openSurvey(GetParam());
  EXPECT_EQ(review({kEnter}), 1);  // the value 1 has no text
  // The result is 1 for a choice, plus 2 when the value has a text and 4 when it has a long label:
  // 2 gives 7, 3 gives 3.
  EXPECT_EQ(review({kDown, kEnter}), 7);
  EXPECT_EQ(std::memcmp(B1().header, "\0\0\0\x40TWO     ", 12), 0);
  EXPECT_EQ(B1().header[16], 10);
  EXPECT_EQ(std::string(B1().header + 17, 10), "the second");
  EXPECT_EQ(review({kDown, kDown, kEnter}), 3);
  EXPECT_EQ(std::string(B1().header + 4, 8), "THREE   ");
}

TEST_P(ValrevTest, WindowListsTheValues) {
  openSurvey(GetParam());
  console->shots.clear();
  EXPECT_EQ(review({kDown, kEsc}), kReviewEsc);
  ASSERT_EQ(console->shots.size(), 2u);
  const auto& shot = console->shots[1];  // after one step down
  // The window starts at column 40, so 39 blanks stand before it; ten rows from row 3 end at row
  // 12.
  const std::string pad(39, ' ');
  EXPECT_EQ(shot.row(3), pad + "┌─ V  2CODE    ─────────┐");
  EXPECT_EQ(shot.row(4), pad + "│        1.000          │");
  EXPECT_EQ(shot.row(5), pad + "│→       2.000 TWO      │");
  EXPECT_EQ(shot.row(6), pad + "│        3.000 THREE    │");
  EXPECT_EQ(shot.row(12), pad + "└─ <cr>-select ─ <esc> ─┘");
  // The screen under the window is given back afterwards.
  EXPECT_EQ(row(5), "");
}

INSTANTIATE_TEST_SUITE_P(Widths, ValrevTest, ::testing::Values(4, 8));

// The size passed is the limit here, not the larger block: 17 values take 238 bytes and an 18th
// would need 252. Tests declared with TEST_F have no parameter, so they must not call GetParam().
TEST_F(ValrevTest, RoomCountsFourteenBytesAValue) {
  ZorFixture f;
  f.vars = {FixVar{.name = "X", .texts = {{1, "ONE"}}}};
  for (int i = 0; i < 40; ++i) f.cases.push_back(FixCase{.values = {static_cast<double>(i % 20)}});
  ASSERT_EQ(open(f), 0);
  // 20 distinct values: 240 bytes at 12 a value, 280 at 14: 250 bytes hold 17 with labels.
  screen->pushKeys({kEnter});  // the box of the insufficient space
  screen->pushKeys({kEsc});
  EXPECT_EQ(VALREV(3, 40, 10, 1, block, 250, false, count, labels), kReviewEsc);
  EXPECT_EQ(count, 250 / 14);
  EXPECT_TRUE(screen->keys.empty());
}

TEST_F(ValrevTest, NoCasesInTheSubset) {
  ZorFixture f;
  f.vars = {FixVar{.name = "X"}};
  f.cases = {FixCase{.values = {1.0}}, FixCase{.values = {2.0}}};
  ASSERT_EQ(open(f), 0);
  auto c = compileCondition("V0>100", 1, 4, nullptr);
  ASSERT_EQ(c.error, kExprOk);
  includ().rec = SELREC();
  storeCompiled(c, 4, includ().rec);
  BAS().selectionSwitch = 1;
  screen->pushKeys({kEnter});  // message 24
  EXPECT_EQ(VALREV(3, 40, 10, 1, block, 1024, false, count, labels), kReviewNoCases);
  // Only EXPECT checks stand between switching the selection on and off, so a mismatch still
  // reaches this reset.
  BAS().selectionSwitch = 0;
  EXPECT_TRUE(screen->keys.empty());
}

// Numbers must be compared as floats, since the pattern of -2 is above that of 5 when unsigned.
// Eight entries shrink to six, and VFIND counts from 1, with 0 for a value that is absent.
TEST(Vsort, OrdersNumbersThenPatterns) {
  std::vector<std::uint32_t> v = {special(1), f32(5), f32(-2), special(999), f32(0), special(3), f32(5), special(1)};
  VSORT(static_cast<int>(v.size()), v.data());
  const int n = VUNIQ(static_cast<int>(v.size()), v.data());
  v.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(v, (std::vector<std::uint32_t>{f32(-2), f32(0), f32(5), special(999), special(3), special(1)}));
  EXPECT_EQ(VFIND(v.data(), n, special(3)), 5);
  EXPECT_EQ(VFIND(v.data(), n, f32(1)), 0);
  const std::uint8_t eight[8] = {0xF6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // special code 10, 8 bytes
  EXPECT_EQ(narrowValue(eight, 8), special(10));
}

}  // namespace
}  // namespace zor::basic::test
