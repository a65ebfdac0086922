// Number conversion: conver and conint as tables of fields, the special values as bit
// patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "library/conv.h"
#include "library/coutprn.h"

namespace zor {
namespace {

using F = ConvFlag;

// What one conversion leaves behind: the text, the value conver returned and the position after
// the field.
struct Written {
  std::string field;
  int result;
  int position;
};

// Code 4 draws the report style's rule character: every case starts with no style loaded.
class Conver : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = PRNCHR();
    // With a zero here code 4 is drawn with '-', so the expected fields don't depend on a style
    // another test loaded.
    PRNCHR().rule[10] = 0;
  }
  void TearDown() override { PRNCHR() = saved_; }

 private:
  PrnchrBlock saved_{};
};

Written convert(double x, int flags, int W, int D, int P = 14) {
  std::string buffer(static_cast<std::size_t>(W), ' ');
  std::int16_t position = 0;
  // inicon must come before each conver: it hands over the flags, sizes, buffer and position that
  // conver then works with. conver writes its results into these locals, so both have to live
  // until it returns.
  inicon(flags, W, D, buffer, position, P);
  int result = conver(x);
  return {buffer, result, position};
}

// One row of the table. A positive result is the column of the decimal point; -1 means no point
// was written, -2 the exponent form taken because the integer part did not fit, and -3 the
// exponent form for small numbers under MaxPrecision. Stars keep the result of the form that
// failed.
struct ConverCase {
  double x;
  int flags;
  int W, D, P;
  const char* field;
  int result;
};

TEST_F(Conver, FieldsAsWritten) {
  // P limits the significant digits before D rounds the decimals, so one value can give two
  // fields: 1e23 is stored slightly low and shows its nines at P=20, but rounds up to a 1 with 23
  // zeros at P=14. In the exponent form the mantissa gets what the width leaves: 123456 in five
  // columns is 123E3, a minus sign costs a digit and gives -12E4, and two columns hold no mantissa
  // beside the exponent, so stars appear.
  const ConverCase cases[] = {
      // fixed form, right-justified; the result is the 1-based column of the point
      {3.14159, 0, 10, 2, 14, "      3.14", 8},
      {-0.5, 0, 10, 2, 14, "      -.50", 8},
      {0.0, 0, 10, 2, 14, "      0.00", 8},
      {-0.0, 0, 10, 2, 14, "      0.00", 8},
      {999.999, 0, 10, 2, 14, "   1000.00", 8},
      {-999.999, 0, 10, 2, 14, "  -1000.00", 8},
      {999.999, 0, 6, 2, 14, "1000.0", 5},          // no room for the carry: digits again
      {5.0, F::WritePlus, 6, 1, 14, "  +5.0", 5},
      {0.7, 0, 4, 0, 14, "  1.", 4},
      // half-up on the exact digits, never the C library's rounding
      {0.125, 0, 6, 2, 14, "   .13", 4},
      {0.375, 0, 6, 2, 14, "   .38", 4},
      {-0.125, 0, 6, 2, 14, "  -.13", 4},
      {2.5, 0, 3, 0, 14, " 3.", 3},
      {2.675, 0, 6, 2, 20, "  2.67", 4},            // 2.67499999999999982236...
      {2.675, 0, 6, 2, 14, "  2.68", 4},            // 14 digits first: 2.6750000000000
      {1.005, 0, 6, 2, 20, "  1.00", 4},
      {0.006, 0, 6, 2, 14, "   .01", 4},
      {0.0006, 0, 6, 2, 14, "   .00", 4},         // the next digit is a leading zero
      {-0.0000518, 0, 6, 0, 14, "    -.", 6},
      {0.0963, 0, 4, 0, 14, "   .", 4},
      {1e23, F::IntFormat, 25, 0, 20, "  99999999999999991611000", -1},
      {1e23, F::IntFormat, 25, 0, 14, " 100000000000000000000000", -1},
      // integer format, leading zeros, decimals deleted
      {42.0, F::IntFormat, 6, 2, 14, "    42", -1},
      {42.5, F::IntFormat, 6, 1, 14, "  42.5", 5},
      {0.0, F::IntFormat, 6, 2, 14, "     0", -1},
      {42.0, F::IntFormat | F::WriteZeros, 6, 0, 14, "000042", -1},
      {-42.0, F::IntFormat | F::WriteZeros, 6, 0, 14, "   -42", -1},
      {2.5, F::DelZeros, 8, 4, 14, "  2.5   ", 4},
      {2.0, F::DelZeros, 8, 4, 14, "  2.    ", 4},
      // small numbers
      {0.123456, F::SmallFormat, 8, 2, 14, ".1234560", 1},
      {0.05, F::MaxPrecision, 10, 6, 14, "   .05    ", 4},
      {0.000123456, F::MaxPrecision, 8, 4, 14, ".1235E-3", -3},
      {-0.000123456, F::MaxPrecision, 8, 4, 14, "-.123E-3", -3},
      {5e-324, F::MaxPrecision, 12, 4, 14, ".494066E-323", -3},
      {0.000123456, F::MaxPrecision, 3, 4, 14, "***", -3},
      {0.0959, F::MaxPrecision, 5, 4, 14, ".0959", 1},       // more digits than ".1E-0" would
      {0.0999996, F::MaxPrecision, 6, 4, 14, " .1000", 2},
      {0.0000999996, F::MaxPrecision, 8, 4, 14, "   .0001", 4},
      {0.0000999996, F::MaxPrecision, 8, 8, 14, ".0001   ", 1},      // carried out of ".9999E-4"
      // exponent form when the integer part does not fit
      {123456.0, 0, 5, 2, 14, "123E3", -2},
      {123456.0, 0, 2, 2, 14, "**", -2},
      {-123456.0, 0, 5, 2, 14, "-12E4", -2},
      {999999.0, 0, 5, 0, 14, "  1E6", -2},
      {1.5e11, 0, 6, 2, 14, " 15E10", -2},
      {1.5e11, 0, 5, 2, 14, "15E10", -2},
      {-1.5e11, 0, 6, 2, 14, "-15E10", -2},
      {1.0e11, 0, 6, 2, 14, "  1E11", -2},
      {1.0e200, 0, 8, 2, 14, "   1E200", -2},
      {1.23456789e10, 0, 9, 0, 14, "1234568E4", -2},
  };
  for (const auto& c : cases) {
    Written w = convert(c.x, c.flags, c.W, c.D, c.P);
    EXPECT_EQ(w.field, c.field) << c.x << " W=" << c.W << " D=" << c.D << " P=" << c.P;
    EXPECT_EQ(w.result, c.result) << c.x << " W=" << c.W << " D=" << c.D << " P=" << c.P;
  }
}

