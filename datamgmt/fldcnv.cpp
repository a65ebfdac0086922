#include "datamgmt/fldcnv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/subset.h"
#include "library/conv.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::datmgmt {

namespace {

constexpr double kReal4Limit = 3.4e38;
constexpr double kReal8Limit = 1.7e308;

void putLe(std::uint8_t* at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t getLe(const std::uint8_t* at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= std::uint64_t{at[i]} << (8 * i);
  return v;
}

std::int64_t integerOf(const std::uint8_t* value, int kind) {
  switch (kind) {
    case 1: return static_cast<std::int8_t>(value[0]);
    case 2: return static_cast<std::int16_t>(getLe(value, 2));
    case kUnsigned16: return static_cast<std::int64_t>(getLe(value, 2));
    default: return static_cast<std::int32_t>(getLe(value, 4));
  }
}

// The integer range of a kind: [-limit, limit], the unsigned kind 0..65535.
bool integerFits(std::int64_t v, int kind) {
  switch (kind) {
    case 1: return v >= -127 && v <= 127;
    case 2: return v >= -32767 && v <= 32767;
    case kUnsigned16: return v >= 0 && v <= 65535;
    default: return v >= -2147483647 && v <= 2147483647;
  }
}

void storeInteger(std::uint8_t* result, std::int64_t v, int kind) {
  putLe(result, static_cast<std::uint64_t>(v), kind == kUnsigned16 ? 2 : kind);
}

double realOf(const std::uint8_t* value, int kind) {
  if (kind == 4) {
    float x = real4FromBits(static_cast<std::uint32_t>(getLe(value, 4)));
    if (!std::isfinite(x)) return x;
    // A 4-byte real stands for its 7 significant digits, not for its binary expansion.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(x));
    return std::strtod(text, nullptr);
  }
  return real8FromBits(getLe(value, 8));
}

void storeReal(std::uint8_t* result, double x, int kind) {
  if (kind == 4) {
    putLe(result, bits4(static_cast<float>(x)), 4);
  } else {
    putLe(result, bits8(x), 8);
  }
}

std::string upperText(std::string text) {
  for (char& ch : text) ch = static_cast<char>(UPCASE(static_cast<unsigned char>(ch)));
  return text;
}

// The text of a field without leading and trailing blanks and NULs.
std::string stripped(const char* text, int length) {
  int a = 0, b = length;
  while (a < b && (text[a] == ' ' || text[a] == '\0')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\0')) --b;
  return std::string(text + a, static_cast<std::size_t>(b - a));
}

// A number in the field through the library's formatter; false when it does not fit.
bool formatNumber(double x, int width, int decimals, int numberFlags, int precision, char* field) {
  std::vector<char> out(static_cast<std::size_t>(width), ' ');
  std::int16_t position = 0;
  inicon(numberFlags & 0xFF, width, std::clamp(decimals, 0, std::max(width - 1, 0)), out, position, precision);
  int form = conver(x);
  // The exponent and small-number forms and a fill are no plain number of the field.
  if (form == -2 || form == -3 || std::find(out.begin(), out.end(), '*') != out.end()) return false;
  // A number without decimals ends without its point.
  if (decimals == 0 && form > 0 && out[static_cast<std::size_t>(form - 1)] == '.') {
    out.erase(out.begin() + form - 1);
    out.insert(out.begin(), ' ');
  }
  std::memcpy(field, out.data(), out.size());
  return true;
}

bool isBlankOrNul(char ch) { return ch == ' ' || ch == '\0'; }

}  // namespace

int fieldBytes(int type, int kind) {
  if (type == kInteger && kind == kUnsigned16) return 2;
  return kind;
}

bool validField(int type, int kind) {
  switch (type) {
    case kLogical: return kind == 1 || kind == 2;
    case kInteger: return kind == 1 || kind == 2 || kind == 4 || kind == kUnsigned16;
    case kReal: return kind == 4 || kind == 8;
    case kText: return kind >= 1 && kind <= kMostText;
    default: return false;
  }
}

void MissingMarker(std::uint8_t* result, int type, int kind) {
  switch (type) {
    case kLogical: std::memset(result, 170, static_cast<std::size_t>(kind)); break;
    case kInteger: storeInteger(result, kind == 1 ? -99 : -9999, kind == kUnsigned16 ? 4 : kind); break;
    case kReal: storeReal(result, -9999.0, kind); break;
    default: std::memset(result, 0, static_cast<std::size_t>(kind)); break;
  }
  if (type == kInteger && kind == kUnsigned16) putLe(result, 0xFFFF, 2);  // no negative marker fits
}

int FormatField(const std::uint8_t* value, int type, int kind, char* buffer, int length, int decimals, int flags) {
  if (length <= 0) return 0;
  if (!(flags & kFmtNoBlank)) std::memset(buffer, ' ', static_cast<std::size_t>(length));
  if (!(flags & kFmtNoNul)) buffer[length] = '\0';
  switch (type) {
    case kLogical: {
      bool truth = getLe(value, kind) != 0;
      const char* text = (flags & kFmtTrueFalse) || length > 3 ? (truth ? " TRUE" : "FALSE")
                         : length == 1                        ? (truth ? "T" : "F")
                                                              : (truth ? "YES" : " NO");
      int n = static_cast<int>(std::strlen(text));
      int at = std::max(0, length - n);
      std::memcpy(buffer + at, text + std::max(0, n - length), static_cast<std::size_t>(std::min(n, length)));
      return 0;
    }
    case kInteger: {
      std::string digits = std::to_string(integerOf(value, kind));
      if (static_cast<int>(digits.size()) > length) return 130;
      std::memcpy(buffer + length - static_cast<int>(digits.size()), digits.data(), digits.size());
      return 0;
    }
    case kReal: {
      double x = realOf(value, kind);
      if (!std::isfinite(x) || !formatNumber(x, length, decimals, flags, kind == 4 ? 7 : 14, buffer)) return 131;
      return 0;
    }
    default: {
      int n = kind;
      while (n > 0 && value[n - 1] == 0) --n;
      n = std::min(n, length);
      int at = (flags & kFmtRightText) ? length - n : 0;
      std::memcpy(buffer + at, value, static_cast<std::size_t>(n));
      return 0;
    }
  }
}

int ParseField(const char* text, int length, int flag, std::uint8_t* result, int type, int kind) {
  int a = 0;
  while (a < length && isBlankOrNul(text[a])) ++a;
  int b = length;
  while (b > a && isBlankOrNul(text[b - 1])) --b;
  const int n = b - a;
  switch (type) {
    case kLogical: {
      std::string word = upperText(std::string(text + a, static_cast<std::size_t>(n)));
      int v = -1;
      if (n == 1) {
        char ch = word[0];
        v = ch == 'Y' || ch == 'T' ? 1 : ch == 'F' || ch == 'N' ? 0 : ch == '?' || ch == 'M' ? 170 : -1;
      } else if (word == "NO" || word == "FALSE") {
        v = 0;
      } else if (word == "MD") {
        v = 170;
      } else if (word == "YES" || word == "TRUE") {
        v = 1;
      }
      if (v < 0) return 1;
      if (v == 170) {
        MissingMarker(result, kLogical, kind);
      } else {
        putLe(result, static_cast<std::uint64_t>(v), kind);
      }
      return 0;
    }
    case kInteger: {
      int p = a;
      bool negative = false;
      if (p < b && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
      if (p >= b) return 141;
      std::int64_t v = 0;
      bool any = false;
      for (; p < b && text[p] >= '0' && text[p] <= '9'; ++p) {
        any = true;
        v = v * 10 + (text[p] - '0');
        if (v > 4294967296LL) return kind == 1 ? 142 : 143;
      }
      if (!any || (p < b && flag == -1)) return 141;
      if (negative) v = -v;
      if (!integerFits(v, kind)) return kind == 1 ? 142 : 143;
      storeInteger(result, v, kind);
      return 0;
    }
    case kReal: {
      if (n == 0) return 144;
      std::int16_t position = 0;
      std::span<const char> field(text + a, static_cast<std::size_t>(n));
      ini_gn(ParseFlag::ExpFormat, n, field, position);
      ParsedNumber number;
      int code = get_nu(number);
      if (code == -5 || code == -7 || code == -8) return kind == 4 ? 145 : 146;
      if (code != 0 || position != n) return 144;
      double x = number.real;
      if (std::fabs(x) >= (kind == 4 ? kReal4Limit : kReal8Limit)) return kind == 4 ? 145 : 146;
      storeReal(result, x, kind);
      return 0;
    }
    default: {
      std::memset(result, 0, static_cast<std::size_t>(kind));
      std::memcpy(result, text, static_cast<std::size_t>(std::min(length, kind)));
      return 0;
    }
  }
}

int ConvertField(const std::uint8_t* value, int type, int kind, std::uint8_t* result, int targetType, int targetKind) {
  if (type == kText) {
    int n = kind;
    std::string text(reinterpret_cast<const char*>(value), static_cast<std::size_t>(n));
    if (targetType == kText) {
      std::memset(result, 0, static_cast<std::size_t>(targetKind));
      std::memcpy(result, value, static_cast<std::size_t>(std::min(kind, targetKind)));
      return 0;
    }
    if (targetType == kLogical) {
      std::string word = upperText(stripped(text.data(), n));
      putLe(result, word == "YES" || word == "TRUE" || word == "Y" || word == "T" ? 1 : 0, targetKind);
      return 0;
    }
    return ParseField(text.data(), n, -1, result, targetType, targetKind) ? 1 : 0;
  }
  // A number: its value first.
  double x = 0;
  std::int64_t whole = 0;
  bool integral = type != kReal;
  if (type == kLogical) whole = static_cast<std::int64_t>(getLe(value, kind));
  if (type == kInteger) whole = integerOf(value, kind);
  if (type == kReal) x = realOf(value, kind);
  if (integral) x = static_cast<double>(whole);
  switch (targetType) {
    case kLogical:
      if (type == kLogical) {
        putLe(result, static_cast<std::uint64_t>(whole), targetKind);
      } else {
        putLe(result, x != 0 ? 1 : 0, targetKind);
      }
      return 0;
    case kInteger: {
      if (!std::isfinite(x)) return 1;
      double r = std::nearbyint(x);
      if (std::fabs(r) > 4294967296.0) return 1;
      auto v = static_cast<std::int64_t>(r);
      if (!integerFits(v, targetKind)) return 1;
      storeInteger(result, v, targetKind);
      return 0;
    }
    case kReal:
      if (std::isfinite(x) && std::fabs(x) >= (targetKind == 4 ? kReal4Limit : kReal8Limit)) return 1;
      storeReal(result, x, targetKind);
      return 0;
    default: {
      std::vector<char> text(static_cast<std::size_t>(targetKind) + 1);
      int width = std::min(targetKind, type == kReal ? 22 : 12);
      int failed = FormatField(value, type, kind, text.data(), width, type == kReal ? (kind == 4 ? 6 : 13) : 0, 0x80);
      std::memset(result, 0, static_cast<std::size_t>(targetKind));
      std::string s = stripped(text.data(), width);
      std::memcpy(result, s.data(), s.size());
      return failed ? 1 : 0;
    }
  }
}

bool fieldAsReal(const std::uint8_t* value, int type, int kind, double& result) {
  std::uint8_t out[8];
  if (ConvertField(value, type, kind, out, kReal, 8)) return false;
  result = real8FromBits(getLe(out, 8));
  return true;
}

// ---- Text lines -------------------------------------------------------------------------

namespace {
constexpr std::size_t kLineBlock = 32768;
}

TextLineReader::TextLineReader(int handle, std::int64_t start) : handle_(handle), filePos_(start) {
  fileLength_ = LenFil8(handle);
  FERROR() = 0;
  buffer_.resize(kLineBlock);
}

bool TextLineReader::fill() {
  std::int64_t left = fileLength_ - filePos_;
  if (left <= 0) return false;
  auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer_.size())));
  if (ReadBlock(handle_, buffer_.data(), filePos_, n)) return false;
  filePos_ += n;
  at_ = 0;
  end_ = n;
  return true;
}

