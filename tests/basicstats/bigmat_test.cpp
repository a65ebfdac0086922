// Large correlation matrices: the work file and its blocks against the square matrix's layers
// (bit for bit) and R's cor, in both deletion modes and precisions; the block moves at the
// edges; the driver's panel loop with its screens.
#include "basicstats/bigmat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>

#include "basicstats/dispatch.h"
#include "basicstats/matscr.h"
#include "basicstats/rdcase.h"
#include "basicstats/sigmark.h"
#include "library/filmem.h"
#include "library/zorblk.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/recording_sink.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor::basic {
namespace {

using test::kMissing;
using test::MemorySource;

// 40 cases of nv variables (R builds the same values); with `missing`, case c lacks variable v
// when (c + 2v) is a multiple of 11.
std::vector<std::vector<double>> caseRows(int nv, bool missing) {
  std::vector<std::vector<double>> out;
  for (int c = 1; c <= 40; ++c) {
    std::vector<double> r;
    for (int v = 1; v <= nv; ++v)
      r.push_back(missing && (c + 2 * v) % 11 == 0 ? kMissing : (c * c * (v % 5 + 1) + c * 7 + v * 13) % 17 + 0.5 * v);
    out.push_back(r);
  }
  return out;
}

// R: cor(x, use = "pairwise.complete.obs"), with n, mean and divisor-N SD of variable a over the
// cases valid for the pair (a, b).
struct PairR {
  int a, b;
  double r;
  int n;
  double meanA, sdA;
};
constexpr PairR kPairwise[] = {
    {2, 1, -0.00650471573, 33, 6, 4.3204938},          {52, 1, -0.321460396, 33, 33.5151515, 3.77488681},
    {1, 52, -0.321460396, 33, 7.07575758, 4.09012338}, {53, 51, -0.105446524, 33, 35.0757576, 4.20699492},
    {51, 2, 0.25396508, 33, 33.8636364, 4.95322473},   {53, 53, 1, 36, 35.2222222, 4.22697101},
    {50, 49, 0.11681665, 33, 33.9090909, 5.13669884},  {27, 53, 0.0226485655, 32, 19.0625, 3.82375388},
};
// R: cor(x) without missing data, and the variables' means and divisor-N SDs.
constexpr PairR kComplete[] = {
    {2, 1, 0.0550521472, 40, 0, 0},    {52, 1, -0.319346306, 40, 0, 0}, {53, 51, -0.0425875542, 40, 0, 0},
    {51, 2, 0.227551361, 40, 0, 0},    {50, 49, 0.178365849, 40, 0, 0}, {27, 53, 0.0152968222, 40, 0, 0},
    {1, 1, 1, 40, 7.275, 4.26314145},  {50, 50, 1, 40, 34.1, 4.9689033}, {51, 51, 1, 40, 34.15, 4.82985507},
    {53, 53, 1, 40, 35.525, 4.33294069},
};

class LargeTest : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    zor::testing::resetKeyReader();
    resetResultsPanel();
    ZOR().workDirMode = 3;
    FERROR() = 0;
    ENDFIL(kWorkUnit);
    p.engine = &e;
    p.alpha = &alpha;
    SIGBLK() = SigBlock{};
  }
  void TearDown() override {
    LRGFRE();
    WRKEND();
    ScriptedTest::TearDown();
  }
  void names(int nv) {
    numbers.clear();
    nameText.clear();
    for (int v = 1; v <= nv; ++v) {
      numbers.push_back(static_cast<std::int16_t>(v + 100));
      std::string n = "V" + std::to_string(v);
      nameText += n + std::string(8 - n.size(), ' ');
    }
  }
  // The pass, the work file and, for reference, the square matrix's layers.
  void computeAndWrite(int nv, bool missing) {
    src = std::make_unique<MemorySource>(4, caseRows(nv, missing));
    names(nv);
    ACCRST(e);
    ASSERT_EQ(MATRUN(e, *src, src->allVariables(), a), 0);
    SQRLAY(e, SquareKind::Correlations, a, square);
    ASSERT_EQ(LRGALC(nv), 0);
    ASSERT_EQ(NEWWRK(kWorkUnit, 100), 0);
    ASSERT_EQ(LRGWRT(e, a, numbers.data(), nameText.data()), 0);
  }

  test::RecordingSink sink;
  Engine e;
  ResPanel p;
  float alpha = 0.0f;
  std::unique_ptr<MemorySource> src;
  SquareArrays a;
  SquareLayers square;
  std::vector<std::int16_t> numbers;
  std::string nameText;
  zor::testing::TempDir dir;
};

