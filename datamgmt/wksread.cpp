// The reader of Lotus worksheet files (see wksread.h). It keeps one cell a place (a later record
// for the same place replaces it) and takes every number and length only after checking it
// against the record that holds it.
#include "wksread.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace zor::datmgmt {

using namespace lotus;

namespace {

// One record's body; every read is checked against its length by the caller.
struct Body {
  const std::uint8_t* at;
  std::size_t length;
  std::uint8_t u8(std::size_t i) const { return at[i]; }
  std::uint16_t u16(std::size_t i) const { return static_cast<std::uint16_t>(at[i] | (at[i + 1] << 8)); }
  std::int16_t s16(std::size_t i) const { return static_cast<std::int16_t>(u16(i)); }
  std::uint32_t u32(std::size_t i) const { return u16(i) | (std::uint32_t{u16(i + 2)} << 16); }
  std::uint64_t u64(std::size_t i) const { return u32(i) | (std::uint64_t{u32(i + 4)} << 32); }
  double real8(std::size_t i) const { return std::bit_cast<double>(u64(i)); }
  // A 10-byte extended real (64-bit mantissa with its integer bit, 15-bit exponent, sign);
  // the all-ones exponent (Lotus's ERR and NA among them) gives NaN.
  double real10(std::size_t i) const {
    const std::uint64_t mantissa = u64(i);
    const int signExponent = u16(i + 8);
    const int exponent = signExponent & 0x7FFF;
    if (exponent == 0x7FFF) return std::numeric_limits<double>::quiet_NaN();
    const double magnitude = mantissa == 0 ? 0.0 : std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (signExponent & 0x8000) ? -magnitude : magnitude;
  }
  // The text from `from` to its terminating zero or the end of the body.
  std::string text(std::size_t from) const {
    std::string s;
    for (std::size_t i = from; i < length && at[i] != 0; ++i) s.push_back(static_cast<char>(at[i]));
    return s;
  }
};

bool alignmentPrefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

SheetCell integerCell(double v) { return {SheetCell::kInteger, 2, v, {}}; }
SheetCell realCell(double v) { return {SheetCell::kReal, 8, v, {}}; }

// The workbook as it is read: sheets added as they are named; `finish` keeps one cell a place.
class BookBuilder {
 public:
  explicit BookBuilder(Workbook& book) : book_(book) {}

  Worksheet& sheet(int index) {
    while (static_cast<int>(book_.sheets.size()) <= index) {
      Worksheet w;
      w.name = SheetLetters(static_cast<int>(book_.sheets.size()));
      book_.sheets.push_back(std::move(w));
    }
    return book_.sheets[static_cast<std::size_t>(index)];
  }

  void put(int sheetIndex, int row, int column, SheetCell cell) {
    sheet(sheetIndex).cells.push_back({row, column, std::move(cell)});
  }

  void number(int sheetIndex, int row, int column, SheetCell cell) {
    if (std::isfinite(cell.number)) put(sheetIndex, row, column, std::move(cell));
  }

  // A text, cut to the longest a field holds; an empty one adds nothing.
  void text(int sheetIndex, int row, int column, std::string s) {
    if (s.size() > kLongestText) s.resize(kLongestText);
    if (s.empty()) return;
    const int size = static_cast<int>(s.size());
    put(sheetIndex, row, column, {SheetCell::kText, size, 0, std::move(s)});
  }

  void label(int sheetIndex, int row, int column, std::string s) {
    if (!s.empty() && alignmentPrefix(s[0])) s.erase(0, 1);
    text(sheetIndex, row, column, std::move(s));
  }

  void name(std::string rangeName, int firstSheet, int lastSheet, int firstRow, int lastRow, int firstColumn,
            int lastColumn) {
    if (rangeName.empty()) return;
    sheet(std::max(firstSheet, lastSheet));  // a name's sheets are the file's even when empty
    NamedRange n;
    n.name = std::move(rangeName);
    n.firstSheet = std::min(firstSheet, lastSheet);
    n.lastSheet = std::max(firstSheet, lastSheet);
    n.firstRow = std::min(firstRow, lastRow);
    n.lastRow = std::max(firstRow, lastRow);
    n.firstColumn = std::min(firstColumn, lastColumn);
    n.lastColumn = std::max(firstColumn, lastColumn);
    book_.names.push_back(std::move(n));
  }

  // Each sheet's cells row by row, the last record for a place the one kept.
  void finish() {
    for (Worksheet& s : book_.sheets) {
      auto& cells = s.cells;
      std::stable_sort(cells.begin(), cells.end(), [](const PlacedCell& a, const PlacedCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
      });
      std::size_t kept = 0;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool replaced =
            i + 1 < cells.size() && cells[i + 1].row == cells[i].row && cells[i + 1].column == cells[i].column;
        if (replaced) continue;
        if (kept != i) cells[kept] = std::move(cells[i]);
        ++kept;
      }
      cells.resize(kept);
    }
  }

 private:
  Workbook& book_;
};

// A name of up to 16 bytes at the start of a body.
std::string rangeName(const Body& b, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < from + 16 && b.u8(i) != 0; ++i) s.push_back(static_cast<char>(b.u8(i)));
  return s;
}

