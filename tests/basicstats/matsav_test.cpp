// The matrix file of a square correlation matrix: its container bytes against values from R,
// and the save dialog with its status line.
#include "basicstats/matsav.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "basicstats/core/marker.h"
#include "basicstats/modblk.h"
#include "basicstats/sqrmat.h"
#include "library/filmem.h"
#include "library/zorblk.h"
#include "library/zorfil.h"
#include "tests/basicstats/memory_source.h"
#include "tests/basicstats/recording_sink.h"
#include "tests/library/field_text.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor::basic {
namespace {

using test::MemorySource;

// Ten cases of three variables; R: cor(), colMeans() and the divisor-N SDs of these values.
std::vector<std::vector<double>> smallRows() {
  std::vector<std::vector<double>> rows;
  for (int c = 1; c <= 10; ++c) {
    std::vector<double> r;
    for (int v = 1; v <= 3; ++v) r.push_back((c * c * (v % 5 + 1) + c * 7 + v * 13) % 17 + 0.5 * v);
    rows.push_back(r);
  }
  return rows;
}
constexpr double kR21 = -0.385215100, kR31 = 0.294634483, kR32 = -0.221563107;
constexpr double kMean[3] = {6.6, 4.2, 10.3};
constexpr double kSdN[3] = {4.27668096, 2.92574777, 5.49181209};

std::int32_t i32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 |
                                   std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24);
}
int i16(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::int16_t>(b[at] | b[at + 1] << 8); }
float f32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(i32(b, at)));
}

struct Computed {
  Engine e;
  SquareArrays a;
  SquareLayers l;
  std::vector<std::int16_t> numbers{4, 7, 9};
  std::string names = "ALPHA   BETA    GAMMA   ";
  MatrixContent content() const {
    MatrixContent m;
    m.nv = a.nv;
    m.cases = e.jobopt.validCases;
    m.crossProducts = e.opt.crossProducts;
    m.header = "Job header";
    m.names = names.data();
    m.numbers = numbers.data();
    m.means = a.mean.data();
    m.sdN = l.sdN.data();
    m.coef = l.coef.data();
    return m;
  }
};

void compute(Computed& c, bool ssN1, bool cross = false) {
  test::RecordingSink sink;
  MemorySource src(4, smallRows());
  c.e.opt.ssN1 = ssN1;
  c.e.opt.crossProducts = cross;
  ASSERT_EQ(SQRCMP(c.e, SquareKind::Correlations, src, src.allVariables(), c.a, c.l), 0);
}

TEST(MatrixFile, ContainerBytesAndValuesAgainstR) {
  for (bool ssN1 : {false, true}) {
    SCOPED_TRACE(ssN1);
    Computed c;
    compute(c, ssN1);
    std::vector<std::uint8_t> b;
    ASSERT_FALSE(zorfil::write(MATFIL(c.content()), b));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ZOR ");
    EXPECT_EQ(i32(b, 4), -9875);
    EXPECT_EQ(i32(b, 8), 10);   // valid cases
    EXPECT_EQ(i32(b, 12), 3);
    EXPECT_EQ(i32(b, 16), 4);   // bytes per value
    EXPECT_EQ(i32(b, 20), 6);
    const int sizes[6] = {20, 80, 24, 6, 6, 12};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(i16(b, 24 + 2 * static_cast<std::size_t>(s)), sizes[s]);
    // Section 0: zero but for the mode word at byte 18.
    for (std::size_t k = 36; k < 54; ++k) EXPECT_EQ(b[k], 0) << k;
    EXPECT_EQ(i16(b, 54), 1);
    EXPECT_EQ(std::string(b.begin() + 56, b.begin() + 66), "Job header");
    EXPECT_EQ(std::string(b.begin() + 136, b.begin() + 160), c.names);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(b[160 + 2 * k], 6);
      EXPECT_EQ(b[161 + 2 * k], 3);
      EXPECT_EQ(i16(b, 166 + 2 * k), c.numbers[k]);
      EXPECT_NEAR(f32(b, 172 + 4 * k), kMean[k], 1e-5);
    }
    // From byte 512: SD1, r21, SD2, r31, r32, SD3, the SDs always with divisor N.
    ASSERT_EQ(b.size(), 512u + 24u);
    const double want[6] = {kSdN[0], kR21, kSdN[1], kR31, kR32, kSdN[2]};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(f32(b, 512 + 4 * k), want[k], 2e-6 * (1 + std::fabs(want[k]))) << k;
    if (ssN1) {
      EXPECT_GT(c.l.sd[0], c.l.sdN[0]);  // the screen's SD is not the one saved
    }
    // The suite's reader takes it back.
    zorfil::DataFile back;
    ASSERT_FALSE(zorfil::read(b, back));
    EXPECT_EQ(back.kind, zorfil::Kind::MATRIX);
    EXPECT_EQ(back.variables[2].sourceNumber, 9);
  }
}