struct Mode {
  bool pairwise, doublePrecision, ssN1, missing;
};

TEST_F(LargeTest, BlocksAgreeWithTheSquareLayersAndR) {
  const int nv = 53;
  for (Mode m : {Mode{true, false, false, true}, Mode{true, true, true, true}, Mode{false, false, false, false},
                 Mode{false, true, true, false}, Mode{true, false, true, false}}) {
    SCOPED_TRACE(::testing::Message() << m.pairwise << m.doublePrecision << m.ssN1 << m.missing);
    e.opt = {m.doublePrecision, m.pairwise, false, m.ssN1};
    computeAndWrite(nv, m.missing);
    // The file holds the header and vectors, then 4 full matrices pairwise or only the coefficients.
    EXPECT_EQ(std::filesystem::file_size("~zor.2"), std::uintmax_t(4 + 18 * nv + 4 * nv * nv * (m.pairwise ? 4 : 1)));
    const std::string head = zor::testing::TempDir::read("~zor.2").substr(0, 12);
    EXPECT_EQ(head[0], m.pairwise ? 1 : 0);
    EXPECT_EQ(head[2] | head[3] << 8, nv);
    EXPECT_EQ(head[4] | head[5] << 8, 101);
    // The four blocks put together give the square matrix's layers, cell for cell.
    const std::size_t cells = static_cast<std::size_t>(nv * nv);
    std::vector<float> coef(cells), rowMean(cells), rowSD(cells), colMean(cells), colSD(cells);
    std::vector<std::int32_t> count(cells);
    for (auto [r, c] : {std::pair{1, 1}, std::pair{1, 51}, std::pair{51, 1}, std::pair{51, 51}}) {
      LargeBlock b;
      b.validCases = e.jobopt.validCases;
      ASSERT_EQ(LRGBLK(b, 3, c, r), 0);
      BLKSDO(e, b, 0.0f);
      EXPECT_EQ(b.nr, r == 1 ? 50 : 3);
      EXPECT_EQ(b.nc, c == 1 ? 50 : 3);
      for (int i = 0; i < b.nr + b.nc; ++i) {
        const int v = i < b.nr ? b.r0 + i : b.c0 + i - b.nr;
        EXPECT_EQ(b.blockNames.substr(static_cast<std::size_t>(8 * i), 8), nameText.substr(static_cast<std::size_t>(8 * v), 8));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(b.blockSD[i]), std::bit_cast<std::uint32_t>(square.sd[v])) << v;
        EXPECT_EQ(b.blockCount[i], square.vcount[v]);
      }
      for (int i = 0; i < b.nr; ++i)
        for (int j = 0; j < b.nc; ++j) {
          const std::size_t at = static_cast<std::size_t>((b.r0 + i) * nv + b.c0 + j), k = static_cast<std::size_t>(j * b.nr + i);
          coef[at] = b.coef[k];
          count[at] = b.count[k];
          rowMean[at] = b.rowMean[k];
          rowSD[at] = b.rowSD[k];
          colMean[at] = b.colMean[k];
          colSD[at] = b.colSD[k];
        }
    }
    auto bits = [](const std::vector<float>& v) {
      std::vector<std::uint32_t> out;
      for (float x : v) out.push_back(std::bit_cast<std::uint32_t>(x));
      return out;
    };
    EXPECT_EQ(bits(coef), bits(square.coef));
    EXPECT_EQ(count, square.count);
    if (m.pairwise) {
      EXPECT_EQ(bits(rowMean), bits(square.rowMean));
      EXPECT_EQ(bits(rowSD), bits(square.rowSD));
      // The square keeps the column variable's statistics below the diagonal; a block has them
      // everywhere: above it they are the row statistics of the mirrored cell.
      for (int i = 0; i < nv; ++i)
        for (int j = 0; j < nv; ++j) {
          const std::size_t at = static_cast<std::size_t>(i * nv + j), mirror = static_cast<std::size_t>(j * nv + i);
          const std::size_t from = j <= i ? at : mirror;
          const auto& means = j <= i ? square.colMean : square.rowMean;
          const auto& sds = j <= i ? square.colSD : square.rowSD;
          ASSERT_EQ(std::bit_cast<std::uint32_t>(colMean[at]), std::bit_cast<std::uint32_t>(means[from])) << i << "," << j;
          ASSERT_EQ(std::bit_cast<std::uint32_t>(colSD[at]), std::bit_cast<std::uint32_t>(sds[from])) << i << "," << j;
        }
    }
    // And R.
    for (const PairR& q : m.missing ? std::span<const PairR>(kPairwise) : std::span<const PairR>(kComplete)) {
      const std::size_t at = static_cast<std::size_t>((q.a - 1) * nv + q.b - 1);
      const double tol = m.doublePrecision ? 2e-7 : 3e-6;
      EXPECT_NEAR(coef[at], q.r, tol) << q.a << "," << q.b;
      EXPECT_EQ(count[at], q.n);
      const double sdN1 = m.ssN1 ? std::sqrt(q.n / (q.n - 1.0)) : 1.0;
      if (m.missing) {
        EXPECT_NEAR(rowMean[at], q.meanA, tol * q.meanA);
        EXPECT_NEAR(rowSD[at], q.sdA * sdN1, tol * q.sdA);
      } else if (q.a == q.b) {
        EXPECT_NEAR(a.mean[q.a - 1], q.meanA, tol * q.meanA);
        EXPECT_NEAR(square.sd[q.a - 1], q.sdA * sdN1, tol * q.sdA);
      }
    }
    ENDFIL(kWorkUnit);
  }
}