// Records of release 1, release 2 and Symphony. False for a record too short for its kind.
bool readClassicRecord(std::uint16_t type, const Body& b, BookBuilder& out) {
  auto column = [&] { return static_cast<int>(b.u16(1)); };
  auto row = [&] { return static_cast<int>(b.u16(3)); };
  switch (type) {
    case kInteger:
      if (b.length < 7) return false;
      out.put(0, row(), column(), integerCell(b.s16(5)));
      return true;
    case kNumber:
      if (b.length < 13) return false;
      out.number(0, row(), column(), realCell(b.real8(5)));
      return true;
    case kLabel:
      if (b.length < 5) return false;
      out.label(0, row(), column(), b.text(5));
      return true;
    case kFormula: {
      if (b.length < 15 || 15u + b.u16(13) > b.length) return false;
      out.number(0, row(), column(), realCell(b.real8(5)));  // a text result follows as STRING
      return true;
    }
    case kString:
      if (b.length < 5) return false;
      out.text(0, row(), column(), b.text(5));
      return true;
    case kName:
    case kSymphonyName: {
      if (b.length < 24) return false;
      // Symphony's type byte after the corners: not zero for a name of one cell.
      const bool oneCell = type == kSymphonyName && b.length >= 25 && b.u8(24) != 0;
      const int lastRow = oneCell ? b.u16(18) : b.u16(22), lastColumn = oneCell ? b.u16(16) : b.u16(20);
      out.name(rangeName(b, 0), 0, 0, b.u16(18), lastRow, b.u16(16), lastColumn);
      return true;
    }
    default:
      return true;
  }
}

// A small number of release 3: an integer in the upper 15 bits, or (low bit set) a 12-bit
// value scaled by one of eight factors.
SheetCell smallNumber(std::int16_t v) {
  if ((v & 1) == 0) return integerCell(v >> 1);
  static constexpr double kFactor[8] = {5000, 500, 20, 200, 2000, 20000, 16, 64};  // times, times, then over
  const int scale = (v >> 1) & 7;
  const double base = v >> 4;
  return realCell(scale < 2 ? base * kFactor[scale] : base / kFactor[scale]);
}

// A packed number of release 4: a signed 26-bit value times or over a power of ten.
SheetCell packedNumber(std::uint32_t u) {
  double v = static_cast<double>(u >> 6);
  if (u & 0x20) v = -v;
  const double scale = std::pow(10.0, static_cast<double>(u & 15));
  return realCell((u & 0x10) ? v / scale : v * scale);
}

// Records of release 3 and later.
bool readRelease3Record(std::uint16_t type, const Body& b, BookBuilder& out) {
  auto row = [&] { return static_cast<int>(b.u16(0)); };
  auto sheet = [&] { return static_cast<int>(b.u8(2)); };
  auto column = [&] { return static_cast<int>(b.u8(3)); };
  switch (type) {
    case kLabel3:
      if (b.length < 4) return false;
      out.label(sheet(), row(), column(), b.text(4));
      return true;
    case kFormulaText3:
      if (b.length < 4) return false;
      out.text(sheet(), row(), column(), b.text(4));
      return true;
    case kNumber3:
    case kFormula3:
      if (b.length < 14) return false;
      out.number(sheet(), row(), column(), realCell(b.real10(4)));
      return true;
    case kSmallNumber3:
      if (b.length < 6) return false;
      out.put(sheet(), row(), column(), smallNumber(b.s16(4)));
      return true;
    case kPackedNumber3:
      if (b.length < 8) return false;
      out.put(sheet(), row(), column(), packedNumber(b.u32(4)));
      return true;
    case kReal3:
    case kRealFormula3:
      if (b.length < 12) return false;
      out.number(sheet(), row(), column(), realCell(b.real8(4)));
      return true;
    case kNamedRange3:
      if (b.length < 26) return false;
      out.name(rangeName(b, 2), b.u8(20), b.u8(24), b.u16(18), b.u16(22), b.u8(21), b.u8(25));
      return true;
    case kSheetName3:
    case kFormat3:
      // The sheet-name form: the tag, the sheet's number, then its name.
      if (b.length >= 5 && b.u16(0) == kSheetNameTag && b.u16(2) < 256) {
        std::string name = b.text(4);
        if (!name.empty()) out.sheet(b.u16(2)).name = std::move(name);
      } else if (type == kSheetName3 && b.length < 5) {
        return false;
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

std::string SheetLetters(int index) {
  std::string s;
  for (int n = index + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

int ReadWksBytes(const std::uint8_t* bytes, std::size_t n, Workbook& book) {
  if (n < 6 || bytes[0] != 0 || bytes[1] != 0) return 78;
  const std::uint16_t bofLength = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
  const std::uint16_t version = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
  const bool release3 = version >= kVersionRelease3 && version <= kVersionLatest;
  const bool classic = version == kVersionRelease1 || version == kVersionSymphony || version == kVersionRelease2;
  if (bofLength < 2 || (!release3 && !classic)) return 78;
  Workbook result;
  BookBuilder out(result);
  out.sheet(0);
  std::size_t at = 0;
  bool ended = false;
  while (!ended) {
    if (n - at < 4) return 78;  // no EOF record
    const std::uint16_t type = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2] | (bytes[at + 3] << 8));
    at += 4;
    if (length > n - at) return 78;
    const Body body{bytes + at, length};
    at += length;
    if (type == kEof) {
      ended = true;
    } else if (type != kBof) {
      if (!(release3 ? readRelease3Record(type, body, out) : readClassicRecord(type, body, out))) return 78;
    }
  }
  out.finish();
  book = std::move(result);
  return 0;
}

}  // namespace zor::datmgmt