TEST_F(Conver, SpecialValuesShowTheirCharacters) {
  // Codes 1 to 5 each have their own pattern; 6 and 999 fall back to that of code 1.
  struct Case {
    int code;
    const char* field;
  } cases[] = {
      {1, "   --   "}, {2, "........"}, {3, "        "}, {4, "--------"},
      {5, "********"}, {6, "   --   "}, {999, "   --   "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert(special8(c.code), 0, 8, 2).field, c.field) << c.code;
    // The 4-byte code goes through dblen, which must keep it a code on the way to 8 bytes.
    Written w = convert(dblen(special4(c.code)), F::LeftJust, 8, 2);
    EXPECT_EQ(w.field, c.field) << c.code;
    // A special value fills the whole width even with LeftJust, so the position moves by 8. A
    // left-justified number moves it only past its own characters.
    EXPECT_EQ(w.position, 8);
  }
  // The two dashes are centred: width 1 has room for one, and in width 5 the odd blank goes to the
  // right.
  EXPECT_EQ(convert(special8(1), 0, 1, 0).field, "-");
  EXPECT_EQ(convert(special8(1), 0, 5, 0).field, " --  ");
  // Non-numbers that are no code cannot be shown.
  EXPECT_EQ(convert(std::numeric_limits<double>::infinity(), 0, 5, 1).field, "*****");
  // Neither bit pattern is a code, so the field is filled with stars, which look the same as code
  // 5.
  EXPECT_EQ(convert(std::numeric_limits<double>::quiet_NaN(), 0, 5, 1).field, "*****");
}

TEST_F(Conver, CodeFourTakesTheRuleCharacter) {
  // Each conversion uses the byte as it stands at that moment, so a style loaded between two calls
  // shows in the next field.
  PRNCHR().rule[10] = 0xC4;   // byte 11
  EXPECT_EQ(convert(special8(4), 0, 3, 0).field, "\xC4\xC4\xC4");
  PRNCHR().rule[10] = '=';
  EXPECT_EQ(convert(special8(4), 0, 3, 0).field, "===");
  PRNCHR().rule[10] = 0;      // not loaded yet
  EXPECT_EQ(convert(special8(4), 0, 3, 0).field, "---");
}