int TextLineReader::ReadTextLine(std::string& line, int maximum) {
  line.clear();
  if (done_) return -1;
  bool any = false;
  for (;;) {
    if (at_ == end_) {
      std::int64_t before = filePos_;
      if (!fill()) {
        if (filePos_ < fileLength_ || before < fileLength_) return -2;  // read failure shown
        done_ = true;
        return any ? static_cast<int>(line.size()) : -1;
      }
    }
    char ch = buffer_[at_++];
    if (ch == 26) {
      done_ = true;
      return any ? static_cast<int>(line.size()) : -1;
    }
    any = true;
    if (ch == '\n') return static_cast<int>(line.size());
    if (ch == '\r') {
      if (at_ == end_ && !fill()) {
        ErrMsg(51);
        return -2;
      }
      if (buffer_[at_] != '\n') {
        ErrMsg(51);
        return -2;
      }
      ++at_;
      return static_cast<int>(line.size());
    }
    if (static_cast<int>(line.size()) >= maximum) {
      ErrMsg(51);
      return -2;
    }
    line += ch;
  }
}

// ---- Names ------------------------------------------------------------------------------

namespace {
// The reason a name breaks rule 1 (a letter first) or rule 2 (portable statistics files).
int ruleFault(const std::string& name, int rule) { return NameFault(name, rule == 2 ? 's' : 0); }
}  // namespace

