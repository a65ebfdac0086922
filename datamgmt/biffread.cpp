// Excel record streams (see biffread.h). A stream is a run of records, each a 16-bit number, a
// 16-bit length and its bytes. The early worksheets (BIFF2 to BIFF4) are one sheet's records
// between BOF and EOF; the later workbooks (BIFF5 and BIFF8) begin with the globals substream
// (the sheets' names and stream offsets, the shared-string table, the defined names), then a
// BOF..EOF substream for each sheet. Cells become SheetCells by kind: integers (the early
// INTEGER record, whole RK numbers), reals, texts, logicals; errors and blanks give no cell.
#include "datamgmt/biffread.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datamgmt/cfbfile.h"
#include "library/lebytes.h"
#include "platform/cp437.h"

namespace zor::datmgmt {
namespace {

constexpr int kDamaged = 81, kNotWorksheet = 78;
constexpr std::size_t kMostText = 255;

// Record numbers.
enum : std::uint16_t {
  kBlank2 = 0x0001, kInteger2 = 0x0002, kNumber2 = 0x0003, kLabel2 = 0x0004, kBoolErr2 = 0x0005,
  kFormula = 0x0006, kString2 = 0x0007, kBof2 = 0x0009, kEof = 0x000A, kExternSheet = 0x0017,
  kName = 0x0018, kArray2 = 0x0021, kFilePass = 0x002F, kTable2 = 0x0036, kContinue = 0x003C,
  kCodePage = 0x0042, kBoundSheet = 0x0085, kMulRk = 0x00BD, kRString = 0x00D6, kSst = 0x00FC,
  kLabelSst = 0x00FD, kSupBook = 0x01AE, kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205,
  kFormula3 = 0x0206, kString = 0x0207, kBof3 = 0x0209, kArray = 0x0221, kTable = 0x0236,
  kRk = 0x027E, kFormula4 = 0x0406, kBof4 = 0x0409, kShrFmla = 0x04BC, kBof = 0x0809,
};

enum : std::uint16_t { kGlobals = 0x0005, kWorksheetStream = 0x0010 };

struct Damaged {};

using lebytes::f64;
using lebytes::u16;
using lebytes::u32;

bool isBof(std::uint32_t id) { return id == kBof2 || id == kBof3 || id == kBof4 || id == kBof; }

struct Record {
  std::uint32_t id = 0;
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
  std::size_t at = 0;  // stream offset of its header
};

// The records of a stream in order; a header or a body past the stream's end is damage.
class Records {
 public:
  Records(const std::vector<std::uint8_t>& s, std::size_t from) : s_(s), pos_(from) {}
  bool next(Record& r) {
    if (pos_ >= s_.size()) return false;
    if (s_.size() - pos_ < 4) throw Damaged{};
    r.at = pos_;
    r.id = u16(s_.data() + pos_);
    r.length = u16(s_.data() + pos_ + 2);
    if (s_.size() - pos_ - 4 < r.length) throw Damaged{};
    r.data = s_.data() + pos_ + 4;
    pos_ += 4 + r.length;
    return true;
  }
  bool peek(std::uint32_t id) const { return pos_ + 2 <= s_.size() && u16(s_.data() + pos_) == id; }

 private:
  const std::vector<std::uint8_t>& s_;
  std::size_t pos_;
};

void need(const Record& r, std::size_t bytes) {
  if (r.length < bytes) throw Damaged{};
}

// A record and its CONTINUE records read as one run of bytes, with the later workbooks' rule
// for split strings: characters that go on in the next record are led by a new flags byte.
class Segments {
 public:
  void add(const std::uint8_t* p, std::size_t n) { parts_.push_back({p, n}); }
  bool atEnd() {
    settle();
    return part_ >= parts_.size();
  }
  std::uint8_t byte() {
    settle();
    if (part_ >= parts_.size()) throw Damaged{};
    return parts_[part_].first[pos_++];
  }
  std::uint32_t word() {
    const std::uint32_t a = byte();
    return a | std::uint32_t{byte()} << 8;
  }
  std::uint32_t dword() {
    const std::uint32_t a = word();
    return a | word() << 16;
  }
  void skip(std::uint64_t n) {
    while (n > 0) {
      settle();
      if (part_ >= parts_.size()) throw Damaged{};
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[part_].second - pos_));
      pos_ += take;
      n -= take;
    }
  }
  // `count` characters, one or two bytes each by `wide`, as code points.
  void chars(std::size_t count, bool wide, std::u32string& out) {
    for (std::size_t got = 0; got < count; ++got) {
      if (part_ < parts_.size() && pos_ == parts_[part_].second) {
        ++part_;
        pos_ = 0;
        if (part_ >= parts_.size() || parts_[part_].second == 0) throw Damaged{};
        wide = (parts_[part_].first[pos_++] & 1) != 0;
      }
      out += wide ? static_cast<char32_t>(word()) : static_cast<char32_t>(byte());
    }
  }