TEST_F(Conver, LeftJustifiedKeepsTheRestAndAdvances) {
  std::string buffer = "abcdefghijklmn";
  std::int16_t position = 2;
  inicon(F::LeftJust, 8, 2, buffer, position, 14);
  // The result counts from the start of the field, not of the buffer: the point of "3.14" is its
  // second character although the field begins at offset 2.
  EXPECT_EQ(conver(3.14159), 2);
  EXPECT_EQ(buffer, "ab3.14ghijklmn");
  // Position is a 0-based offset moved past the four characters written, 2 + 4 = 6. Everything
  // from 'g' on is left alone although the width was 8.
  EXPECT_EQ(position, 6);

  position = 2;
  inicon(F::LeftJust | F::RightSpaces, 8, 2, buffer, position, 14);
  conver(-2.0);
  EXPECT_EQ(buffer, "ab-2.00hijklmn");
  // RightSpaces moves the position by the full width, 2 + 8 = 10, but writes no blanks: 'h' still
  // follows "-2.00". A caller that needs blanks there must start from a blank buffer.
  EXPECT_EQ(position, 10);

  // The carry has no blank to move into: the digits are rounded and written again.
  buffer = "xxxxxxxxxx";
  position = 0;
  inicon(F::LeftJust, 10, 2, buffer, position, 14);
  conver(999.999);
  EXPECT_EQ(buffer, "1000.00xxx");
  EXPECT_EQ(position, 7);

  buffer = "xxxxxxxxxx";
  position = 0;
  // The two deleted zeros of 1.500 are overwritten with blanks rather than left out, so five
  // characters change although only three show.
  inicon(F::LeftJust | F::DelZeros, 10, 3, buffer, position, 14);
  conver(1.5);
  EXPECT_EQ(buffer, "1.5  xxxxx");
}

TEST_F(Conver, NeverWritesOutsideItsBuffer) {
  std::string buffer = "abcd";
  std::int16_t position = 2;
  // The span ends after four characters, so a field of six starting at offset 2 has room for two.
  inicon(0, 6, 2, std::span<char>(buffer.data(), 4), position, 14);
  conver(12.25);
  EXPECT_EQ(buffer, "ab 1");   // " 12.25" clipped at the buffer end
  // Clipping does not shorten the advance: 2 + 6 = 8, already past the buffer's end.
  EXPECT_EQ(position, 8);
  position = -3;
  // A start before the buffer loses characters on the left: of 12345 at offsets -3 to 1, only the
  // 4 and the 5 land. The rest of the text is from the step before.
  inicon(F::IntFormat, 5, 0, std::span<char>(buffer.data(), 4), position, 14);
  conver(12345.0);
  EXPECT_EQ(buffer, "45 1");
}

TEST(Conint, FieldsAsWritten) {
  // WriteZeros pads only numbers without a sign, so 7 becomes 007 but -7 keeps its blank. The
  // smallest 32-bit integer is in the table because its magnitude does not fit in 32 signed bits.
  struct Case {
    std::int32_t n;
    int flags, W;
    const char* field;
  } cases[] = {
      {42, 0, 5, "   42"},
      {-42, 0, 5, "  -42"},
      {42, F::WritePlus, 5, "  +42"},
      {7, F::WriteZeros, 3, "007"},
      {-7, F::WriteZeros, 3, " -7"},
      {0, 0, 1, "0"},
      {std::numeric_limits<std::int32_t>::min(), 0, 11, "-2147483648"},
      {123456, 0, 4, "12E4"},          // does not fit: conver's exponent form
      {123456, 0, 2, "**"},
  };
  for (const auto& c : cases) {
    std::string buffer(static_cast<std::size_t>(c.W), ' ');
    std::int16_t position = 0;
    inicon(c.flags, c.W, 0, buffer, position, 14);
    // Even the rows in exponent form or stars return -1, where conver itself reports -2, so the
    // result does not tell a caller that the number did not fit.
    EXPECT_EQ(conint(c.n), -1);
    EXPECT_EQ(buffer, c.field) << c.n;
    EXPECT_EQ(position, c.W);
  }
  std::string buffer = "abcdef";
  std::int16_t position = 1;
  inicon(F::LeftJust, 4, 0, buffer, position, 14);
  conint(-5);
  EXPECT_EQ(buffer, "a-5def");
  // Left-justified, the position moves by the two characters of "-5", not by the width of 4.
  EXPECT_EQ(position, 3);
}

