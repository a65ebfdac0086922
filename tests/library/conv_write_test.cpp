// The FWRITC writers: placement in the report line or the screen buffer, the options, the
// FREAL and XFREAL entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/conv.h"
#include "library/scrutil.h"
#include "tests/library/screen_support.h"

namespace zor {
namespace {

using O = WriteOption;

class Writers : public testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    clear();
  }
  void TearDown() override {
    // The links are global. Left in place, values8 would make a later test read eight bytes
    // through a pointer to a 4-byte value.
    convLinks() = ConvLinks{};
    ScreenTest::TearDown();
  }
  // Run before each test and again inside the table loop, because the report line is shared and
  // keeps earlier fields. The cursor is set last, after the screen reset, so text shown there
  // starts in column 10.
  void clear() {
    auto report = convReportLine();
    std::fill(report.begin(), report.end(), ' ');
    testing::resetScreenState();
    CUP(3, 10);
  }
  // Positions from..to (1-based, inclusive) of the report line.
  static std::string report(int from, int to) {
    // No bounds are checked: both positions must lie within the line, which ends at 127.
    return std::string(convReportLine().data() + from - 1, static_cast<std::size_t>(to - from + 1));
  }
  // Loads the shared block that the short entry points take their format from. They move its
  // position on, so consecutive calls write side by side until it is set again.
  static void setFreal(int W, int D, int position, int options) {
    FREAL().width = static_cast<std::int16_t>(W);
    FREAL().decimals = static_cast<std::int16_t>(D);
    FREAL().position = static_cast<std::int16_t>(position);
    FREAL().options = static_cast<std::uint8_t>(options);
  }
};

TEST_F(Writers, CentralWritersPlaceTheField) {
  // The expected text also gives the length: Left drops the padding, so 3.14 counts 4 instead of
  // 8, and BlankAfter adds one.
  struct Case {
    bool integer;
    double x;
    int W, D, options;
    bool maxPrecision;
    const char* text;
  } cases[] = {
      {false, 3.14159, 8, 2, 0, false, "    3.14"},
      {false, 3.14159, 8, 2, O::BlankAfter, false, "    3.14 "},
      {false, 3.14159, 8, 2, O::Left, false, "3.14"},
      {false, 2.0, 6, 2, O::Integer, false, "     2"},
      {false, 2.0, 6, 2, O::Plus, false, " +2.00"},
      {false, 42.0, 6, 0, O::Integer | O::Zeros, false, "000042"},
      {false, 0.25, 5, 1, O::Small, false, ".2500"},
      {false, 0.000123456, 8, 4, 0, true, ".1235E-3"},
      {false, 0.000123456, 8, 4, 0, false, "   .0001"},
      {true, -42, 5, 0, 0, false, "  -42"},
      {true, 42, 5, 0, O::Plus, false, "  +42"},
      {true, 42, 5, 0, O::Zeros, false, "00042"},
      {true, 42, 5, 0, O::Left | O::BlankAfter, false, "42 "},
  };
  for (const auto& c : cases) {
    // Each case runs twice, once into the screen buffer and once into the report line; Show puts
    // the same text on the screen both times.
    for (int where : {0, static_cast<int>(O::Line)}) {
      clear();
      std::int16_t length = -1;
      std::int16_t position = 5;
      int options = c.options | where | O::Show;
      int n = c.integer ? WRITI4(static_cast<std::int32_t>(c.x), static_cast<std::int16_t>(c.W),
                                 length, position, options)
                        : XWRITR(c.x, static_cast<std::int16_t>(c.W), static_cast<std::int16_t>(c.D),
                                 length, position, options, c.maxPrecision, 14);
      const int expected = static_cast<int>(std::strlen(c.text));
      EXPECT_EQ(n, expected) << c.x << " " << c.text;
      EXPECT_EQ(length, expected);
      EXPECT_EQ(position, 5 + expected);
      std::string onScreen = std::string(9, ' ') + c.text;
      // line() comes without trailing blanks, so the blank of BlankAfter has to go from the
      // expected text as well.
      onScreen.erase(onScreen.find_last_not_of(' ') + 1);
      EXPECT_EQ(line(3), onScreen) << "shown at the cursor";
      if (where == O::Line) {
        // Reading from column 4, one before the start, also shows that nothing was written to its
        // left.
        EXPECT_EQ(report(4, 4 + expected), std::string(" ") + c.text);
      } else {
        EXPECT_EQ(convScreenBuffer().substr(0, expected), c.text);
        EXPECT_EQ(report(1, 20), std::string(20, ' ')) << "the report line is not touched";
      }
    }
  }
}

