// FREADC: READNU reads a typed number of one of five kinds from a field through get_nu and
// checks that it fits; the integer field reader GETINT serves fixed-column lines.
#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "library/conv.h"

namespace zor {

namespace {

// Turns typed characters into numbers through the one parse state that ini_gn sets and get_nu
// consumes, so each parse is an ini_gn followed at once by its get_nu. READNU is the core: it
// shifts the 1-based position to the 0-based one of the state, parses, checks the range of the
// kind and stores the bytes. The typed entry points, the fixed-column readers and READWH go
// through it, while parseReal and parseInt use parseWhole, which calls get_nu directly and refuses
// trailing text.
template <class T>
void store(void* result, T value) {
  std::memcpy(result, &value, sizeof value);
}

// These codes mean a number was there but too large; the remaining failures (-1, -2, -3, -6) are
// malformed or empty input.
bool isOverflowCode(int code) { return code == -4 || code == -5 || code == -7 || code == -8; }

std::span<const char> bytesOf(std::string_view text) { return {text.data(), text.size()}; }

// T must have the size that kind stores, because READNU writes through an untyped pointer.
template <class T>
T readField(int kind, std::span<const char> line, std::int16_t& start, std::int16_t length,
            bool* ok) {
  T value = 0;
  bool good = false;
  bool overflow = false;
  READNU(kind, ParseFlag::LeftJust | ParseFlag::RightJust, &value, start, line, length, good,
         overflow);
  if (ok) *ok = good;
  return good ? value : T{0};
}

// Parses the whole text as one number with blanks around it.
bool parseWhole(std::string_view text, int flags, ParsedNumber& v) {
  // Static because ini_gn keeps a reference to it that outlives this call.
  static std::int16_t position;
  position = 0;
  ini_gn(flags | ParseFlag::LeftJust | ParseFlag::FreeFormat, static_cast<int>(text.size()),
         bytesOf(text), position);
  int code = get_nu(v);
  // Taken before the reset below, which is handed the same variable.
  std::size_t rest = static_cast<std::size_t>(position);
  // Unbinds the parse state from text, which may be gone after the return.
  ini_gn(0, 0, {}, position);
  if (code != 0) return false;
  // The explicit length 2 puts the NUL into the set of accepted fillers. For "12 x" the search
  // starts at offset 2 and stops at the x, so the text is refused.
  return text.find_first_not_of(std::string_view(" \0", 2), rest) == std::string_view::npos;
}

}  // namespace

// A return of 0 means only that the text parsed: "200" read as Int8 returns 0 with ok false and
// overflow true, so callers must test ok. On failure *result keeps its old value.
int READNU(int kind, int flags, void* result, std::int16_t& position, std::span<const char> field,
           int W, bool& ok, bool& overflow) {
  ok = false;
  overflow = false;
  if (kind < ReadKind::Int8 || kind > ReadKind::Real8) return -1;
  // The kind decides between integer and real parsing, whatever IntFormat bit the caller passed.
  int parseFlags = flags & ~ParseFlag::IntFormat;
  if (kind <= ReadKind::Int32) parseFlags |= ParseFlag::IntFormat;
  std::int16_t p = static_cast<std::int16_t>(position - 1);
  ini_gn(parseFlags, W, field, p);
  ParsedNumber v;
  int code = get_nu(v);
  // Written back on failure too, so the caller's position can move without a value.
  position = static_cast<std::int16_t>(p + 1);
  if (code != 0) {
    overflow = isOverflowCode(code);
    return code;
  }
  switch (kind) {
    case ReadKind::Int8:
      // The range is symmetric: -127 is stored, -128 counts as overflow. Int16 likewise refuses
      // -32768.
      overflow = std::abs(v.integer) > 127;
      if (!overflow) store(result, static_cast<std::int8_t>(v.integer));
      break;
    case ReadKind::Int16:
      overflow = std::abs(v.integer) > 32767;
      if (!overflow) store(result, static_cast<std::int16_t>(v.integer));
      break;
    case ReadKind::Int32:
      store(result, v.integer);
      break;
    case ReadKind::Real4:
      // Tested before the cast, since converting a double outside the float range is undefined.
      overflow = std::abs(v.real) > static_cast<double>(FLT_MAX);
      if (!overflow) store(result, static_cast<float>(v.real));
      break;
    default:
      store(result, v.real);
      break;
  }
  ok = !overflow;
  return code;
}

int READWH(int kind, void* result, std::span<const char> field, int W, bool& ok, bool& overflow) {
  // Without RightJust the position stops right after the number, which the scan below depends on.
  const int flags = ParseFlag::LeftJust | (kind >= ReadKind::Real4 ? ParseFlag::ExpFormat : 0);
  std::int16_t position = 1;
  const std::size_t width = std::min(field.size(), static_cast<std::size_t>(std::max(W, 0)));
  const int code = READNU(kind, flags, result, position, field.first(width), static_cast<int>(width), ok, overflow);
  if (code != 0) return code;
  // For "12 34" the position comes back as 3, the scan starts at index 2 and meets the 3 at index
  // 3. READNU has by then stored 12 in *result, so ok alone tells whether to use it.
  for (std::size_t i = static_cast<std::size_t>(position - 1); i < width; ++i)
    if (field[i] != ' ' && field[i] != '\0') {
      ok = false;
      overflow = false;
      return -3;
    }
  return 0;
}

void INT1NT(int flags, std::int8_t& result, std::int16_t& position, std::span<const char> field,
            int W, bool& ok, bool& overflow) {
  READNU(ReadKind::Int8, flags, &result, position, field, W, ok, overflow);
}

void INTINT(int flags, std::int16_t& result, std::int16_t& position, std::span<const char> field,
            int W, bool& ok, bool& overflow) {
  READNU(ReadKind::Int16, flags, &result, position, field, W, ok, overflow);
}

void INT4IN(int flags, std::int32_t& result, std::int16_t& position, std::span<const char> field,
            int W, bool& ok, bool& overflow) {
  READNU(ReadKind::Int32, flags, &result, position, field, W, ok, overflow);
}

// result must point to 8 writable bytes when is8 is set, else to 4.
void READ84(int flags, void* result, bool is8, std::int16_t& position, std::span<const char> field,
            int W, bool& ok, bool& overflow) {
  READNU(is8 ? ReadKind::Real8 : ReadKind::Real4, flags, result, position, field, W, ok,
         overflow);
}

std::int16_t GETINT(std::span<const char> line, std::int16_t& start, std::int16_t length, bool* ok) {
  return readField<std::int16_t>(ReadKind::Int16, line, start, length, ok);
}

std::int32_t GETIN4(std::span<const char> line, std::int16_t& start, std::int16_t length, bool* ok) {
  return readField<std::int32_t>(ReadKind::Int32, line, start, length, ok);
}

std::optional<double> parseReal(std::string_view text) {
  ParsedNumber v;
  if (!parseWhole(text, ParseFlag::ExpFormat, v)) return std::nullopt;
  return v.real;
}

std::optional<std::int32_t> parseInt(std::string_view text) {
  ParsedNumber v;
  if (!parseWhole(text, ParseFlag::IntFormat, v)) return std::nullopt;
  return v.integer;
}

}  // namespace zor
