// Data-file header services.
#include "library/hdrsrv.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "library/filmem.h"
#include "library/zorfil.h"

namespace zor {

namespace {

constexpr int kEntry = zorfil::kTxtentSize;

// A small arena buffer for the records read one at a time.
struct HdrbufBlock {
  std::uint8_t bytes[48];
};

std::int32_t le32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
std::int16_t le16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

// Reads n (at most 48) bytes at the file position into the buffer; 1 on failure.
int readSmall(int handle, std::int64_t position, int n, const std::uint8_t*& bytes) {
  auto& buf = arenaBlock<HdrbufBlock>();
  bytes = buf.bytes;
  if (position < 0 || position > INT32_MAX) return 1;
  return EDREAD(handle, static_cast<std::int32_t>(position), MLOC(buf), static_cast<std::int16_t>(n));
}

void blankOut(char* text, int n, int& length) {
  std::memset(text, ' ', static_cast<std::size_t>(n));
  length = 1;
}

std::int16_t farWord(Linear at) { return static_cast<std::int16_t>(platform::arena().word(at)); }
std::int32_t farLong(Linear at) { return le32(platform::arena().at(at, 4)); }

// Sorts a table of entries in far memory by ascending code.
void sortEntries(Linear at, int count) {
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(count) * kEntry);
  platform::arena().copyOut(raw.data(), at, static_cast<std::uint32_t>(raw.size()));
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[i] = i;
  auto code = [&](int i) { return zorfil::Value::ofBytes(raw.data() + i * kEntry, 4); };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return zorfil::codeBefore(code(a), code(b)); });
  std::vector<std::uint8_t> sorted;
  for (int i : order) sorted.insert(sorted.end(), raw.begin() + i * kEntry, raw.begin() + (i + 1) * kEntry);
  platform::arena().copyIn(at, sorted.data(), static_cast<std::uint32_t>(sorted.size()));
}

// The variable whose table n uses: n itself, or m for a count -m where m is another
// variable with a table of its own; 0 when there is none to use.
template <class Count>
int tableOwner(int n, int v, Count count) {
  int c = count(n);
  if (c > 0) return n;
  if (c == 0) return 0;
  int m = -c;
  return m <= v && m != n && count(m) > 0 ? m : 0;
}

// Loads a block from variable q on: 0 done, 1 read failure, 2 q's table does not fit.
int loadBlock(Linear counts, Linear offsets, int q) {
  auto& t = textValueBlock();
  int v = t.variables;
  if (q < 1 || q > v) return 2;
  std::int64_t total = 0, start = -1;
  int taken = 0;
  for (int k = q; k <= v; ++k) {
    int c = farWord(counts + 2 * (k - 1));
    if (c > 0) {
      std::int64_t at = farLong(offsets + 4 * (k - 1));
      if (start < 0) start = at;
      if (at != start + total || total + static_cast<std::int64_t>(c) * kEntry > t.size) break;
      total += static_cast<std::int64_t>(c) * kEntry;
    }
    ++taken;
  }
  if (taken == 0) return 2;
  t.first = 0;
  if (start < 0) start = 0;
  if (RDTXVT(t.handle, static_cast<Linear>(t.address), static_cast<std::int32_t>(headerLayout().l1At + start),
             static_cast<std::int32_t>(total)))
    return 1;
  for (int k = q; k < q + taken; ++k) {
    int c = farWord(counts + 2 * (k - 1));
    if (c > 0) sortEntries(static_cast<Linear>(t.address + farLong(offsets + 4 * (k - 1)) - start), c);
  }
  t.first = static_cast<std::int16_t>(q);
  t.taken = static_cast<std::int16_t>(taken);
  t.start = static_cast<std::int32_t>(start);
  t.loaded = static_cast<std::int32_t>(total);
  t.base = static_cast<std::int32_t>(t.address - start);
  return 0;
}

}  // namespace

// --- layout ------------------------------------------------------------------------------

int HDRLAY(int v) {
  auto& h = headerLayout();
  std::int64_t w = h.width;
  bool bad = v < 1 || v > zorfil::kMaxVariables || (w != 4 && w != 8) || h.l0 < 0 || h.l1 < 0 || h.l2 < 0 ||
             h.caseNameLength < 0 || h.caseNameLength > zorfil::kMaxCaseName || (h.l2 > 0 && h.l1 == 0);
  h.longLabels = h.l0 > 0;
  h.textValues = h.l1 > 0;
  h.valueLabels = h.l2 > 0;
  h.caseNames = h.caseNameLength > 0;
  h.eightByte = w == 8;
  h.variables = static_cast<std::int16_t>(v);
  std::int64_t base = (w + 10) * v + 134;
  std::int64_t sec5 = base, l0At = base;
  if (h.textValues) {
    sec5 = base + 4;
    l0At = base + 6 * v + 4;
    if (h.valueLabels) {
      sec5 += 2;
      l0At += 4 * v + 6;
    }
  }
  std::int64_t l1At = l0At + h.l0, l2At = l1At + h.l1, end = l2At + h.l2;
  std::int64_t dataStart = ((end - 1) / 512) * 512 + 512;
  if (bad || dataStart > INT32_MAX) {
    h.section5At = h.l0At = h.l1At = h.l2At = h.dataStart = 0;
    return 1;
  }
  h.section5At = static_cast<std::int32_t>(sec5);
  h.l0At = static_cast<std::int32_t>(l0At);
  h.l1At = static_cast<std::int32_t>(l1At);
  h.l2At = static_cast<std::int32_t>(l2At);
  h.dataStart = static_cast<std::int32_t>(dataStart);
  return 0;
}