TEST(MatrixFile, ModeWordMarkersAndOneVariable) {
  Computed c;
  compute(c, false, true);
  c.l.coef[2 * 3 + 1] = MARK4;  // r(3, 2)
  std::vector<std::uint8_t> b;
  ASSERT_FALSE(zorfil::write(MATFIL(c.content()), b));
  EXPECT_EQ(i16(b, 54), 2);     // cross-products mode
  EXPECT_EQ(static_cast<std::uint32_t>(i32(b, 512 + 16)), 0xFFFFFFFFu);
  // One variable: the data are its SD alone.
  MatrixContent one = c.content();
  one.nv = 1;
  ASSERT_FALSE(zorfil::write(MATFIL(one), b));
  ASSERT_EQ(b.size(), 516u);
  EXPECT_EQ(f32(b, 512), c.l.sdN[0]);
}

class MatrixSave : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    testing::setText(ZOR().dataFileName, 41, "mydata.zor");
    testing::setText(ZOR().jobHeader, 80, "Survey");
    FERROR() = 0;
    compute(c, false);
  }
  bool shown(int row, const std::string& text) const {
    for (const auto& s : console->shots)
      if (s.row(row).find(text) != std::string::npos) return true;
    return false;
  }
  // Runs the dialog on a key script; the warning-code word as it is afterwards.
  std::int16_t save(const char* script, std::int16_t status, int result) {
    testing::pushScript(console, script);
    EXPECT_EQ(MATSAV(25, c.content(), status), result);
    EXPECT_TRUE(console->keys.empty());
    return status;
  }
  testing::TempDir dir;
  Computed c;
};

// The proposal is "noname" (with the matrix kind's letter), not the data file's name.
TEST_F(MatrixSave, SavedUnderTheProposedNameWithTheTypedHeader) {
  EXPECT_EQ(save("<Enter><End> 1990<Enter> ", 1, 0), 0);
  EXPECT_TRUE(shown(25, " CORRELATION matrix  is SAVED as noname.m press any key to continue"));
  zorfil::DataFile f;
  ASSERT_FALSE(zorfil::readFile("noname.m", f));
  EXPECT_EQ(f.kind, zorfil::Kind::MATRIX);
  EXPECT_EQ(f.headerText.substr(0, 12), "Survey 1990 ");
  EXPECT_EQ(f.cases, 10);
  EXPECT_EQ(f.records.size(), 24u);
  EXPECT_EQ(testing::trimmed(ZOR().jobHeader, 79), "Survey");  // the job's header stays
}

TEST_F(MatrixSave, EscapeWritesNothingAndAWriteErrorIsReported) {
  EXPECT_EQ(save("<Esc>", 1, 1), 1);
  EXPECT_FALSE(std::filesystem::exists("noname.m"));
  EXPECT_EQ(save("nodir/x.m<Enter><Enter>  ", 0, 3), 3);
  EXPECT_TRUE(shown(25, " Internal write error "));
  EXPECT_TRUE(shown(25, "writing errors,  CORRELATION matrix  IS NOT SAVED in nodir/x.m"));
}

// Plugged into the square-matrix driver: the job's list names the variables of the data file.
TEST_F(MatrixSave, FromTheSquareMatrixDriver) {
  resetResultsPanel();
  const char* dataNames[3] = {"INCOME  ", "AGE     ", "WEIGHT  "};
  for (int v = 0; v < 3; ++v) std::memcpy(DATSEC().names + 8 * v, dataNames[v], 8);
  const std::int16_t list[3] = {3, 1, 2};
  std::memcpy(WRKBLK().list1, list, sizeof list);
  JOBOPT().length1 = 3;
  Engine e;
  float alpha = 0.0f;
  ResPanel p;
  p.engine = &e;
  p.alpha = &alpha;
  matrixSaveEngine() = &e;
  MemorySource src(4, smallRows());
  SquareArrays a;
  SquareLayers l;
  testing::pushScript(console, "s<Enter><Enter> <Esc>");
  EXPECT_EQ(SQRMAT(1, p, src, src.allVariables(), "c       a       b       ", 8, a, l, {nullptr, nullptr, MATSQR}), 1);
  matrixSaveEngine() = nullptr;
  EXPECT_TRUE(console->keys.empty());
  zorfil::DataFile f;
  ASSERT_FALSE(zorfil::readFile("noname.m", f));
  ASSERT_EQ(f.variables.size(), 3u);
  EXPECT_EQ(f.variables[0].name, "WEIGHT  ");
  EXPECT_EQ(f.variables[1].name, "INCOME  ");
  EXPECT_EQ(f.variables[2].sourceNumber, 2);
  EXPECT_NEAR(f32(f.records, 4), kR21, 2e-6);
}

}  // namespace
}  // namespace zor::basic