 private:
  // Steps over exhausted parts.
  void settle() {
    while (part_ < parts_.size() && pos_ == parts_[part_].second) {
      ++part_;
      pos_ = 0;
    }
  }
  std::vector<std::pair<const std::uint8_t*, std::size_t>> parts_;
  std::size_t part_ = 0, pos_ = 0;
};

// Windows code page 1252 from 80h to 9Fh (0 where it has no character).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::uint8_t toCp437(char32_t c) {
  if (c < 0x20) return ' ';  // line breaks and tabs inside a cell
  return platform::unicodeToCp437(c);
}

struct SheetEntry {
  std::uint32_t offset = 0;
  int type = 0;
  std::string name;
};

struct RawName {
  std::string name;
  std::vector<std::uint8_t> formula;
};

class BiffReader {
 public:
  explicit BiffReader(const std::vector<std::uint8_t>& stream) : s_(stream) {}

  int read(Workbook& book) {
    Records recs(s_, 0);
    Record bof;
    if (!recs.next(bof) || !isBof(bof.id) || bof.length < 4) return kDamaged;
    version_ = bof.id == kBof2 ? 2 : bof.id == kBof3 ? 3 : bof.id == kBof4 ? 4 : u16(bof.data) >= 0x0600 ? 8 : 5;
    const std::uint32_t type = u16(bof.data + 2);
    if (type == kWorksheetStream) {
      book.sheets.emplace_back();
      readSheet(0, book.sheets.back());
      return 0;
    }
    if (type != kGlobals || version_ < 5) return kNotWorksheet;
    readGlobals(recs);
    std::vector<int> sheetIndex(sheets_.size(), -1);
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
      if (sheets_[i].type != 0) continue;
      Worksheet sheet;
      sheet.name = sheets_[i].name;
      if (!readSheet(sheets_[i].offset, sheet)) continue;
      sheetIndex[i] = static_cast<int>(book.sheets.size());
      book.sheets.push_back(std::move(sheet));
    }
    if (book.sheets.empty()) return kNotWorksheet;
    for (const RawName& n : names_) addName(n, sheetIndex, book.names);
    return 0;
  }

 private:
  // The globals substream up to its EOF.
  void readGlobals(Records& recs) {
    Record r;
    while (recs.next(r)) {
      switch (r.id) {
        case kEof: return;
        case kFilePass: throw Damaged{};  // encrypted
        case kCodePage: need(r, 2); codePage_ = u16(r.data); break;
        case kBoundSheet: readBoundSheet(r); break;
        case kSst: readSst(r, recs); break;
        case kName: readName(r); break;
        case kSupBook: supBooks_.push_back(r.length == 4 && u16(r.data + 2) == 0x0401); break;
        case kExternSheet:
          if (version_ == 8) {
            need(r, 2);
            const std::size_t count = u16(r.data);
            need(r, 2 + 6 * count);
            for (std::size_t i = 0; i < count; ++i) {
              const std::uint8_t* p = r.data + 2 + 6 * i;
              externs_.push_back({u16(p), u16(p + 2), u16(p + 4)});
            }
          }
          break;
        default: break;
      }
    }
    throw Damaged{};  // no EOF
  }

  void readBoundSheet(const Record& r) {
    need(r, 7);
    SheetEntry e;
    e.offset = u32(r.data);
    e.type = r.data[5];
    Segments seg;
    seg.add(r.data + 6, r.length - 6);
    const std::size_t count = seg.byte();
    e.name = version_ == 8 ? unicodeText(seg, count) : byteText(seg, count);
    sheets_.push_back(std::move(e));
  }

  // The shared strings: a count, then strings that may go on in CONTINUE records.
  void readSst(const Record& r, Records& recs) {
    need(r, 8);
    Segments seg;
    seg.add(r.data, r.length);
    Record c;
    while (recs.peek(kContinue) && recs.next(c)) seg.add(c.data, c.length);
    seg.skip(4);
    const std::uint32_t count = seg.dword();
    for (std::uint32_t i = 0; i < count && !seg.atEnd(); ++i) sst_.push_back(richText(seg, seg.word()));
  }

  void readName(const Record& r) {
    if (version_ < 5) return;
    need(r, 14);
    const std::uint32_t flags = u16(r.data);
    const std::size_t nameLength = r.data[3], formulaLength = u16(r.data + 4);
    const std::uint8_t* p = r.data + 14;
    const std::size_t left = r.length - 14;
    if (nameLength == 0) return;
    std::size_t nameBytes = nameLength;
    if (version_ == 8) {
      need(r, 15);
      nameBytes = 1 + nameLength * ((p[0] & 1) ? 2 : 1);
    }
    if (left < nameBytes || left - nameBytes < formulaLength) throw Damaged{};
    // Hidden, function, macro and built-in names are no ranges of the user's.
    if (flags & 0x002F) return;
    RawName n;
    Segments seg;
    seg.add(p, nameBytes);
    n.name = version_ == 8 ? unicodeText(seg, nameLength) : byteText(seg, nameLength);
    n.formula.assign(p + nameBytes, p + nameBytes + formulaLength);
    names_.push_back(std::move(n));
  }

  // A simple name: one 3D reference to a cell or an area of this workbook's worksheets.
  void addName(const RawName& n, const std::vector<int>& sheetIndex, std::vector<NamedRange>& out) const {
    const std::vector<std::uint8_t>& f = n.formula;
    if (f.empty() || n.name.empty()) return;
    const std::uint8_t token = f[0];
    const bool area = token == 0x3B || token == 0x5B || token == 0x7B;
    const bool cell = token == 0x3A || token == 0x5A || token == 0x7A;
    if (!area && !cell) return;
    std::uint32_t firstSheet = 0, lastSheet = 0, firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    const std::uint8_t* p = f.data() + 1;
    if (version_ == 8) {
      if (f.size() != (area ? 11u : 7u)) return;
      const std::uint32_t xti = u16(p);
      if (xti >= externs_.size()) return;
      const Extern& e = externs_[xti];
      if (e.book >= supBooks_.size() || !supBooks_[e.book]) return;
      firstSheet = e.first;
      lastSheet = e.last;
      firstRow = u16(p + 2);
      lastRow = area ? u16(p + 4) : firstRow;
      firstCol = u16(p + (area ? 6 : 4)) & 0xFF;
      lastCol = area ? u16(p + 8) & 0xFF : firstCol;
    } else {
      if (f.size() != (area ? 21u : 18u)) return;
      if ((u16(p) & 0x8000) == 0) return;  // a reference into another workbook
      firstSheet = u16(p + 10);
      lastSheet = u16(p + 12);
      firstRow = u16(p + 14) & 0x3FFF;
      lastRow = area ? u16(p + 16) & 0x3FFF : firstRow;
      firstCol = p[area ? 18 : 16];
      lastCol = area ? p[19] : firstCol;
    }
    if (firstSheet >= sheetIndex.size() || lastSheet >= sheetIndex.size()) return;
    if (sheetIndex[firstSheet] < 0 || sheetIndex[lastSheet] < 0) return;
    NamedRange range;
    range.name = n.name;
    range.firstSheet = sheetIndex[firstSheet];
    range.lastSheet = sheetIndex[lastSheet];
    range.firstRow = static_cast<std::int32_t>(std::min(firstRow, lastRow));
    range.lastRow = static_cast<std::int32_t>(std::max(firstRow, lastRow));
    range.firstColumn = static_cast<std::int32_t>(std::min(firstCol, lastCol));
    range.lastColumn = static_cast<std::int32_t>(std::max(firstCol, lastCol));
    if (range.firstSheet > range.lastSheet) std::swap(range.firstSheet, range.lastSheet);
    out.push_back(std::move(range));
  }

  // One sheet's substream from its BOF at `offset`; false when it is no worksheet.
  bool readSheet(std::size_t offset, Worksheet& sheet) {
    Records recs(s_, offset);
    Record r;
    if (!recs.next(r) || !isBof(r.id)) throw Damaged{};
    need(r, 4);
    if (u16(r.data + 2) != kWorksheetStream) return false;
    cells_ = &sheet;
    places_.clear();
    pendingString_ = false;
    int depth = 0;  // substreams inside the sheet (embedded charts)
    while (recs.next(r)) {
      if (isBof(r.id)) {
        ++depth;
        continue;
      }
      if (r.id == kEof) {
        if (depth-- == 0) return true;
        continue;
      }
      if (depth == 0) cellRecord(r, recs);
    }
    throw Damaged{};  // no EOF
  }

  void cellRecord(const Record& r, Records& recs) {
    const std::uint8_t* d = r.data;
    switch (r.id) {
      case kCodePage: need(r, 2); codePage_ = u16(d); return;
      case kFilePass: throw Damaged{};
      case kInteger2: need(r, 9); place(d, integer(u16(d + 7))); break;
      case kNumber2: need(r, 15); place(d, real(f64(d + 7))); break;
      case kNumber: need(r, 14); place(d, real(f64(d + 6))); break;
      case kRk: need(r, 10); place(d, rk(u32(d + 6))); break;
      case kMulRk: {
        need(r, 6);
        const std::size_t count = (r.length - 6) / 6;
        if ((r.length - 6) % 6 != 0) throw Damaged{};
        for (std::size_t i = 0; i < count; ++i)
          place(u16(d), u16(d + 2) + static_cast<std::uint32_t>(i), rk(u32(d + 4 + 6 * i + 2)));
        break;
      }
      case kBoolErr2: need(r, 9); boolErr(d, d[7], d[8]); break;
      case kBoolErr: need(r, 8); boolErr(d, d[6], d[7]); break;
      case kLabel2: {
        need(r, 8);
        Segments seg;
        seg.add(d + 8, r.length - 8);
        place(d, label(byteText(seg, d[7]), false));
        break;
      }
      case kLabel:
      case kRString: {
        need(r, 8);
        Segments seg;
        seg.add(d + 6, r.length - 6);
        const std::size_t count = seg.word();
        place(d, label(version_ == 8 ? richText(seg, count) : byteText(seg, count), false));
        break;
      }
      case kLabelSst: {
        need(r, 10);
        const std::uint32_t index = u32(d + 6);
        if (index >= sst_.size()) throw Damaged{};
        place(d, label(sst_[index], false));
        break;
      }
      case kFormula:
      case kFormula3:
      case kFormula4: formula(r); return;
      case kString2:
      case kString: formulaString(r, recs); return;
      case kArray2: case kArray: case kShrFmla: case kTable2: case kTable: case kContinue: return;
      default: break;
    }
    pendingString_ = false;
  }

  // A formula's cached result: a number, a boolean, or a text in the next STRING record.
  void formula(const Record& r) {
    const std::size_t at = version_ == 2 && r.id == kFormula ? 7 : 6;
    need(r, at + 8);
    const std::uint8_t* v = r.data + at;
    pendingString_ = false;
    if (u16(v + 6) != 0xFFFF) {
      place(r.data, real(f64(v)));
      return;
    }
    switch (v[0]) {
      case 0:
        pendingString_ = true;
        pendingRow_ = u16(r.data);
        pendingColumn_ = u16(r.data + 2);
        break;
      case 1: place(r.data, logical(v[2] != 0)); break;
      default: break;  // an error or an empty text
    }
  }

  void formulaString(const Record& r, Records& recs) {
    Segments seg;
    seg.add(r.data, r.length);
    Record c;
    while (recs.peek(kContinue) && recs.next(c)) seg.add(c.data, c.length);
    std::string text;
    if (r.id == kString2) text = byteText(seg, seg.byte());
    else if (version_ == 8) text = richText(seg, seg.word());
    else text = byteText(seg, seg.word());
    if (pendingString_) place(pendingRow_, pendingColumn_, label(std::move(text), true));
    pendingString_ = false;
  }

  void boolErr(const std::uint8_t* d, std::uint8_t value, std::uint8_t isError) {
    if (isError == 0) place(d, logical(value != 0));
  }

  // Texts: bytes in the file's code page (BIFF2 to BIFF5), or BIFF8's Unicode strings.
  std::string byteText(Segments& seg, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = seg.byte();
      if (codePage_ == 437) out += static_cast<char>(b < 0x20 ? ' ' : b);
      else if (b >= 0x80 && b < 0xA0) out += static_cast<char>(toCp437(kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : '?'));
      else out += static_cast<char>(toCp437(b));
    }
    return out;
  }
  std::string unicodeText(Segments& seg, std::size_t count) {
    const std::uint8_t flags = seg.byte();
    std::u32string chars;
    seg.chars(count, (flags & 1) != 0, chars);
    return cp437(chars);
  }
  // A Unicode string whose flags may announce formatting runs and phonetic text after it.
  std::string richText(Segments& seg, std::size_t count) {
    const std::uint8_t flags = seg.byte();
    const std::uint32_t runs = (flags & 0x08) ? seg.word() : 0;
    const std::uint32_t phonetic = (flags & 0x04) ? seg.dword() : 0;
    std::u32string chars;
    seg.chars(count, (flags & 1) != 0, chars);
    seg.skip(std::uint64_t{runs} * 4 + phonetic);
    return cp437(chars);
  }
  static std::string cp437(const std::u32string& chars) {
    std::string out;
    out.reserve(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
      char32_t c = chars[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < chars.size() && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (chars[++i] - 0xDC00);
      out += static_cast<char>(toCp437(c));
    }
    return out;
  }

  static SheetCell integer(double v) {
    SheetCell c;
    c.kind = SheetCell::kInteger;
    c.size = std::abs(v) <= 32767 ? 2 : 4;
    c.number = v;
    return c;
  }
  static SheetCell real(double v) {
    SheetCell c;
    c.kind = SheetCell::kReal;
    c.size = 8;
    c.number = v;
    return c;
  }
  static SheetCell logical(bool v) {
    SheetCell c;
    c.kind = SheetCell::kLogical;
    c.size = 1;
    c.number = v ? 1 : 0;
    return c;
  }
  // A label (its length, at most 255) or a formula's text (255).
  static SheetCell label(std::string text, bool formulaResult) {
    SheetCell c;
    c.kind = SheetCell::kText;
    if (text.size() > kMostText) text.resize(kMostText);
    c.size = formulaResult ? static_cast<int>(kMostText) : static_cast<int>(text.size());
    c.text = std::move(text);
    return c;
  }
  // An RK number: 30 bits of an integer or the high bits of a double, either perhaps / 100.
  static SheetCell rk(std::uint32_t v) {
    const bool hundredths = (v & 1) != 0;
    if (v & 2) {
      const double whole = static_cast<double>(static_cast<std::int32_t>(v) >> 2);
      return hundredths ? real(whole / 100) : integer(whole);
    }
    const double d = std::bit_cast<double>(std::uint64_t{v & 0xFFFFFFFCu} << 32);
    return real(hundredths ? d / 100 : d);
  }

  void place(const std::uint8_t* d, SheetCell cell) { place(u16(d), u16(d + 2), std::move(cell)); }
  // An empty text is no cell; a second cell in one place replaces the first.
  void place(std::uint32_t row, std::uint32_t column, SheetCell cell) {
    if (cell.kind == SheetCell::kText && cell.text.empty()) return;
    const std::uint64_t key = std::uint64_t{row} << 32 | column;
    auto [it, fresh] = places_.try_emplace(key, cells_->cells.size());
    PlacedCell placed{static_cast<std::int32_t>(row), static_cast<std::int32_t>(column), std::move(cell)};
    if (fresh) cells_->cells.push_back(std::move(placed));
    else cells_->cells[it->second] = std::move(placed);
  }

  struct Extern {
    std::uint32_t book, first, last;
  };

  const std::vector<std::uint8_t>& s_;
  int version_ = 2;
  std::uint32_t codePage_ = 1252;
  std::vector<SheetEntry> sheets_;
  std::vector<std::string> sst_;
  std::vector<RawName> names_;
  std::vector<bool> supBooks_;
  std::vector<Extern> externs_;
  Worksheet* cells_ = nullptr;
  std::unordered_map<std::uint64_t, std::size_t> places_;
  bool pendingString_ = false;
  std::uint32_t pendingRow_ = 0, pendingColumn_ = 0;
};

