// Selection records: check, file transfer and evaluation. All file fields are moved byte
// by byte in little-endian order; values are compared under IEEE rules, so a special code
// (a NaN pattern) satisfies only "<>".
#include "library/selrec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zor::basic {

namespace {

constexpr char kMagic[4] = {'Z', 'O', 'R', ' '};
constexpr std::uint16_t kSectionSizes[2] = {20, 80};

std::uint64_t loadLE(const std::uint8_t* at, std::size_t bytes) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < bytes; ++i) bits |= std::uint64_t{at[i]} << (8 * i);
  return bits;
}

void storeLE(std::uint8_t* at, std::uint64_t bits, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

bool validWidth(int width) { return width == 4 || width == 8; }

// Counts of a record whose constants and opcodes fit the in-memory areas.
bool countsFit(const SELREC& rec, int width) {
  return validWidth(width) && rec.n >= kFirstConstant &&
         rec.n - kFirstConstant <= maxConstants(width) && rec.m >= 1 &&
         rec.m - 1 <= kMaxOpcodeWords;
}

std::size_t constantBytes(const SELREC& rec, int width) {
  return static_cast<std::size_t>(rec.n - kFirstConstant) * static_cast<std::size_t>(width);
}

template <class Real>
Real realAt(const std::uint8_t* at) {
  if constexpr (sizeof(Real) == 4) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(loadLE(at, 4)));
  } else {
    return std::bit_cast<double>(loadLE(at, 8));
  }
}

template <class Real>
bool compare(int relation, Real a, Real b) {
  switch (relation) {
    case kExprLt: return a < b;
    case kExprGt: return a > b;
    case kExprNe: return a != b;
    case kExprLe: return a <= b;
    case kExprGe: return a >= b;
    default: return a == b;  // "=" and any other code in this place
  }
}

// The condition's truth for the case; false in `sound` when the program is malformed.
template <class Real>
bool holds(const SELREC& rec, std::span<const std::uint8_t> lead, bool& sound) {
  constexpr std::size_t w = sizeof(Real);
  const int words = std::clamp<int>(rec.m - 1, 0, kMaxOpcodeWords);
  const std::size_t constantEnd =
      std::min(static_cast<std::size_t>(std::max(rec.n - kFirstConstant, 0)) * w,
               sizeof rec.constants);
  auto operand = [&](int word, Real& value) {
    if (word < 0) return false;
    if (word <= kMaxVariableCode) {
      std::size_t at = static_cast<std::size_t>(word) * w;
      if (at + w > lead.size()) return false;
      value = realAt<Real>(lead.data() + at);
    } else {
      std::size_t at = static_cast<std::size_t>(word - kFirstConstant) * w;
      if (at + w > constantEnd) return false;
      value = realAt<Real>(rec.constants + at);
    }
    return true;
  };
  bool stack[kMaxOpcodeWords];
  int depth = 0;
  sound = false;
  for (int i = 0; i < words; ++i) {
    int word = rec.opcodes[i];
    if (word >= 0) {
      Real a{}, b{};
      if (i + 2 >= words || !operand(word, a) || !operand(rec.opcodes[i + 1], b)) return false;
      stack[depth++] = compare(rec.opcodes[i + 2], a, b);
      i += 2;
    } else if (word == kExprAnd || word == kExprOr) {
      if (depth < 2) return false;
      --depth;
      stack[depth - 1] = word == kExprAnd ? stack[depth - 1] && stack[depth]
                                          : stack[depth - 1] || stack[depth];
    } else {  // NOT, and any other negative word in this place
      if (depth < 1) return false;
      stack[depth - 1] = !stack[depth - 1];
    }
  }
  sound = depth >= 1;
  return sound && stack[0];
}

// A reader over a whole record: head, constants, opcodes, text.
bool readRecord(const ReadBytes& read, SELREC& rec, int width) {
  std::uint8_t head[kSelHeadBytes];
  if (!read(head, sizeof head)) return false;
  rec.changed = head[0];
  rec.byte1 = head[1];
  rec.include = head[2];
  rec.byte3 = head[3];
  rec.n = static_cast<std::int16_t>(loadLE(head + 4, 2));
  rec.m = static_cast<std::int16_t>(loadLE(head + 6, 2));
  rec.reserved = static_cast<std::int16_t>(loadLE(head + 8, 2));
  if (!countsFit(rec, width)) return false;
  if (!read(rec.constants, constantBytes(rec, width))) return false;
  std::uint8_t words[2 * kMaxOpcodeWords];
  std::size_t wordBytes = 2 * static_cast<std::size_t>(rec.m - 1);
  if (!read(words, wordBytes)) return false;
  for (int i = 0; i < rec.m - 1; ++i) {
    rec.opcodes[i] = static_cast<std::int16_t>(loadLE(words + 2 * i, 2));
  }
  return read(reinterpret_cast<std::uint8_t*>(rec.text), sizeof rec.text);
}

}  // namespace

