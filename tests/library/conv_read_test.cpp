// Number reading: get_nu's forms and errors, READNU's kinds and overflows, the integer
// field reader over fixed-column lines.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "library/conv.h"

namespace zor {
namespace {

using P = ParseFlag;

// One parse from position 0 with the whole text as the field. The position is checked for failures
// too, while value counts only when code is 0.
struct ParseCase {
  const char* text;
  int flags;
  int code;
  double value;     // the real, or the integer with IntFormat
  int position;     // 0-based, after the parse
};

TEST(GetNu, FormsAndErrors) {
  const int LE = P::LeftJust | P::ExpFormat;
  // On an error the position shows where the parse gave up: "2147483648" stops at 9, before the
  // digit that overflows, but "1E400" stops at 5, after the whole exponent. The integer range is
  // symmetric, so -2147483648 is refused with -4 although 32 bits could hold it. "0.0000001E-305"
  // passes because its exponent is in range, even though the result, 1e-312, is a denormal.
  const ParseCase cases[] = {
      {"  12.5E2", LE, 0, 1250.0, 8},
      {"12.5E2", P::LeftJust, 0, 12.5, 4},            // no exponent form: "E" ends it
      {"1.5D3 ", LE, 0, 1500.0, 5},
      {"2e-3", LE, 0, 0.002, 4},
      {"-  7x", P::LeftJust, 0, -7.0, 4},              // blanks after the sign
      {"+.5", 0, 0, 0.5, 3},
      {"12.", 0, 0, 12.0, 3},
      {"0.1", 0, 0, 0.1, 3},
      {"1E308", LE, 0, 1e308, 5},
      {"1E-300", LE, 0, 1e-300, 6},
      {"0.0000001E-305", LE, 0, 1e-312, 14},
      {"abc12", P::SkipLeft, 0, 12.0, 5},
      {"  ;12", P::SkipLeft, 0, 12.0, 5},
      {"12.5", P::IntFormat, 0, 12.0, 2},
      {"-2147483647", P::IntFormat, 0, -2147483647.0, 11},
      {"2147483647", P::IntFormat, 0, 2147483647.0, 10},
      // errors
      {"", P::LeftJust, -1, 0, 0},
      {"     ", P::LeftJust, -1, 0, 5},
      {"abc", P::SkipLeft, -1, 0, 3},
      {"abc", P::LeftJust, -2, 0, 0},
      {"  12", 0, -2, 0, 0},                           // a blank needs LeftJust or SkipLeft
      {"+", 0, -3, 0, 1},
      {"- ", 0, -3, 0, 2},
      {"-.", 0, -3, 0, 2},
      {".", 0, -3, 0, 1},
      {"-x", P::IntFormat, -3, 0, 1},
      {"2147483648", P::IntFormat, -4, 0, 9},
      {"-2147483648", P::IntFormat, -4, 0, 10},
      {"1E", LE, -6, 0, 2},
      {"1E+", LE, -6, 0, 3},
      {"1E400", LE, -7, 0, 5},
      {"1E-400", LE, -7, 0, 6},
      {"9E308", LE, -8, 0, 5},
  };
  for (const auto& c : cases) {
    // get_nu receives neither text nor position and works on what ini_gn was given, so both have
    // to outlive the call.
    std::string text = c.text;
    std::int16_t position = 0;
    ini_gn(c.flags, static_cast<int>(text.size()), text, position);
    ParsedNumber v;
    EXPECT_EQ(get_nu(v), c.code) << '"' << c.text << '"';
    EXPECT_EQ(position, c.position) << '"' << c.text << '"';
    if (c.code != 0) continue;
    // The flag decides which member of v holds the result: integer with IntFormat, real without
    // it.
    if (c.flags & P::IntFormat)
      EXPECT_EQ(v.integer, static_cast<std::int32_t>(c.value)) << c.text;
    else
      EXPECT_EQ(v.real, c.value) << c.text;   // correctly rounded, so exactly equal
  }
  // 400 nines are near 1e400, past the largest double, with no exponent written. That has its own
  // code, -5, apart from -7 for "1E400" and -8 for "9E308".
  std::string huge(400, '9');
  std::int16_t position = 0;
  ini_gn(0, 400, huge, position);
  ParsedNumber v;
  EXPECT_EQ(get_nu(v), -5);
}

TEST(GetNu, FieldLimits) {
  std::string text = "ab123456";
  std::int16_t position = 2;
  ParsedNumber v;
  // Start 2 plus width 3 ends the field at index 5, so "123" is read and "456" is left.
  ini_gn(0, 3, text, position);   // the limit is position + W
  EXPECT_EQ(get_nu(v), 0);
  EXPECT_EQ(v.real, 123.0);
  EXPECT_EQ(position, 5);

  // The last parse moved position to 5, so it is set back before the same digits are read with the
  // other kind of limit.
  position = 2;
  ini_gn(P::FreeFormat, 5, text, position);   // the limit is W itself
  EXPECT_EQ(get_nu(v), 0);
  EXPECT_EQ(v.real, 123.0);

  text = " 12  abc";
  position = 0;
  // The digits end at index 3, but with RightJust the position goes on to the field's end at 6,
  // even past the "a" at index 5.
  ini_gn(P::LeftJust | P::RightJust, 6, text, position);
  EXPECT_EQ(get_nu(v), 0);
  EXPECT_EQ(v.real, 12.0);
  EXPECT_EQ(position, 6);

  position = 0;   // a width past the buffer stops at its end
  ini_gn(P::LeftJust, 50, std::span<const char>(text.data(), 3), position);
  EXPECT_EQ(get_nu(v), 0);
  EXPECT_EQ(v.real, 12.0);
}

// Three outcomes are told apart: stored, overflow, and no number at all, where both flags are
// false. The integer kinds have symmetric ranges, so -128 and -32768 overflow, and "12.9" is cut
// to 12.
TEST(Readnu, KindsAndOverflows) {
  struct Case {
    int kind;
    const char* text;
    bool ok, overflow;
    double value;   // expected stored value when ok
  } cases[] = {
      {ReadKind::Int8, "127", true, false, 127},
      {ReadKind::Int8, "-127", true, false, -127},
      {ReadKind::Int8, "200", false, true, 0},
      {ReadKind::Int8, "-128", false, true, 0},
      {ReadKind::Int16, "32767", true, false, 32767},
      {ReadKind::Int16, "-32768", false, true, 0},
      {ReadKind::Int16, "12.9", true, false, 12},
      {ReadKind::Int32, "-2147483647", true, false, -2147483647.0},
      {ReadKind::Int32, "2147483648", false, true, 0},
      {ReadKind::Real4, "0.1", true, false, static_cast<double>(0.1f)},
      {ReadKind::Real4, "3.4E38", true, false, static_cast<double>(3.4e38f)},
      {ReadKind::Real4, "1E39", false, true, 0},
      {ReadKind::Real8, "1E39", true, false, 1e39},
      {ReadKind::Real8, "1E999", false, true, 0},
      {ReadKind::Real8, "x", false, false, 0},
      {ReadKind::Real8, "", false, false, 0},
  };
  for (const auto& c : cases) {
    std::string field = c.text;
    unsigned char result[8];
    // A known filler shows whether a refused read touched the result.
    std::memset(result, 0x5A, sizeof result);
    std::int16_t position = 1;
    // Both start true and no row expects both true, so a call that set neither flag would fail.
    bool ok = true, overflow = true;
    READNU(c.kind, P::LeftJust | P::ExpFormat, result, position, field,
           static_cast<int>(field.size()), ok, overflow);
    EXPECT_EQ(ok, c.ok) << c.kind << " " << c.text;
    EXPECT_EQ(overflow, c.overflow) << c.kind << " " << c.text;
    double got = 0;
    // The result is raw bytes, so it is copied into a variable of the kind's own width (1, 2, 4 or
    // 8 bytes) and then widened to double, which is exact for all of these kinds.
    std::int8_t i8;
    std::int16_t i16;
    std::int32_t i32;
    float r4;
    switch (c.kind) {
      case ReadKind::Int8: std::memcpy(&i8, result, 1); got = i8; break;
      case ReadKind::Int16: std::memcpy(&i16, result, 2); got = i16; break;
      case ReadKind::Int32: std::memcpy(&i32, result, 4); got = i32; break;
      case ReadKind::Real4: std::memcpy(&r4, result, 4); got = r4; break;
      default: std::memcpy(&got, result, 8); break;
    }
    if (c.ok) {
      EXPECT_EQ(got, c.value) << c.kind << " " << c.text;
    } else {
      EXPECT_EQ(result[0], 0x5A) << "result left unchanged: " << c.text;
    }
  }
}

// Positions count from 1 here, and each call goes on where the one before it stopped: 1, then 3,
// then 7. LeftJust skips the blank between two numbers.
TEST(Readnu, WrappersAndPositions) {
  std::string field = "12 -34 5.5";
  std::int16_t position = 1;
  bool ok = false, overflow = false;
  std::int16_t a = 0;
  INTINT(P::LeftJust, a, position, field, 10, ok, overflow);
  EXPECT_TRUE(ok);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(position, 3);   // the column after the number
  std::int32_t b = 0;
  INT4IN(P::LeftJust, b, position, field, 10, ok, overflow);
  EXPECT_EQ(b, -34);
  EXPECT_EQ(position, 7);
  float r = 0;
  // The bool tells READ84 the size behind the pointer, false for a float and true for a double, so
  // the two must agree.
  READ84(P::LeftJust, &r, false, position, field, 10, ok, overflow);
  EXPECT_EQ(r, 5.5f);
  double d = 0;
  // Columns 8 to 10 hold exactly "5.5", so a width of 3 is enough.
  position = 8;
  READ84(P::LeftJust, &d, true, position, field, 3, ok, overflow);
  EXPECT_EQ(d, 5.5);
  // The preset 9 must survive, since 200 does not fit 8 bits.
  std::int8_t small = 9;
  position = 1;
  INT1NT(P::LeftJust, small, position, "200", 3, ok, overflow);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(small, 9);
}

TEST(Getint, FixedColumnsOfALine) {
  char line[81];
  std::memset(line, ' ', sizeof line);
  // Columns count from 1. The text's terminating zero is not copied, so the blanks around it stay.
  auto put = [&](int column, const char* text) { std::memcpy(line + column - 1, text, std::strlen(text)); };
  put(1, "   12");
  put(6, " -345");
  put(11, "    1234567");
  put(75, "  987");   // the last field ends in column 79, then CR LF
  line[79] = '\r';
  line[80] = '\n';

  // start moves on by the full field width whatever the field holds: 1, 6, 11, 22 and 27, the last
  // step over a blank field.
  std::int16_t start = 1;
  bool ok = false;
  EXPECT_EQ(GETINT(line, start, 5, &ok), 12);
  EXPECT_TRUE(ok);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(GETINT(line, start, 5, &ok), -345);
  EXPECT_EQ(start, 11);
  EXPECT_EQ(GETIN4(line, start, 11, &ok), 1234567);
  EXPECT_EQ(start, 22);
  // The value 0 alone could be a real zero; only ok tells a blank field from one.
  EXPECT_EQ(GETINT(line, start, 5, &ok), 0);   // blank field
  EXPECT_FALSE(ok);
  EXPECT_EQ(start, 27);
  // Back to the field GETIN4 has just read: 1234567 is above 32767, so the 16-bit reader returns 0
  // and clears ok.
  start = 11;
  EXPECT_EQ(GETINT(line, start, 11, &ok), 0);  // does not fit 16 bits
  EXPECT_FALSE(ok);
  // Columns 76 to 78 hold " 98"; the 7 in column 79 lies outside the field.
  start = 76;
  EXPECT_EQ(GETINT(line, start, 3, &ok), 98);  // only the field's columns
  EXPECT_EQ(start, 79);
  // Ten columns from 77 would run to 86, beyond the CR in column 80.
  start = 77;
  EXPECT_EQ(GETINT(line, start, 10, &ok), 987);  // stops at the CR
  EXPECT_TRUE(ok);
  start = 100;                                  // past the line: nothing, no fault
  EXPECT_EQ(GETIN4(line, start, 5, &ok), 0);
  EXPECT_FALSE(ok);
}

// Blanks around a number are accepted, but a second number is not. parseInt refuses "4.2", where
// get_nu with IntFormat would stop at the point and return the 4.
TEST(Helpers, ParseWholeTexts) {
  EXPECT_EQ(parseReal("  -1.25E1 "), -12.5);
  EXPECT_EQ(parseReal("3"), 3.0);
  EXPECT_FALSE(parseReal("3 4"));
  EXPECT_FALSE(parseReal(""));
  EXPECT_FALSE(parseReal("1E999"));
  EXPECT_EQ(parseInt(" 42 "), 42);
  EXPECT_FALSE(parseInt("4.2"));
  EXPECT_FALSE(parseInt("x"));
}

// A typed field is read whole or refused: an exponent is part of the number, anything else
// after it is no number.
TEST(Readwh, TypedFieldsWholeOrRefused) {
  struct Case {
    const char* text;
    int kind;
    bool ok, overflow;
    double value;
  } cases[] = {
      {"5.764049e+19 ", ReadKind::Real8, true, false, 5.764049e19},
      {" 5.764049E+19", ReadKind::Real4, true, false, static_cast<float>(5.764049e19)},
      {"2.5D-3", ReadKind::Real8, true, false, 0.0025},
      {"12   ", ReadKind::Int32, true, false, 12},
      {"5.764049e", ReadKind::Real8, false, false, 0},   // exponent without digits
      {"2.5 3", ReadKind::Real8, false, false, 0},       // a second number
      {"2.5x", ReadKind::Real4, false, false, 0},
      {"12.5", ReadKind::Int32, false, false, 0},        // an integer field cuts nothing either
      {"1e3", ReadKind::Int32, false, false, 0},
      {"1e39", ReadKind::Real4, false, true, 0},         // past the 4-byte range
      {"    ", ReadKind::Real8, false, false, 0},
  };
  // Unlike READNU, which cuts "12.9" to 12 for an integer kind, READWH refuses the field. Overflow
  // is reported only for a well-formed number that is too large, such as 1e39 for Real4.
  for (const Case& c : cases) {
    std::string field = c.text;
    double d = 0;
    float f = 0;
    std::int32_t i = 0;
    // READWH sees only an untyped pointer, so it must point to a variable of the size that kind
    // names.
    void* out = c.kind == ReadKind::Real8 ? static_cast<void*>(&d) : c.kind == ReadKind::Real4 ? static_cast<void*>(&f) : static_cast<void*>(&i);
    bool ok = true, overflow = false;
    READWH(c.kind, out, field, static_cast<int>(field.size()), ok, overflow);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(overflow, c.overflow) << c.text;
    if (!c.ok) continue;
    // Only the variable chosen for out was written. Widening a float to double is exact, so the
    // Real4 row compares equal to its own float cast.
    const double got = c.kind == ReadKind::Real8 ? d : c.kind == ReadKind::Real4 ? static_cast<double>(f) : static_cast<double>(i);
    EXPECT_EQ(got, c.value) << c.text;
  }
}

}  // namespace
}  // namespace zor