std::uint16_t SETHDL(std::span<const std::uint8_t, 20> record, int v) {
  auto& h = headerLayout();
  h.l0 = le32(record.data());
  h.l1 = le32(record.data() + 4);
  h.l2 = le32(record.data() + 8);
  std::int32_t n = le32(record.data() + 12);
  h.caseNameLength = static_cast<std::int16_t>(n < 0 || n > zorfil::kMaxCaseName ? -1 : n);
  HDRLAY(v);
  return static_cast<std::uint16_t>(h.dataStart);
}

void GETHDL(std::span<std::uint8_t, 20> record, int v) {
  auto& h = headerLayout();
  std::int32_t sizes[4] = {h.l0, h.l1, h.l2, h.caseNameLength};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) record[4 * i + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(sizes[i]) >> (8 * k));
  HDRLAY(v);
}

int PUTVAL(const std::uint8_t* value, std::span<std::uint8_t> buffer, int n) {
  std::size_t w = headerLayout().eightByte ? 8 : 4;
  if (n < 1 || static_cast<std::size_t>(n) * w > buffer.size()) return 1;
  std::memcpy(buffer.data() + (n - 1) * w, value, w);
  return 0;
}

int IDXOFF(int n) { return (n - 1) * (headerLayout().eightByte ? 8 : 4) + 1; }

void RoundUp512(std::int32_t& offset) {
  std::int64_t r = zorfil::roundUp512(offset);
  if (offset >= 0 && r <= INT32_MAX) offset = static_cast<std::int32_t>(r);
}

int BlankNames(char* names, int n) {
  for (int i = 0; i < 8 * n; ++i)
    if (names[i] == '\0') names[i] = ' ';
  return 8 * n;
}

// --- labels ------------------------------------------------------------------------------

int FNDLAB(int handle, int variable, int& length, char (&label)[40]) {
  blankOut(label, 40, length);
  const auto& h = headerLayout();
  std::int64_t offset = 0;
  while (offset + 3 < h.l0) {
    std::int64_t left = h.l0 - offset;
    const std::uint8_t* rec = nullptr;
    if (readSmall(handle, h.l0At + offset, static_cast<int>(std::min<std::int64_t>(43, left)), rec)) return 1;
    int len = rec[2];
    if (3 + len > left) return 1;               // runs past the area: a damaged table
    if (le16(rec) == variable) {
      if (len == 0) return 1;
      length = std::min(len, 40);
      std::memcpy(label, rec + 3, static_cast<std::size_t>(length));
      return 0;
    }
    offset += 3 + len;
  }
  return 1;
}

int RDLTXV(int handle, std::int32_t variableOffset, std::uint16_t labelOffset, int& length, char (&text)[40]) {
  blankOut(text, 40, length);
  const auto& h = headerLayout();
  if (labelOffset == 0xFFFF) return 1;
  std::int64_t at = static_cast<std::int64_t>(variableOffset) + labelOffset;
  if (variableOffset < 0 || at + 5 > h.l2) return 1;
  int n = static_cast<int>(std::min<std::int64_t>(45, h.l2 - at));
  const std::uint8_t* rec = nullptr;
  if (readSmall(handle, h.l2At + at, n, rec)) return 1;
  int len = std::min<int>({rec[4], 40, n - 5});
  if (len == 0) return 1;
  length = len;
  std::memcpy(text, rec + 5, static_cast<std::size_t>(len));
  return 0;
}

// --- text values -------------------------------------------------------------------------

int RDTXVT(int handle, Linear address, std::int32_t position, std::int32_t count) {
  while (count > 0) {
    std::int32_t piece = std::min<std::int32_t>(count, 32767);
    if (EDREAD(handle, position, address, static_cast<std::int16_t>(piece))) return 1;
    address += static_cast<Linear>(piece);
    position += piece;
    count -= piece;
  }
  return 0;
}