int CheckName(std::string& name, int variable, int reason) {
  static const char* const kReasons[] = {"first character", "illegal character", "VQL key-word", "SPSS reserved word"};
  constexpr int kWidth = 43, kHeight = 7, kColumn = 43;
  int top = LINEND(8);
  CADREC(top, kColumn, kWidth, kHeight, 1);
  std::string head = std::string(" WRONG NAME: ") + kReasons[std::clamp(reason, 1, 4) - 1];
  CUPST(top + 1, kColumn + 2, static_cast<int>(head.size()), head.c_str());
  std::string column = "Column " + std::to_string(variable) + ": ";
  CUPST(top + 2, kColumn + 2, static_cast<int>(column.size()), column.c_str());
  static const char kAccept[] = "<cr>  - accept  <Alt> b - Break";
  static const char kIgnore[] = "<esc> - ignore  <Alt> a - Abort";
  CUPST(top + 4, kColumn + 2, sizeof kAccept - 1, kAccept);
  CUPST(top + 5, kColumn + 2, sizeof kIgnore - 1, kIgnore);
  char field[9];
  std::memcpy(field, zorfil::padded(stripped(name.data(), static_cast<int>(name.size())), 8).data(), 8);
  field[8] = 0;
  int mode = -1, key = 0, c = 1, e = 8;
  int fieldColumn = kColumn + 2 + static_cast<int>(column.size());
  int answer = -1;
  while (answer < 0) {
    EDITLM(mode, key, top + 2, fieldColumn, field, 8, 8, c, e);
    mode = 0;
    if (key == 13) answer = 0;
    if (key == 27) answer = 1;
    if (key == 0x3000) answer = 2;  // Alt+B
    if (key == 0x1E00) answer = 3;  // Alt+A
  }
  RETRSC();
  if (answer == 0) name = std::string(field, 8);
  return answer;
}

int CheckAllNames(int rule) {
  auto& vars = DM().file.variables;
  std::vector<std::string> copy;
  for (const auto& v : vars) copy.push_back(v.name);
  bool changed = false, stop = false;
  for (std::size_t j = 0; j < vars.size() && !stop; ++j) {
    for (int reason = ruleFault(vars[j].name, rule); reason != 0; reason = ruleFault(vars[j].name, rule)) {
      std::string name = vars[j].name;
      int answer = CheckName(name, static_cast<int>(j) + 1, reason);
      if (answer == 3) {
        for (std::size_t i = 0; i < vars.size(); ++i) vars[i].name = copy[i];
        return 2;
      }
      if (answer == 1) break;
      if (answer == 2) {
        stop = true;
        break;
      }
      if (ruleFault(name, rule) == 0) {
        std::string bare = upperText(stripped(name.data(), 8));
        vars[j].name = std::string(8 - bare.size(), ' ') + bare;
        changed = true;
      }
    }
  }
  if (changed && WriteWorkFile() == 0) DM().saved = false;
  for (const auto& v : vars)
    if (ruleFault(v.name, rule)) return 1;
  return 0;
}

}  // namespace zor::datmgmt
