// Lotus 1-2-3 and Symphony worksheets: a file read whole and handed to the record reader
// (wksread.*), and a worksheet written in each export variant.
#include "wksfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dmmsg.h"
#include "library/lebytes.h"
#include "vqdfil.h"
#include "wksread.h"

namespace zor::datmgmt {
namespace {

using namespace lotus;

// Far above what a worksheet of the largest size takes; a larger file is no worksheet.
constexpr std::int64_t kLargestSheetFile = std::int64_t{64} << 20;
constexpr std::size_t kLongestSheetName = 15;
constexpr std::uint8_t kDefaultFormat = 0xFF;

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
  void put16(int v) { lebytes::append(bytes, static_cast<std::uint64_t>(v), 2); }
  void put64(std::uint64_t v) { lebytes::append(bytes, v, 8); }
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
  const std::string name = sheetName.empty() ? SheetLetters(0) : sheetName.substr(0, kLongestSheetName);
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
  std::vector<std::uint8_t> bytes;
  if (int failed = ReadWholeSource(path, kLargestSheetFile, bytes)) return failed;
  return ReadWksBytes(bytes.data(), bytes.size(), book);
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