int RDVHDR(int handle, int v, Linear counts, Linear offsets, Linear block, std::int32_t blockSize) {
  auto& t = textValueBlock();
  const auto& h = headerLayout();
  t = TxvblkBlock{};
  t.handle = static_cast<std::int16_t>(handle);
  t.address = static_cast<std::int32_t>(block);
  t.size = std::max<std::int32_t>(blockSize, 0);
  if (v < 1 || v > zorfil::kMaxVariables) return 1;
  t.variables = static_cast<std::int16_t>(v);
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(4 * v), 0);
  if (!h.textValues) {
    platform::arena().copyIn(counts, zeros.data(), static_cast<std::uint32_t>(2 * v));
    platform::arena().copyIn(offsets, zeros.data(), static_cast<std::uint32_t>(4 * v));
    return 0;
  }
  if (EDREAD(handle, h.section5At, counts, static_cast<std::int16_t>(2 * v)) ||
      EDREAD(handle, h.section5At + 2 * v, offsets, static_cast<std::int16_t>(4 * v)))
    return 1;
  // The tables are checked before any use.
  auto count = [&](int k) { return static_cast<int>(farWord(counts + 2 * (k - 1))); };
  for (int k = 1; k <= v; ++k) {
    int c = count(k);
    std::int64_t at = farLong(offsets + 4 * (k - 1));
    if (c > zorfil::kMaxTextValues || (c < 0 && tableOwner(k, v, count) == 0) ||
        (c > 0 && (at < 0 || at + static_cast<std::int64_t>(c) * kEntry > h.l1))) {
      t.variables = 0;
      return 1;
    }
  }
  return loadBlock(counts, offsets, 1) == 1 ? 1 : 0;
}

int LDTXVB(Linear counts, Linear offsets, int first) { return loadBlock(counts, offsets, first) ? 1 : 0; }

int FNDTXV(int& variable, Linear counts, Linear offsets, Linear& entries) {
  auto& t = textValueBlock();
  int v = t.variables;
  t.count = 0;
  if (variable < 1 || variable > v) return 1;
  int n = tableOwner(variable, v, [&](int k) { return static_cast<int>(farWord(counts + 2 * (k - 1))); });
  if (n == 0) return 1;
  variable = n;
  int c = farWord(counts + 2 * (n - 1));
  std::int64_t at = farLong(offsets + 4 * (n - 1));
  auto inside = [&] {
    return t.first > 0 && n >= t.first && n < t.first + t.taken && at >= t.start &&
           at - t.start + static_cast<std::int64_t>(c) * kEntry <= t.loaded;
  };
  if (!inside() && (loadBlock(counts, offsets, n) != 0 || !inside())) return 2;
  entries = static_cast<Linear>(t.base + at);
  t.entries = static_cast<std::int32_t>(entries);
  t.count = static_cast<std::int16_t>(c);
  return 0;
}

int GETTXV(int j, std::uint8_t (&value)[4], char (&text)[8], int& textLength, std::uint16_t& labelOffset) {
  const auto& t = textValueBlock();
  std::memset(text, ' ', 8);
  std::memset(value, 0, 4);
  textLength = 0;
  labelOffset = 0xFFFF;
  if (j < 1 || j > t.count) return 1;
  std::uint8_t e[kEntry];
  platform::arena().copyOut(e, static_cast<Linear>(t.entries + (j - 1) * kEntry), kEntry);
  std::memcpy(value, e, 4);
  std::memcpy(text, e + 4, 8);
  textLength = zorfil::significantLength({text, 8});
  labelOffset = static_cast<std::uint16_t>(e[12] | e[13] << 8);
  return 0;
}

int LDVTAB(int mode, int variable, char (&text)[8], std::uint8_t (&value)[4]) {
  const auto& h = headerLayout();
  int v = h.variables;
  if (!h.textValues || variable < 1 || variable > v) return 1;
  // The variable's count and offset, then those of the table it borrows.
  auto entryOf = [&](int k, int& count, std::int32_t& offset) {
    const std::uint8_t* rec = nullptr;
    if (readSmall(h.handle, h.section5At + 2 * (k - 1), 2, rec)) return 2;
    count = le16(rec);
    if (readSmall(h.handle, h.section5At + 2 * v + 4 * (k - 1), 4, rec)) return 2;
    offset = le32(rec);
    return 0;
  };
  int count = 0;
  std::int32_t offset = 0;
  if (entryOf(variable, count, offset)) return 2;
  if (count < 0) {
    int m = -count;
    if (m > v || m == variable) return 1;
    if (entryOf(m, count, offset)) return 2;
    if (count <= 0) return 1;                   // a chain is never followed
  }
  if (count == 0) return 1;
  if (count > zorfil::kMaxTextValues || offset < 0 || static_cast<std::int64_t>(offset) + count * kEntry > h.l1)
    return 2;
  std::int32_t block = 0;
  if (ASGMEM(count * kEntry, block)) return 2;
  if (RDTXVT(h.handle, static_cast<Linear>(block), h.l1At + offset, count * kEntry)) {
    MEMFRE(1);
    return 2;
  }
  sortEntries(static_cast<Linear>(block), count);
  int result = 1;
  for (int j = 0; j < count && result; ++j) {
    const std::uint8_t* e = platform::arena().at(static_cast<Linear>(block + j * kEntry), kEntry);
    if (mode ? std::memcmp(e + 4, text, 8) == 0 : std::memcmp(e, value, 4) == 0) {
      if (mode) std::memcpy(value, e, 4);
      else std::memcpy(text, e + 4, 8);
      result = 0;
    }
  }
  MEMFRE(1);
  return result;
}

}  // namespace zor
