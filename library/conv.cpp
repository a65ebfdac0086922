// CONV: the format state, the special values, the exact digit generator, conver, conint
// and get_nu. Digits come from the exact decimal expansion of the binary value, rounded
// half-up to the digits asked; the field is built in a scratch copy and copied back, so a
// conversion never writes outside its buffer.
#include "library/conv.h"

#include "library/coutprn.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zor {

// ---- Special values -------------------------------------------------------------------

std::uint32_t bits4(const float& x) { return std::bit_cast<std::uint32_t>(x); }
std::uint64_t bits8(const double& x) { return std::bit_cast<std::uint64_t>(x); }
float real4FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
double real8FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

namespace {

int codeOfLow(std::uint32_t low) {
  auto v = static_cast<std::int32_t>(low);
  return (v >= -999 && v <= -1) ? -v : 0;
}

std::uint32_t minusK(int k) { return static_cast<std::uint32_t>(-static_cast<std::int32_t>(k)); }

}  // namespace

int specialCode4(std::uint32_t bits) { return codeOfLow(bits); }

int specialCode8(std::uint64_t bits) {
  if ((bits >> 32) != 0xFFFFFFFFu) return 0;
  return codeOfLow(static_cast<std::uint32_t>(bits));
}

float special4(int k) { return real4FromBits(minusK(k)); }
double special8(int k) { return real8FromBits(0xFFFFFFFF00000000ull | minusK(k)); }

int NAN_Test(const double& x) {
  int k = specialCode8(bits8(x));
  return k == 0 ? 0 : (k <= 5 ? k : 1);
}

void NANSet(int k, double& x) { x = special8(k); }

double dblen(const float& x) {
  int k = specialCode4(bits4(x));
  if (k != 0) return special8(k);
  return static_cast<double>(x);
}

float narrow(const double& x) {
  int k = specialCode8(bits8(x));
  if (k != 0) return special4(k);
  return static_cast<float>(x);
}

int VALID4(const float& x) { return bits4(x) >= 0xFFF00000u ? 0 : 1; }

int VALID8(const double& x) {
  std::uint64_t b = bits8(x);
  bool lowOnes = static_cast<std::uint32_t>(b) == 0xFFFFFFFFu;
  bool highHigh = static_cast<std::uint32_t>(b >> 32) >= 0xFFF00000u;
  return (lowOnes && highHigh) ? 0 : 1;
}

void NAN_R4(int k, float& x) { x = special4(k); }
void NAN_R8(int k, double& x) { x = special8(k); }

// ---- Exact digits -----------------------------------------------------------------------