// ---- Special values ---------------------------------------------------------------------

TEST(SpecialValues, CodesAreBitPatternsInBothWidths) {
  // Code k is the integer -k used as a bit pattern, sign-extended to 8 bytes: 999 is FFFFFC19h
  // with all ones in front. The class is the code itself for 1 to 5, and 1 for the other codes
  // listed.
  struct Case {
    int k;
    std::uint32_t bits4;
    std::uint64_t bits8;
    int cls;
  } cases[] = {
      {1, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, 1},
      {2, 0xFFFFFFFEu, 0xFFFFFFFFFFFFFFFEull, 2},
      {3, 0xFFFFFFFDu, 0xFFFFFFFFFFFFFFFDull, 3},
      {4, 0xFFFFFFFCu, 0xFFFFFFFFFFFFFFFCull, 4},
      {5, 0xFFFFFFFBu, 0xFFFFFFFFFFFFFFFBull, 5},
      {6, 0xFFFFFFFAu, 0xFFFFFFFFFFFFFFFAull, 1},
      {999, 0xFFFFFC19u, 0xFFFFFFFFFFFFFC19ull, 1},
  };
  for (const auto& c : cases) {
    // Starting from zero shows that the setters really store something, since zero is no code.
    float x4 = 0;
    double x8 = 0;
    NAN_R4(c.k, x4);
    NAN_R8(c.k, x8);
    EXPECT_EQ(bits4(x4), c.bits4) << c.k;
    EXPECT_EQ(bits8(x8), c.bits8) << c.k;
    // An ordinary float to double conversion would not do here: it moves the mantissa bits up and
    // fills with zeros, so code 1 would arrive with its low 29 bits clear and match no code.
    EXPECT_EQ(bits8(dblen(x4)), c.bits8) << c.k;
    EXPECT_EQ(bits4(narrow(x8)), c.bits4) << c.k;
    double set = 0;
    NANSet(c.k, set);
    EXPECT_EQ(bits8(set), c.bits8);
    EXPECT_EQ(NAN_Test(x8), c.cls) << c.k;
    EXPECT_EQ(NAN_Test(dblen(x4)), c.cls) << c.k;
    EXPECT_EQ(specialCode4(c.bits4), c.k);
    // specialCode4 and specialCode8 give back the exact code, 6 or 999 included, where NAN_Test
    // folds those into class 1.
    EXPECT_EQ(specialCode8(c.bits8), c.k);
    EXPECT_TRUE(isSpecial4(x4));
    EXPECT_TRUE(isSpecial8(x8));
  }
  // Next to the codes: numbers, or NaNs that are no code.
  EXPECT_EQ(specialCode4(0xFFFFFC18u), 0);               // -1000
  EXPECT_EQ(specialCode4(0x00000000u), 0);
  EXPECT_EQ(specialCode8(0xFFFFFFFEFFFFFFFFull), 0);     // high word not all ones
  EXPECT_EQ(specialCode8(0xFFFFFFFFFFFFFC18ull), 0);
  EXPECT_EQ(specialCode8(0xFFFFFFFF00000001ull), 0);
  EXPECT_EQ(NAN_Test(1.5), 0);
  EXPECT_EQ(NAN_Test(real8FromBits(0xFFFFFFFEFFFFFFFFull)), 0);
  // As a float this pattern is a NaN just outside the codes, and widening must not turn it into
  // one.
  EXPECT_FALSE(isSpecial8(dblen(real4FromBits(0xFFFFFC18u))));
  EXPECT_EQ(dblen(1.5f), 1.5);
  // Values that are no code take the normal conversion, rounding included.
  EXPECT_EQ(dblen(-0.1f), static_cast<double>(-0.1f));
  EXPECT_EQ(narrow(0.1), 0.1f);
}