TEST(LargeBlocks, EdgeKeysAndBlockMoves) {
  struct Case {
    int key, row, column, nr, nc, dir;
  };
  const Case edges[] = {
      {0x4800, 1, 7, 50, 50, 1},  {0x4900, 1, 7, 50, 50, 1}, {0x4800, 2, 7, 50, 50, 0},
      {0x4B00, 3, 1, 50, 50, 2},  {0x7300, 3, -1, 50, 50, 2}, {0x5000, 50, 3, 50, 50, 3},
      {0x5100, 50, 3, 50, 50, 3}, {0x4D00, 4, 50, 50, 50, 4}, {0x7400, 4, 50, 50, 50, 4},
      {0x4700, 1, 1, 50, 50, 5},  {0x4700, 1, 2, 50, 50, 0}, {0x4F00, 50, 50, 50, 50, 6},
      {0x4F00, 1, 1, 1, 1, 6},    {0x4800, 1, 1, 1, 1, 1},   {0x5000, 1, 1, 1, 1, 3},  // later rule wins
      {0x011B, 1, 1, 50, 50, 0},
  };
  for (const Case& c : edges)
    EXPECT_EQ(EDGDIR(c.key, {c.row, c.column}, c.nr, c.nc), c.dir) << std::hex << c.key << " " << c.row << "," << c.column;
  const int moves[4][6] = {{0, 0, 3, 2, 0, 4}, {0, 1, 4, 0, 1, 4}, {1, 0, 0, 4, 1, 4}, {2, 3, 0, 0, 1, 0}};
  for (int from = 1; from <= 4; ++from)
    for (int dir = 1; dir <= 6; ++dir) EXPECT_EQ(blockMove(from, dir), moves[from - 1][dir - 1]) << from << " " << dir;
}