namespace {

// Unsigned big integer in base 10^9, least significant limb first.
class Decimal {
 public:
  explicit Decimal(std::uint64_t v) {
    while (v) {
      limbs_.push_back(static_cast<std::uint32_t>(v % kBase));
      v /= kBase;
    }
  }
  // Multiplies by f (f < 2^32 so that a limb times f plus carry fits 64 bits).
  void multiply(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      std::uint64_t t = std::uint64_t{limb} * f + carry;
      limb = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  void multiplyPower(std::uint32_t base, std::uint32_t chunk, int chunkExponent, int n) {
    for (; n >= chunkExponent; n -= chunkExponent) multiply(chunk);
    std::uint32_t rest = 1;
    for (; n > 0; --n) rest *= base;
    multiply(rest);
  }
  std::string text() const {
    std::string s = std::to_string(limbs_.empty() ? 0 : limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      std::string part = std::to_string(limbs_[i]);
      s.append(9 - part.size(), '0');
      s += part;
    }
    return s;
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000u;
  std::vector<std::uint32_t> limbs_;
};

// Digits of a value as the converter takes them: n digits d, x = 0.d * 10^e.
struct Digits {
  std::string d;
  int e = 0;
  bool negative = false;
  bool zero = false;
  int significant = 1;   // digits up to the last that is not zero

  char at(int i) const { return (i >= 0 && i < static_cast<int>(d.size())) ? d[i] : '0'; }
  void countSignificant() {
    int n = static_cast<int>(d.size());
    while (n > 1 && d[n - 1] == '0') --n;
    significant = n;
  }
  // Adds one at digit `used` - 1 (an all-nines prefix becomes "1" and e + 1); the digits
  // from `used` on become zeros.
  void roundUp(int used) {
    int n = static_cast<int>(d.size());
    for (int i = used; i < n; ++i) d[i] = '0';
    int i = used - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d.insert(d.begin(), '1');
      d.pop_back();
      ++e;
    }
    countSignificant();
  }
};

// Exact decimal expansion of a finite |x| > 0: digits without trailing zeros and e.
void exactDigits(double x, std::string& digits, int& e) {
  std::uint64_t b = bits8(x);
  int be = static_cast<int>((b >> 52) & 0x7FF);
  std::uint64_t m = b & ((std::uint64_t{1} << 52) - 1);
  int e2;
  if (be == 0) {
    e2 = -1074;
  } else {
    m |= std::uint64_t{1} << 52;
    e2 = be - 1075;
  }
  Decimal v(m);
  if (e2 >= 0) {
    v.multiplyPower(2, 1u << 30, 30, e2);
    digits = v.text();
    e = static_cast<int>(digits.size());
  } else {
    // m / 2^n = m * 5^n / 10^n
    v.multiplyPower(5, 1220703125u, 13, -e2);
    digits = v.text();
    e = static_cast<int>(digits.size()) + e2;
  }
  std::size_t last = digits.find_last_not_of('0');
  digits.resize(last + 1);
}

// n significant digits of a finite x, rounded half-up on the exact value.
Digits makeDigits(double x, int n) {
  Digits g;
  if (x == 0.0) {
    g.d.assign(n, '0');
    g.zero = true;
    return g;
  }
  g.negative = x < 0;
  std::string all;
  exactDigits(std::fabs(x), all, g.e);
  if (static_cast<int>(all.size()) > n) {
    bool up = all[n] >= '5';
    all.resize(n);
    g.d = all;
    if (up) {
      g.roundUp(n);
      return g;
    }
  } else {
    g.d = all;
    g.d.append(n - all.size(), '0');
  }
  g.countSignificant();
  return g;
}

int decimalLength(int v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// ---- The state --------------------------------------------------------------------------

struct ConvState {
  int flags = 0;
  int width = 0;
  int decimals = 0;
  int precision = 14;
  std::span<char> out;
  std::int16_t* position = nullptr;
  int parseFlags = 0;
  int parseWidth = 0;
  std::span<const char> in;
  std::int16_t* parsePosition = nullptr;
  char match[7] = "*-. -*";

  bool has(int f) const { return (flags & f) != 0; }
};

ConvState& state() {
  static ConvState s;
  return s;
}

// One field being written: a scratch copy of the W columns at the position.
class Field {
 public:
  explicit Field(const ConvState& s) : s_(s), start_(s.position ? *s.position : 0) {
    width_ = s.width > 0 ? s.width : 0;
    left_ = s.has(ConvFlag::LeftJust);
    original_.assign(width_, ' ');
    if (left_) {
      for (int i = 0; i < width_; ++i) {
        long at = long{start_} + i;
        if (at >= 0 && at < static_cast<long>(s.out.size())) original_[i] = s.out[at];
      }
    }
    reset();
  }
  void reset() {
    f_ = original_;
    end_ = 0;
  }
  int width() const { return width_; }
  bool left() const { return left_; }
  char& operator[](int i) { return f_[i]; }
  void put(int& c, char ch) {
    if (c >= 0 && c < width_) f_[c] = ch;
    ++c;
    if (c > end_) end_ = c;
  }
  void fill(char ch) {
    f_.assign(width_, ch);
    end_ = width_;
  }
  int end() const { return end_; }

  // Copies the field back and advances the position.
  void finish() {
    int n = left_ ? end_ : width_;
    for (int i = 0; i < n && i < width_; ++i) {
      long at = long{start_} + i;
      if (at >= 0 && at < static_cast<long>(s_.out.size())) s_.out[at] = f_[i];
    }
    int advance = (!left_ || s_.has(ConvFlag::RightSpaces)) ? width_ : end_;
    if (s_.position) *s_.position = static_cast<std::int16_t>(start_ + advance);
  }

 private:
  const ConvState& s_;
  std::int16_t start_;
  int width_;
  bool left_;
  std::string original_;
  std::string f_;
  int end_ = 0;
};

// Adds one to the text before column `last` (exclusive) of the field. Returns true when the
// carry was taken; false when there was no room left of the digits.
bool carryInto(Field& f, int last, bool sign) {
  int i = last - 1;
  for (; i >= 0; --i) {
    char c = f[i];
    if (c == '.') continue;
    if (c >= '0' && c <= '8') {
      ++f[i];
      return true;
    }
    if (c == '9') {
      f[i] = '0';
      continue;
    }
    break;
  }
  // The carry passed the first digit; i is the column left of it (the sign when written).
  if (sign) {
    if (i - 1 >= 0 && f[i - 1] == ' ') {
      f[i - 1] = f[i];
      f[i] = '1';
      return true;
    }
    return false;
  }
  if (i >= 0 && f[i] == ' ') {
    f[i] = '1';
    return true;
  }
  return false;
}

enum class Outcome { Done, Restart };

// Exponent form: an integer mantissa, "E" and the exponent.
Outcome writeExponent(Field& f, Digits& g, bool sign, char signChar, int& result) {
  const int W = f.width();
  const int gw = sign ? 1 : 0;
  int r = g.e <= 10 ? 2 : (g.e <= 100 ? 3 : 4);
  result = -2;
  if (W < r + gw + 1) {
    f.fill(state().match[0]);
    return Outcome::Done;
  }
  int k = std::min(g.significant + gw, W - r);
  int t = g.e + gw - k;
  if (decimalLength(std::abs(t)) < r - 1) {
    ++k;
    --t;
  }
  int m = k - gw;
  std::string exponent = "E" + std::to_string(t);
  int len = gw + m + static_cast<int>(exponent.size());
  int c = f.left() ? 0 : W - len;
  if (sign) f.put(c, signChar);
  for (int i = 0; i < m; ++i) f.put(c, g.at(i));
  if (m < static_cast<int>(g.d.size()) && g.at(m) >= '5' && !carryInto(f, c, sign)) {
    g.roundUp(m);
    return Outcome::Restart;
  }
  for (char ch : exponent) f.put(c, ch);
  return Outcome::Done;
}

// Columns of "E", "-" and z in the small-number form.
int smallExponentWidth(int z) { return z < 10 ? 3 : (z < 100 ? 4 : 5); }

// Digits the small-number form has room for: sign, ".", t digits, "E", "-", z.
int smallDigits(int W, int z, int p, int gw) { return std::min(p, W - smallExponentWidth(z) - 1 - gw); }

// Small-number form of MaxPrecision: ".ddd", "E", "-", z.
Outcome writeSmall(Field& f, Digits& g, bool sign, char signChar, int p, int z, int& result) {
  const int W = f.width();
  const int gw = sign ? 1 : 0;
  const int o = smallExponentWidth(z);
  int t = smallDigits(W, z, p, gw);
  result = -3;
  if (t < 1) {
    f.fill(state().match[0]);
    return Outcome::Done;
  }
  int len = gw + 1 + t + o;
  int c = f.left() ? 0 : W - len;
  if (sign) f.put(c, signChar);
  f.put(c, '.');
  for (int i = 0; i < t; ++i) f.put(c, g.at(i));
  if (t < static_cast<int>(g.d.size()) && g.at(t) >= '5' && !carryInto(f, c, sign)) {
    g.roundUp(t);
    return Outcome::Restart;
  }
  std::string tail = "E-" + std::to_string(z);
  for (char ch : tail) f.put(c, ch);
  return Outcome::Done;
}

Outcome writeNumber(Field& f, Digits& g, int& result) {
  const ConvState& s = state();
  const int W = f.width();
  const bool sign = g.negative || s.has(ConvFlag::WritePlus);
  const char signChar = g.negative ? '-' : '+';
  const int gw = sign ? 1 : 0;
  const int I = g.e >= 1 ? g.e : (g.zero ? 1 : 0);
  bool whole = true;
  for (int i = std::max(g.e, 0); i < static_cast<int>(g.d.size()); ++i)
    if (g.d[i] != '0') whole = false;
  if (g.zero) whole = true;
  const bool point = !(s.has(ConvFlag::IntFormat) && whole);
  const int pw = point ? 1 : 0;
  int F = point ? std::max(s.decimals, 0) : 0;
  if (s.has(ConvFlag::SmallFormat) && I == 0) F = W - gw - pw;

  if (W < I + pw + gw) return writeExponent(f, g, sign, signChar, result);

  F = std::min(F, W - I - gw - pw);
  const int z = (!g.zero && g.e < 0) ? -g.e : 0;
  const bool limited = s.has(ConvFlag::MaxPrecision) && z > 0;
  const int p = std::min(g.significant, s.precision);
  if (limited) {
    // The small form only where it shows more digits than the fixed form (or neither fits).
    int t = smallDigits(W, z, p, gw);
    int fixedDigits = std::min(F, p + z) - z;
    if (p + z + gw + pw > W && (t < 1 || t > fixedDigits))
      return writeSmall(f, g, sign, signChar, p, z, result);
  }
  int c = f.left() ? 0 : W - I - gw - pw - F;
  if (!point && !f.left() && !sign && s.has(ConvFlag::WriteZeros))
    for (int i = 0; i < c; ++i) f[i] = '0';
  if (sign) f.put(c, signChar);
  int used = 0;
  for (; used < I; ++used) f.put(c, g.at(used));
  result = -1;
  if (point) {
    f.put(c, '.');
    result = c;
  }
  if (limited) F = std::min(F, p + z - I);
  int zeros = std::min(F, z);
  for (int i = 0; i < zeros; ++i) f.put(c, '0');
  for (int i = zeros; i < F; ++i) f.put(c, g.at(used++));
  // While leading zeros remain unwritten the next digit is one of them.
  bool roundsUp = F >= z && used < static_cast<int>(g.d.size()) && g.at(used) >= '5';
  if (roundsUp && !carryInto(f, c, sign)) {
    g.roundUp(used);
    return Outcome::Restart;
  }
  if (point && s.has(ConvFlag::DelZeros)) {
    for (int i = c - 1; i >= 0 && f[i] == '0'; --i) f[i] = ' ';
  }
  return Outcome::Done;
}

}  // namespace

char nanMatch(int index) { return state().match[std::clamp(index, 0, 5)]; }

ConvLinks& convLinks() {
  static ConvLinks links;
  return links;
}

void inicon(int flags, int W, int D, std::span<char> buffer, std::int16_t& position, int P) {
  ConvState& s = state();
  s.flags = flags;
  s.width = W;
  s.decimals = D;
  s.out = buffer;
  s.position = &position;
  s.precision = std::clamp(P, 1, 20);
  std::uint8_t rule = PRNCHR()[11];
  s.match[4] = rule ? static_cast<char>(rule) : '-';
}

int conver(const double& x) {
  ConvState& s = state();
  Field f(s);
  const int W = f.width();
  int cls = NAN_Test(x);
  if (cls == 1) {
    f.fill(' ');
    if (W / 2 - 1 >= 0) f[W / 2 - 1] = s.match[1];
    if (W / 2 < W) f[W / 2] = s.match[1];
    f.finish();
    return 0;
  }
  if (cls != 0 || !std::isfinite(x)) {
    // A code fills the field with its character; any other non-number cannot be shown.
    f.fill(cls != 0 ? s.match[cls] : s.match[0]);
    f.finish();
    return 0;
  }
  Digits g = makeDigits(x, s.precision);
  int result = 0;
  // A restart rounds the digits up to a power of ten, so the second pass takes no carry.
  for (int pass = 0; pass < 4 && writeNumber(f, g, result) == Outcome::Restart; ++pass) f.reset();
  f.finish();
  return result;
}

int conint(std::int32_t n) {
  ConvState& s = state();
  std::uint32_t magnitude = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  std::string digits = std::to_string(magnitude);
  const bool sign = n < 0 || s.has(ConvFlag::WritePlus);
  const int gw = sign ? 1 : 0;
  const int len = static_cast<int>(digits.size());
  if (s.width < gw + len) {
    double x = n;
    conver(x);
    return -1;
  }
  Field f(s);
  int c = f.left() ? 0 : f.width() - gw - len;
  if (!f.left() && !sign && s.has(ConvFlag::WriteZeros))
    for (int i = 0; i < c; ++i) f[i] = '0';
  if (sign) f.put(c, n < 0 ? '-' : '+');
  for (char ch : digits) f.put(c, ch);
  f.finish();
  return -1;
}

// ---- get_nu -----------------------------------------------------------------------------

void ini_gn(int flags, int W, std::span<const char> buffer, std::int16_t& position) {
  ConvState& s = state();
  s.parseFlags = flags;
  s.parseWidth = W;
  s.in = buffer;
  s.parsePosition = &position;
}

namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }

enum class Range { Fits, Over, Under };

// Decimal digits with an optional point, times 10^exponent, correctly rounded.
Range toReal(const std::string& digits, int exponent, double& value) {
  std::string text = digits;
  if (text.back() == '.') text.pop_back();
  if (text.front() == '.') text.insert(text.begin(), '0');
  text += 'e' + std::to_string(exponent);
  auto r = std::from_chars(text.data(), text.data() + text.size(), value,
                           std::chars_format::scientific);
  if (r.ec != std::errc::result_out_of_range) return Range::Fits;
  // Out of range: over when the leading digit stands above the units.
  std::size_t point = digits.find('.');
  if (point == std::string::npos) point = digits.size();
  std::size_t first = digits.find_first_of("123456789");
  long magnitude = first < point ? static_cast<long>(point - first)
                                 : -static_cast<long>(first - point - 1);
  if (magnitude + exponent > 0) return Range::Over;
  value = 0.0;
  return Range::Under;
}

int parse(ConvState& s, int limit, int& p, ParsedNumber& result) {
  auto has = [&](int f) { return (s.parseFlags & f) != 0; };
  auto at = [&](int i) -> int {
    return (i >= 0 && i < limit) ? static_cast<unsigned char>(s.in[i]) : -1;
  };
  int c;
  for (;; ++p) {
    c = at(p);
    if (c < 0) return -1;
    if (isDigit(c) || c == '+' || c == '-' || c == '.') break;
    if (c == ' ' && has(ParseFlag::LeftJust)) continue;
    if (!has(ParseFlag::SkipLeft)) return -2;
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++p;
    while (at(p) == ' ') ++p;
  }
  if (has(ParseFlag::IntFormat)) {
    std::int64_t v = 0;
    bool any = false;
    for (; isDigit(at(p)); ++p) {
      any = true;
      v = v * 10 + (at(p) - '0');
      if (v > 2147483647) return -4;
    }
    if (!any) return -3;
    result.integer = static_cast<std::int32_t>(negative ? -v : v);
    return 0;
  }
  std::string text;
  bool any = false;
  for (; isDigit(at(p)); ++p) {
    text += static_cast<char>(at(p));
    any = true;
  }
  if (at(p) == '.') {
    text += '.';
    for (++p; isDigit(at(p)); ++p) {
      text += static_cast<char>(at(p));
      any = true;
    }
  }
  if (!any) return -3;
  double value = 0;
  if (toReal(text, 0, value) == Range::Over) return -5;
  c = at(p);
  if (has(ParseFlag::ExpFormat) && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
    ++p;
    bool expNegative = false;
    if (at(p) == '+' || at(p) == '-') expNegative = at(p++) == '-';
    int exponent = 0;
    bool expAny = false;
    for (; isDigit(at(p)); ++p) {
      expAny = true;
      if (exponent < 100000) exponent = exponent * 10 + (at(p) - '0');
    }
    if (!expAny) return -6;
    if (exponent > 308) return -7;
    if (toReal(text, expNegative ? -exponent : exponent, value) == Range::Over) return -8;
  }
  result.real = negative ? -value : value;
  return 0;
}

}  // namespace

int get_nu(ParsedNumber& result) {
  ConvState& s = state();
  std::int16_t dummy = 0;
  std::int16_t& position = s.parsePosition ? *s.parsePosition : dummy;
  long limit = (s.parseFlags & ParseFlag::FreeFormat) ? s.parseWidth
                                                       : long{position} + s.parseWidth;
  limit = std::clamp(limit, 0L, static_cast<long>(s.in.size()));
  int p = position;
  int code = parse(s, static_cast<int>(limit), p, result);
  if (s.parseFlags & ParseFlag::RightJust) p = static_cast<int>(limit);
  position = static_cast<std::int16_t>(p);
  return code;
}

}  // namespace zor