TEST(SpecialValues, ValidTestsTheGivenBitPatterns) {
  // The border lies at FFF00000h: patterns from there up are refused, even FFFFFC18h, which is no
  // code. Minus infinity (FF800000h) and the usual quiet NaN (7FC00000h) lie outside that range
  // and count as valid, so this test is not the opposite of isSpecial4.
  struct Case4 {
    std::uint32_t bits;
    int valid;
  } cases4[] = {
      {0xFFFFFFFFu, 0}, {0xFFFFFC19u, 0}, {0xFFFFFC18u, 0}, {0xFFF00000u, 0},
      {0xFFEFFFFFu, 1}, {0xFF800000u, 1}, {0x7FC00000u, 1}, {0x3F800000u, 1},
      {0x00000000u, 1}, {0x80000000u, 1},
  };
  for (const auto& c : cases4) EXPECT_EQ(VALID4(real4FromBits(c.bits)), c.valid) << std::hex << c.bits;
  // Here both halves matter: the high word must reach FFF00000h and the low word must be all ones.
  // Code 1 is refused, but codes 2 and 999 pass as valid, so a caller who must catch every code
  // needs isSpecial8.
  struct Case8 {
    std::uint64_t bits;
    int valid;
  } cases8[] = {
      {0xFFFFFFFFFFFFFFFFull, 0},   // code 1, the missing-result marker
      {0xFFF00000FFFFFFFFull, 0},
      {0xFFEFFFFFFFFFFFFFull, 1},
      {0xFFFFFFFFFFFFFFFEull, 1},   // low 32 bits not all ones
      {0xFFFFFFFFFFFFFC19ull, 1},
      {0x3FF0000000000000ull, 1},
      {0x7FF8000000000000ull, 1},
  };
  for (const auto& c : cases8) EXPECT_EQ(VALID8(real8FromBits(c.bits)), c.valid) << std::hex << c.bits;
}

TEST(Helpers, FormattingHelpers) {
  EXPECT_EQ(formatReal(3.14159, 10, 2), "      3.14");
  // The helper returns the full width, so a left-justified number is followed by blanks.
  EXPECT_EQ(formatReal(3.14159, 6, 2, F::LeftJust), "3.14  ");
  EXPECT_EQ(formatReal4(special4(1), 4, 1), " -- ");
  EXPECT_EQ(formatInt(-12, 5), "  -12");
  // The point goes where the value needs it, P bounds the digits and w the text: 12345678 keeps
  // seven digits and becomes 12345680. The float nearest 0.1 shows as .1 with 7 digits, while 14
  // digits bring out its error, cut to 12 columns.
  struct Free {
    double x;
    int w, P;
    const char* text;
  } free[] = {
      {1.5, 12, 7, "1.5         "},
      {2.0, 6, 7, "2     "},
      {-123.456, 12, 7, "-123.456    "},
      {12345678.0, 12, 7, "12345680    "},
      {0.001234, 12, 7, ".001234     "},
      {1e-30, 12, 7, ".1E-29      "},
      {1.0 / 3, 12, 7, ".3333333    "},
      {1.0 / 3, 12, 14, ".33333333333"},
      {static_cast<double>(0.1f), 12, 7, ".1          "},
      {static_cast<double>(0.1f), 12, 14, ".10000000149"},
      {1e20, 8, 7, "1E20    "},
  };
  for (const auto& c : free) EXPECT_EQ(formatFree(c.x, c.w, c.P), c.text) << c.x;
  EXPECT_EQ(FmtSpec(12, 3), "12.3");
  // A width of 112 is written as 12: the hundred does not reach the text.
  EXPECT_EQ(FmtSpec(112, 10), "12.10");
  EXPECT_EQ(FmtSpec(8, 0), "8.0");
  char buffer[12];
  // The filler shows where writing stops: after "2.50" the fifth character must still be an x, so
  // no terminator is added.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(FmtReal(2.5, F::LeftJust, 8, 2, buffer, 14), 4);
  EXPECT_EQ(std::string(buffer, 5), "2.50x");
  EXPECT_EQ(FmtInt(77, 0, 4, buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "  77");
  EXPECT_STREQ(RealText(1.25, 0, 6, 1), "   1.3");
  EXPECT_STREQ(RealText(1.25, F::LeftJust, 6, 1), "1.3");
  // A width of 80 is cut to 39 characters.
  EXPECT_EQ(std::string(RealText(1.0, 0, 80, 1)).size(), 39u);
}

}  // namespace
}  // namespace zor