// The file begins with a BOF record of a plausible length.
bool startsWithBof(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && isBof(u16(data)) && u16(data + 2) >= 4 && u16(data + 2) <= 20;
}

}  // namespace

std::string Cp1252Text(const std::string& cp437) {
  std::string out;
  for (const char ch : cp437) {
    const auto b = static_cast<std::uint8_t>(ch);
    const char32_t c = b < 0x80 ? b : platform::cp437ToUnicode(b);
    std::uint8_t w = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) w = static_cast<std::uint8_t>(c);
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] != 0 && kCp1252High[i] == c) w = static_cast<std::uint8_t>(0x80 + i);
    out += static_cast<char>(w);
  }
  return out;
}

int ReadXlsBytes(const std::uint8_t* data, std::size_t size, Workbook& book) {
  book = Workbook{};
  std::vector<std::uint8_t> stream;
  switch (ReadCfbStream(data, size, {"Workbook", "Book"}, stream)) {
    case CfbResult::kFound: break;
    case CfbResult::kDamaged: return kDamaged;
    case CfbResult::kNoStream: return kNotWorksheet;
    case CfbResult::kNotCompound:
      if (!startsWithBof(data, size)) return kNotWorksheet;
      stream.assign(data, data + size);
      break;
  }
  try {
    const int result = BiffReader(stream).read(book);
    if (result != 0) book = Workbook{};
    return result;
  } catch (const Damaged&) {
    book = Workbook{};
    return kDamaged;
  }
}

}  // namespace zor::datmgmt