int SELCHK(const SELREC& rec, int nvars, int width) {
  if (!countsFit(rec, width)) return 1;
  const int constants = rec.n - kFirstConstant;
  const int variables = std::min(nvars, int{kMaxVariableCode});
  auto operand = [&](int word) {
    return (word >= 0 && word <= variables) ||
           (word >= kFirstConstant && word - kFirstConstant < constants);
  };
  const int words = rec.m - 1;
  int depth = 0;
  for (int i = 0; i < words; ++i) {
    int word = rec.opcodes[i];
    if (word >= 0) {
      if (i + 2 >= words || !operand(word) || !operand(rec.opcodes[i + 1]) ||
          rec.opcodes[i + 2] >= 0) {
        return 1;
      }
      ++depth;
      i += 2;
    } else if (word == kExprAnd || word == kExprOr) {
      if (depth < 2) return 1;
      --depth;
    } else if (depth < 1) {
      return 1;
    }
  }
  return depth == 1 ? 0 : 1;
}

int RDSELF(const ReadBytes& read, SELREC& rec, int nvars, int width) {
  SELREC got;
  if (!readRecord(read, got, width) || SELCHK(got, nvars, width) != 0) return 1;
  got.changed = 0;
  rec = got;
  return 0;
}

int WRSELF(const WriteBytes& write, SELREC& rec, int width) {
  if (!countsFit(rec, width)) return 1;
  std::uint8_t head[kSelHeadBytes] = {0, rec.byte1, rec.include, rec.byte3};
  storeLE(head + 4, static_cast<std::uint16_t>(rec.n), 2);
  storeLE(head + 6, static_cast<std::uint16_t>(rec.m), 2);
  storeLE(head + 8, static_cast<std::uint16_t>(rec.reserved), 2);
  std::uint8_t words[2 * kMaxOpcodeWords];
  for (int i = 0; i < rec.m - 1; ++i) {
    storeLE(words + 2 * i, static_cast<std::uint16_t>(rec.opcodes[i]), 2);
  }
  if (!write(head, sizeof head) || !write(rec.constants, constantBytes(rec, width)) ||
      !write(words, 2 * static_cast<std::size_t>(rec.m - 1)) ||
      !write(reinterpret_cast<const std::uint8_t*>(rec.text), sizeof rec.text)) {
    return 1;
  }
  rec.changed = 0;
  return 0;
}

int SELEVL(const SELREC& rec, int width, std::span<const std::uint8_t> lead) {
  bool sound = false;
  bool result = width == 8 ? holds<double>(rec, lead, sound) : holds<float>(rec, lead, sound);
  if (!sound) return 1;
  return (rec.include != 0) == result ? 0 : 1;
}

bool CNDCHG() { return includ().rec.changed != 0; }
void CNDMRK() { includ().rec.changed = 1; }

int writeSelFile(const WriteBytes& write, const SelFileHead& head, SELREC& rec) {
  std::uint8_t start[kSelDataStart] = {};
  std::memcpy(start, kMagic, 4);
  const std::int32_t fields[] = {kSelKind, head.cases, head.variables, head.width, 2};
  for (std::size_t i = 0; i < 5; ++i) {
    storeLE(start + 4 + 4 * i, static_cast<std::uint32_t>(fields[i]), 4);
  }
  storeLE(start + 24, kSectionSizes[0], 2);
  storeLE(start + 26, kSectionSizes[1], 2);
  // Section 0, the size block, stays all zero; section 1 is the data file's header text.
  std::memcpy(start + 28 + kSectionSizes[0], head.header, kSelHeaderText);
  if (!write(start, sizeof start)) return 1;
  return WRSELF(write, rec, head.width);
}

int readSelFile(const ReadBytes& read, SelFileHead& head, SELREC& rec, int nvars, int width) {
  std::uint8_t start[kSelDataStart];
  if (!read(start, sizeof start)) return 1;
  auto field = [&](std::size_t i) {
    return static_cast<std::int32_t>(loadLE(start + 4 * i, 4));
  };
  if (std::memcmp(start, kMagic, 4) != 0 || field(1) != kSelKind || field(5) != 2 ||
      loadLE(start + 24, 2) != kSectionSizes[0] || loadLE(start + 26, 2) != kSectionSizes[1] ||
      !validWidth(field(4))) {
    return 2;
  }
  head.cases = field(2);
  head.variables = field(3);
  head.width = field(4);
  std::memcpy(head.header, start + 28 + kSectionSizes[0], kSelHeaderText);
  if (head.width != width) return 3;
  return RDSELF(read, rec, nvars, width);
}

}  // namespace zor::basic