TEST_F(Writers, FieldsAreClippedToTheirBuffers) {
  std::int16_t length = 0;
  std::int16_t position = 125;
  DWRITR(123.0, 6, 1, length, position, O::Line);
  // Of " 123.0" placed at 125 only the blank, 1 and 2 fit up to column 127. The position still
  // moves by the whole width, 125 + 6 = 131.
  EXPECT_EQ(report(122, 127), "    12");
  EXPECT_EQ(position, 131);
  position = 1;
  EXPECT_EQ(DWRITR(1.5, 30, 2, length, position, 0), 24);   // the screen buffer holds 24
  // In a field of 30, "1.50" stands in columns 27 to 30, so the 24 columns that are kept hold
  // nothing but blanks.
  EXPECT_EQ(convScreenBuffer(), std::string(22, ' ') + "  ");
}

TEST_F(Writers, FrealEntryPoints) {
  setFreal(6, 1, 1, O::Line);
  FWRITR(special4(1));
  EXPECT_EQ(bits8(FREAL().value), 0xFFFFFFFFFFFFFFFFull);   // the code, widened as bits
  FWRITD(2.25);
  EXPECT_EQ(FREAL().length, 6);
  EXPECT_EQ(FREAL().position, 13);
  FREAL().options = 0;
  DWRITS(-1.0);
  FWRITS(0.5f);
  FWRTI4(-70000);
  FWRITI(-7);
  WRITIN(8);
  WRTIN2(9);
  // DWRITS and FWRITS reach the report line even with options 0, while the integer writers after
  // them go to the screen buffer: column 25 stays blank.
  EXPECT_EQ(report(1, 25), "  --     2.3  -1.0    .5 ");
  // Eight writers of width 6 from position 1 give 1 + 48 = 49.
  EXPECT_EQ(FREAL().position, 49);   // the screen writers advance too
  // Each screen write starts again at the front of the buffer, so only the last one, 9, remains.
  EXPECT_EQ(convScreenBuffer().substr(0, 6), "     9");

  setFreal(3, 0, 30, O::Line | O::Plus);
  FWRT04(7);   // options 10h and 20h kept, integer format with leading zeros
  EXPECT_EQ(report(30, 32), "007");
  EXPECT_EQ(FREAL().position, 33);

  std::int16_t position = 40;
  EXPECT_EQ(WRITEI(123, 6, position, O::Line), 6);
  EXPECT_EQ(report(40, 45), "   123");
  float four = 1.25f;
  double eight = -3.5;
  position = 50;
  WRITF8(&four, 5, 2, position, O::Line, false);
  // The last argument tells how many bytes the untyped pointer leads to, false for 4 and true for
  // 8; it must match the variable passed.
  WRITF8(&eight, 6, 2, position, O::Line, true);
  EXPECT_EQ(report(50, 60), " 1.25 -3.50");
}

TEST_F(Writers, ProgramWidthFollowsTheLink) {
  const float four = 1.5f;
  const double eight = 2.5;
  setFreal(5, 1, 1, O::Line);
  FWRITX(&four);   // unset link: 4-byte values
  convLinks().values8 = [] { return true; };
  FWRITX(&eight);
  EXPECT_EQ(report(1, 10), "  1.5  2.5");
  std::string text(6, '#');
  // The order is position, width, decimals. These converters write into the text they are given
  // and use this block, not FREAL.
  XFREAL() = {1, 6, 1};
  WRITE8(text, &eight);
  EXPECT_EQ(text, "   2.5");
}

TEST_F(Writers, XfrealTextConverters) {
  std::string text(16, '#');
  XFREAL() = {3, 5, 2};
  EXPECT_EQ(DWREAL(text, 5.0), -1);   // integer format: a whole number has no point
  EXPECT_EQ(text, "##    5#########");
  EXPECT_EQ(XFREAL().position, 8);
  EXPECT_EQ(FWREAL(text, 1.5f), 3);
  EXPECT_EQ(text, "##    5 1.50####");
  EXPECT_EQ(XFREAL().position, 13);
  XFREAL().width = 3;
  FWINT4(text, -12);
  EXPECT_EQ(text, "##    5 1.50-12#");
  XFREAL().width = 4;
  // Width 4 at position 16 leaves one column, which gets the field's leading blank; the digit
  // itself is lost and the position still becomes 20.
  FWINT(text, 1);   // runs past the text: clipped
  EXPECT_EQ(text, "##    5 1.50-12 ");
  EXPECT_EQ(XFREAL().position, 20);
}

}  // namespace
}  // namespace zor