// The screen the driver opens: records the block and cursor, then leaves with the next scripted
// key from the next scripted cursor.
struct ScreenStep {
  int key, row, column;
};
struct ScreenLog {
  std::vector<ScreenStep> script;
  std::vector<std::string> seen;
} screenLog;
int scriptedScreen(const LargeBlock& b, BlockCursor& c) {
  screenLog.seen.push_back(std::to_string(b.number) + ":" + std::to_string(b.nr) + "x" + std::to_string(b.nc) + "@" +
                           std::to_string(c.row) + "," + std::to_string(c.column));
  if (screenLog.script.empty()) return 27;
  const ScreenStep s = screenLog.script.front();
  screenLog.script.erase(screenLog.script.begin());
  c = {s.row, s.column};
  return s.key;
}
int means(MsdTable& t) {
  screenLog.seen.push_back("means " + std::to_string(t.rows));
  return 27;
}

TEST_F(LargeTest, DriverMovesBetweenBlocksOf51Variables) {
  const MsdBrowser keep = msdBrowser();
  msdBrowser() = means;
  const int nv = 51;
  src = std::make_unique<MemorySource>(4, caseRows(nv, false));
  names(nv);
  e.opt = {false, false, false, false};
  ACCRST(e);
  const std::int32_t freeBefore = MSIZE();
  screenLog = {{{0x4F00, 50, 50},    // End: block 4 on its last cell
                {0x4700, 1, 1},      // Home: block 1
                {0x4D00, 5, 50},     // Right at the last column: block 2, column 1
                {0x5000, 50, 1},     // Down at the last row: block 4
                {0x4B00, 1, 1},      // Left: block 3 on its last column
                {0x4800, 1, 50},     // Up: block 1 on its last row
                {0x4800, 1, 9},      // Up in block 1: no block there, back to the panel
                {0x4D00, 7, 50},     // Right: block 2 (after the panel, from block 1 again)
                {0x4700, 1, 1}},     // Home: block 1, then Esc
               {}};
  zor::testing::pushScript(console, "mcc<Esc>");
  EXPECT_EQ(LRGMAT(p, *src, src->allVariables(), numbers.data(), nameText.data(), a, {scriptedScreen, nullptr}), 1);
  EXPECT_EQ(screenLog.seen, (std::vector<std::string>{"means 51", "1:50x50@1,1", "4:1x1@1,1", "1:50x50@1,1",
                                                       "2:50x1@5,1", "4:1x1@1,1", "3:1x50@1,50", "1:50x50@50,50",
                                                       "1:50x50@1,1", "2:50x1@7,1", "1:50x50@1,1"}));
  EXPECT_TRUE(console->keys.empty());
  EXPECT_NE(console->shots.front().row(2).find("Large Correlation Matrix"), std::string::npos);
  for (const auto& s : console->shots) EXPECT_EQ(s.text.find("s - Save"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("~zor.2"));  // deleted at the end, with the far block
  EXPECT_EQ(DISK().handle(kWorkUnit), -1);
  EXPECT_EQ(MSIZE(), freeBefore);
  msdBrowser() = keep;
}

// The real block screens: a move to a smaller block shows it over the results panel, with
// nothing of the block before it left, and the panel's top line stays.
TEST_F(LargeTest, ASmallerBlockReplacesTheOldOneOverThePanel) {
  const int nv = 51;
  src = std::make_unique<MemorySource>(4, caseRows(nv, false));
  names(nv);
  e.opt = {false, false, false, false};
  ACCRST(e);
  matrixScreenState() = MatrixScreenState{};
  MATJOB() = MatrixJob{};  // as the dispatcher leaves it for the block screens
  MATJOB().engine = &e;
  MATJOB().alpha = &alpha;
  MATJOB().window = CELCRW;
  // End: the last cell, then block 4; in the extended report End goes to the last cell of the
  // part, Right to the second part, End twice to block 4.
  zor::testing::pushScript(console, "c<End><End><Esc>e<End><Right><End><End><Esc><Esc>");
  EXPECT_EQ(LRGMAT(p, *src, src->allVariables(), numbers.data(), nameText.data(), a,
                   {largeMatrixScreen, largeExtended}),
            1);
  EXPECT_TRUE(console->keys.empty());
  const zor::testing::ScriptedConsole::Shot& panel = console->shots.front();
  int blocks = 0;
  for (const auto& s : console->shots) {
    const bool extended4 = s.text.find("r(x,y)  ") != std::string::npos && s.text.find(" V51 ") != std::string::npos;
    if (s.text.find("; block 4") == std::string::npos && !extended4) continue;
    ++blocks;
    EXPECT_EQ(s.text.find("block 1"), std::string::npos) << s.text;
    EXPECT_EQ(s.row(1), panel.row(1)) << s.text;
    EXPECT_EQ(s.row(2), panel.row(2)) << s.text;  // the panel's title
  }
  EXPECT_EQ(blocks, 2);
}

TEST_F(LargeTest, NumbersOfABlockOf51AgainstR) {
  e.opt = {false, false, false, false};
  computeAndWrite(51, false);
  LargeBlock b;
  b.validCases = e.jobopt.validCases;
  ASSERT_EQ(LRGBLK(b, 3, 1, 51), 0);  // block 3: row 51 against columns 1 to 50
  EXPECT_EQ(b.number, 3);
  EXPECT_NEAR(b.coef[0], 0.240221692, 3e-6);
  EXPECT_NEAR(b.coef[49], 0.140005351, 3e-6);
  EXPECT_EQ(b.count[7], 40);
  // A work file cut short is a read failure.
  std::filesystem::resize_file("~zor.2", 4 + 18 * 51 + 100);
  EXPECT_EQ(LRGBLK(b, 1, 1, 1), 0);
  EXPECT_EQ(LRGBLK(b, 3, 1, 1), 1);
}

TEST_F(LargeTest, NoValidCaseEndsWithMessage31AndNoFile) {
  src = std::make_unique<MemorySource>(4, std::vector<std::vector<double>>(3, std::vector<double>(52, kMissing)));
  names(52);
  e.opt = {false, false, false, false};
  ACCRST(e);
  EXPECT_EQ(LRGMAT(p, *src, src->allVariables(), numbers.data(), nameText.data(), a, {scriptedScreen, nullptr}), 1);
  EXPECT_EQ(sink.messages, std::vector<int>{31});
  EXPECT_TRUE(console->shots.empty());
  EXPECT_FALSE(std::filesystem::exists("~zor.2"));
}

TEST_F(LargeTest, ShortOfMemoryGivesMessage8BeforeThePass) {
  src = std::make_unique<MemorySource>(4, caseRows(60, false));
  names(60);
  const platform::Linear hog = MALLOC(MSIZE() - 800);  // leaves less than 60 x 60 x 4 bytes
  ASSERT_NE(hog, 0u);
  console->pushKeys({0x1C0D});
  EXPECT_EQ(LRGMAT(p, *src, src->allVariables(), numbers.data(), nameText.data(), a, {scriptedScreen, nullptr}), 1);
  MFREE(hog);
  ASSERT_FALSE(console->shots.empty());
  EXPECT_NE(console->shots.back().row(25).find(" Out of DOS work space "), std::string::npos);
  EXPECT_EQ(src->rewinds, 0);  // no pass over the cases
  EXPECT_FALSE(std::filesystem::exists("~zor.2"));
}

}  // namespace
}  // namespace zor::basic
