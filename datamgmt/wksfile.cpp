// Lotus 1-2-3 and Symphony worksheets. Every file is a run of records, each a 16-bit type and
// a 16-bit body length (little-endian) before its body. Two families share that frame:
// - release 1, release 2 and Symphony (BOF versions 0404h, 0406h, 0405h): cells name their
//   column and row in 16 bits after a format byte; reals are 8-byte IEEE numbers;
// - release 3 and later (BOF versions 1000h-1005h): cells name a row in 16 bits, then a
//   sheet and a column in a byte each; reals are 10-byte extended numbers (or packed forms).
// The reader keeps one cell a place (a later record for the same place replaces it) and takes
// every number and length only after checking it against the record that holds it.
#include "wksfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "dmmsg.h"
#include "library/filmem.h"
#include "vqdfil.h"

namespace zor::datmgmt {
namespace {

constexpr std::int64_t kLargestSheetFile = std::int64_t{256} << 20;
constexpr std::size_t kLongestText = 255, kLongestSheetName = 15;

// Record types of the first family.
enum : std::uint16_t {
  kBof = 0x00, kEof = 0x01, kRange = 0x06, kName = 0x0B, kInteger = 0x0D, kNumber = 0x0E, kLabel = 0x0F,
  kFormula = 0x10, kString = 0x33, kSymphonyName = 0x47
};
// Record types of release 3 and later.
enum : std::uint16_t {
  kCalcSettings3 = 0x03, kNamedRange3 = 0x09, kLabel3 = 0x16, kNumber3 = 0x17, kSmallNumber3 = 0x18, kFormula3 = 0x19,
  kFormulaText3 = 0x1A, kFormat3 = 0x1B, kSheetName3 = 0x23, kPackedNumber3 = 0x25, kReal3 = 0x27,
  kRealFormula3 = 0x28
};
constexpr std::uint16_t kSheetNameTag = 14000;

constexpr std::uint16_t kVersionRelease1 = 0x0404, kVersionSymphony = 0x0405, kVersionRelease2 = 0x0406;
constexpr std::uint16_t kVersionRelease3 = 0x1000, kVersionLatest = 0x1005;
constexpr std::uint8_t kDefaultFormat = 0xFF;

// ---- Reading ----------------------------------------------------------------------------------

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

// The sheet letters of three-dimensional files: A to Z, then AA, AB, ...
std::string sheetLetters(int index) {
  std::string s;
  for (int n = index + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

SheetCell integerCell(double v) { return {SheetCell::kInteger, 2, v, {}}; }
SheetCell realCell(double v) { return {SheetCell::kReal, 8, v, {}}; }

// The workbook as it is read: one cell a place, sheets added as they are named.
class BookBuilder {
 public:
  explicit BookBuilder(Workbook& book) : book_(book) {}

  Worksheet& sheet(int index) {
    while (static_cast<int>(book_.sheets.size()) <= index) {
      Worksheet w;
      w.name = sheetLetters(static_cast<int>(book_.sheets.size()));
      book_.sheets.push_back(std::move(w));
    }
    return book_.sheets[static_cast<std::size_t>(index)];
  }

  void put(int sheetIndex, int row, int column, SheetCell cell) {
    auto& cells = sheet(sheetIndex).cells;
    const std::uint64_t key = (std::uint64_t(sheetIndex) << 32) | (std::uint64_t(row) << 16) | std::uint64_t(column);
    auto [place, added] = places_.try_emplace(key, cells.size());
    if (added)
      cells.push_back({row, column, std::move(cell)});
    else
      cells[place->second].cell = std::move(cell);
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

 private:
  Workbook& book_;
  std::map<std::uint64_t, std::size_t> places_;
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

// The workbook from a whole file's bytes: 0 or 78.
int ParseWks(const std::vector<std::uint8_t>& bytes, Workbook& book) {
  const std::size_t n = bytes.size();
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
    const Body body{bytes.data() + at, length};
    at += length;
    if (type == kEof) {
      ended = true;
    } else if (type != kBof) {
      if (!(release3 ? readRelease3Record(type, body, out) : readClassicRecord(type, body, out))) return 78;
    }
  }
  book = std::move(result);
  return 0;
}

// ---- Writing ----------------------------------------------------------------------------------

class RecordWriter {
 public:
  std::vector<std::uint8_t> bytes;

  void begin(std::uint16_t type) {
    put16(type);
    lengthAt_ = bytes.size();
    put16(0);
  }
  void end() {
    const std::size_t length = bytes.size() - lengthAt_ - 2;
    bytes[lengthAt_] = static_cast<std::uint8_t>(length);
    bytes[lengthAt_ + 1] = static_cast<std::uint8_t>(length >> 8);
  }
  void put8(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void put16(int v) {
    put8(v);
    put8(v >> 8);
  }
  void put64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) put8(static_cast<int>(v >> (8 * i)));
  }
  void putReal8(double v) { put64(std::bit_cast<std::uint64_t>(v)); }
  // The 10-byte extended form of a finite double (exact: its 53 bits fit the 64-bit mantissa).
  void putReal10(double v) {
    if (v == 0) {
      put64(0);
      put16(std::signbit(v) ? 0x8000 : 0);
      return;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(v), &exponent);  // [0.5, 1)
    put64(static_cast<std::uint64_t>(std::ldexp(fraction, 64)));
    put16((exponent - 1 + 16383) | (v < 0 ? 0x8000 : 0));
  }
  // A label's text: the left-alignment prefix, the text (up to any zero byte, at most the
  // longest a field holds), the terminator.
  void putLabel(const std::string& text) {
    put8('\'');
    for (std::size_t i = 0; i < text.size() && i < kLongestText && text[i] != 0; ++i)
      put8(static_cast<unsigned char>(text[i]));
    put8(0);
  }

 private:
  std::size_t lengthAt_ = 0;
};

bool fitsInteger16(const SheetCell& c, double low, double high) {
  return (c.kind == SheetCell::kInteger || c.kind == SheetCell::kLogical) && c.number >= low && c.number <= high &&
         c.number == std::floor(c.number);
}

std::uint16_t classicVersion(int variant) {
  return variant == kWksRelease1 ? kVersionRelease1 : variant == kWksSymphony ? kVersionSymphony : kVersionRelease2;
}

// The cells to write: within the limits, with something to hold, row by row.
std::vector<const PlacedCell*> cellsToWrite(const Worksheet& sheet, SheetLimits limits) {
  std::vector<const PlacedCell*> cells;
  for (const PlacedCell& p : sheet.cells) {
    if (p.row < 0 || p.column < 0 || p.row >= limits.rows || p.column >= limits.columns) continue;
    if (p.cell.kind == SheetCell::kText ? p.cell.text.empty() || p.cell.text[0] == 0 : !std::isfinite(p.cell.number))
      continue;
    cells.push_back(&p);
  }
  std::sort(cells.begin(), cells.end(), [](const PlacedCell* a, const PlacedCell* b) {
    return a->row != b->row ? a->row < b->row : a->column < b->column;
  });
  return cells;
}

void writeClassic(RecordWriter& w, const std::vector<const PlacedCell*>& cells, int variant) {
  w.begin(kBof);
  w.put16(classicVersion(variant));
  w.end();
  int lastRow = 0, lastColumn = 0;
  for (const PlacedCell* p : cells) {
    lastRow = std::max(lastRow, p->row);
    lastColumn = std::max(lastColumn, p->column);
  }
  w.begin(kRange);
  for (int v : {0, 0, lastColumn, lastRow}) w.put16(v);
  w.end();
  for (const PlacedCell* p : cells) {
    const SheetCell& c = p->cell;
    const bool integer = fitsInteger16(c, -32768, 32767);
    w.begin(c.kind == SheetCell::kText ? kLabel : integer ? kInteger : kNumber);
    w.put8(kDefaultFormat);
    w.put16(p->column);
    w.put16(p->row);
    if (c.kind == SheetCell::kText)
      w.putLabel(c.text);
    else if (integer)
      w.put16(static_cast<int>(c.number));
    else
      w.putReal8(c.number);
    w.end();
  }
}

void writeRelease3(RecordWriter& w, const std::vector<const PlacedCell*>& cells, const std::string& sheetName) {
  int lastRow = 0, lastColumn = 0;
  for (const PlacedCell* p : cells) {
    lastRow = std::max(lastRow, p->row);
    lastColumn = std::max(lastColumn, p->column);
  }
  // The version, its companion word, the last row, sheet (one) and column, and the fixed
  // bytes release 3 writes.
  w.begin(kBof);
  w.put16(kVersionRelease3);
  w.put16(4);
  w.put16(0);
  w.put16(0);
  w.put16(lastRow);
  w.put8(0);
  w.put8(lastColumn);
  w.put16(0);
  w.put16(0);
  w.put8(1);
  w.put8(2);
  for (int i = 0; i < 8; ++i) w.put8(0);
  w.end();
  // The calculation settings and the sheet's name, as release 3 writes them before the cells
  // (LibreOffice takes a release 3 file for one only when it holds a few records).
  w.begin(kCalcSettings3);
  for (int v : {1, 0, 1}) w.put16(v);
  w.end();
  w.begin(kSheetName3);
  w.put16(kSheetNameTag);
  w.put8(0);
  w.put8(0);
  const std::string name = sheetName.empty() ? sheetLetters(0) : sheetName.substr(0, kLongestSheetName);
  for (char c : name) {
    if (c == 0) break;
    w.put8(static_cast<unsigned char>(c));
  }
  w.put8(0);
  w.end();
  for (const PlacedCell* p : cells) {
    const SheetCell& c = p->cell;
    const bool small = fitsInteger16(c, -16384, 16383);
    w.begin(c.kind == SheetCell::kText ? kLabel3 : small ? kSmallNumber3 : kNumber3);
    w.put16(p->row);
    w.put8(0);
    w.put8(p->column);
    if (c.kind == SheetCell::kText)
      w.putLabel(c.text);
    else if (small)
      w.put16(static_cast<int>(c.number) * 2);
    else
      w.putReal10(c.number);
    w.end();
  }
}

}  // namespace

SheetLimits WksLimits(int variant) { return variant == kWksRelease1 ? SheetLimits{2048, 256} : SheetLimits{8192, 256}; }

int ReadWks(const std::string& path, Workbook& book) {
  const int handle = YOPEN(path.c_str());
  if (handle < 0) {
    FERROR() = 0;
    return 7;
  }
  const std::int64_t length = LenFile(handle);
  if (length < 0) {
    FCLOSE(handle);
    FERROR() = 0;
    return 7;
  }
  if (length > kLargestSheetFile) {
    FCLOSE(handle);
    return 78;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  const std::uint32_t got = bytes.empty() ? 0 : freadHost(handle, 0, bytes.data(), static_cast<std::uint32_t>(length));
  FCLOSE(handle);
  if (got != static_cast<std::uint32_t>(length)) {
    FERROR() = 0;
    return 7;
  }
  return ParseWks(bytes, book);
}

int WriteWks(const Worksheet& sheet, int variant, const std::string& name) {
  if (variant < kWksRelease1 || variant > kWksRelease3) {
    ErrMsg(0);
    return 1;
  }
  const std::vector<const PlacedCell*> cells = cellsToWrite(sheet, WksLimits(variant));
  RecordWriter w;
  if (variant == kWksRelease3)
    writeRelease3(w, cells, sheet.name);
  else
    writeClassic(w, cells, variant);
  w.begin(kEof);
  w.end();
  return WriteScratchFile(name, w.bytes);
}

}  // namespace zor::datmgmt
