// Properties over many values: a written field reads back within the rounding it shows, and
// no flags, width or position make a conversion write outside its buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "library/conv.h"

namespace zor {
namespace {

// On average three draws in eight are special: whole numbers up to a million either way, eighths
// up to 1250 (exact in binary, so 0.125 is a true tie at two decimals) and raw bit patterns. The
// cast to a signed type comes before the subtraction, or small draws would wrap to huge unsigned
// values.
double randomValue(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> magnitude(-14, 14);
  switch (rng() % 8) {
    case 0: return static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000);
    case 1: return static_cast<double>(static_cast<std::int64_t>(rng() % 20001) - 10000) / 8.0;
    case 2: return real8FromBits(rng());   // any pattern: NaNs, infinities, denormals, codes
    default: return unit(rng) * std::pow(10.0, magnitude(rng));
  }
}

TEST(ConvProperties, FieldsReadBackWithinTheirRounding) {
  std::mt19937_64 rng(20240611);
  int fixed = 0, exponent = 0, small = 0;
  for (int i = 0; i < 20000; ++i) {
    double x = randomValue(rng);
    if (!std::isfinite(x)) continue;
    const int W = 4 + static_cast<int>(rng() % 20);
    const int D = static_cast<int>(rng() % 8);
    const int P = 1 + static_cast<int>(rng() % 20);
    const int flags = (rng() % 2) ? ConvFlag::MaxPrecision : 0;
    std::string field(static_cast<std::size_t>(W), ' ');
    std::int16_t position = 0;
    // conver gets only x and moves the position handed over here, so inicon has to run before each
    // conver.
    inicon(flags, W, D, field, position, P);
    int result = conver(x);
    ASSERT_EQ(position, W);
    if (field.find('*') != std::string::npos) continue;
    ParsedNumber v;
    // Stepping over the sign makes "-." count as a lone point too; get_nu answers a point without
    // digits with -3, so such a field skips the parse.
    std::size_t first = field.find_first_not_of(" +-");
    if (field.compare(first, std::string::npos, ".") != 0) {   // "." is a value below 1 with no decimals
      std::int16_t at = 0;
      ini_gn(ParseFlag::LeftJust | ParseFlag::ExpFormat, W, field, at);
      int code = get_nu(v);
      if (code == -8 && std::fabs(x) > 1e307) continue;   // rounded up past the largest real
      if (code == -7 && std::fabs(x) < 1e-307) continue;  // "E-323": no exponent beyond 308
      ASSERT_EQ(code, 0) << '"' << field << '"';
    }
    // The last digit written is worth 10^unit; P digits lose up to 10^(1-P) of the value.
    double unit;
    std::size_t e = field.find('E');
    if (e != std::string::npos) {
      int t = std::stoi(field.substr(e + 1));
      std::size_t point = field.find('.');
      // For "1.25E+03" t is 3, e is 4 and point is 1: two decimals, so unit is 1 and the last
      // digit is worth 10.
      unit = point == std::string::npos ? t : t - static_cast<int>(e - point - 1);
      ++(result == -3 ? small : exponent);
    } else {
      std::size_t point = field.find('.');
      // Trailing blanks are no decimals: "12.50" gives unit -2, "12." gives 0.
      std::size_t last = field.find_last_not_of(' ');
      unit = point == std::string::npos ? 0 : -static_cast<int>(last - point);
      ++fixed;
    }
    // With P = 3, x = 1234 and unit 0 the bound is about 0.5 + 12.34 = 12.84.
    double bound = 0.5 * std::pow(10.0, unit) * (1 + 1e-9) + std::fabs(x) * (std::pow(10.0, 1 - P) + 4e-16);  // and one ulp reading back
    EXPECT_LE(std::fabs(v.real - x), bound)
        << std::hexfloat << x << std::defaultfloat << " W=" << W << " D=" << D << " P=" << P
        << " -> \"" << field << '"';
  }
  // Draws can be skipped above, so these counts show that enough fields of each form were really
  // compared.
  EXPECT_GT(fixed, 1000);
  EXPECT_GT(exponent, 100);
  EXPECT_GT(small, 100);
}

TEST(ConvProperties, NeverWritesOutsideTheBuffer) {
  std::mt19937_64 rng(77);
  constexpr int kGuard = 64;
  char memory[kGuard + 40 + kGuard];
  for (int i = 0; i < 20000; ++i) {
    // Refilled each round, so the guard begins right at the end of a short buffer and an overrun
    // by one character shows.
    std::memset(memory, 'g', sizeof memory);
    const int size = static_cast<int>(rng() % 40);
    std::span<char> buffer(memory + kGuard, static_cast<std::size_t>(size));
    std::fill(buffer.begin(), buffer.end(), '.');
    // Starts run from -10 to 49 against buffers of 0 to 39 characters, so some lie before the
    // buffer and some past its end.
    std::int16_t position = static_cast<std::int16_t>(static_cast<int>(rng() % 60) - 10);
    const int W = static_cast<int>(rng() % 50) - 2;
    const int D = static_cast<int>(rng() % 30) - 2;
    const int P = static_cast<int>(rng() % 30) - 2;
    const int flags = static_cast<int>(rng() % 256);
    inicon(flags, W, D, buffer, position, P);
    if (rng() % 3 == 0)
      conint(static_cast<std::int32_t>(rng()));
    else
      conver(randomValue(rng));
    for (int g = 0; g < kGuard; ++g) {
      ASSERT_EQ(memory[g], 'g');
      ASSERT_EQ(memory[kGuard + size + g], 'g');
    }
    std::int16_t at = static_cast<std::int16_t>(static_cast<int>(rng() % 60) - 10);
    ini_gn(static_cast<int>(rng() % 64), W, std::span<const char>(buffer.data(), buffer.size()), at);
    ParsedNumber v;
    // The code is ignored: with random settings any answer will do.
    get_nu(v);
  }
}

}  // namespace
}  // namespace zor
