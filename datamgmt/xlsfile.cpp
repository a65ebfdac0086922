// Excel worksheets (see xlsfile.h): the reader is biffread (with cfbfile for the compound
// document); the writer gives the early worksheet: BOF, CODEPAGE (1252: gnumeric reads
// every early worksheet's texts so, whatever the record says), FORMAT, FONT and XF (gnumeric wants a cell format, python3-xlrd its number
// format), DIMENSIONS, one INTEGER, NUMBER, LABEL or BOOLERR record a cell in row order, EOF.
// Cells name that one cell format (three zero attribute bytes).
#include "datamgmt/xlsfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "datamgmt/biffread.h"
#include "datamgmt/vqdfil.h"
#include "library/lebytes.h"

namespace zor::datmgmt {
namespace {

// Far above what a worksheet of the largest size takes; a larger file is no worksheet.
constexpr std::int64_t kLargestXlsFile = std::int64_t{1} << 30;


class RecordWriter {
 public:
  void record(std::uint16_t id, const std::vector<std::uint8_t>& body) {
    put16(id);
    put16(static_cast<std::uint16_t>(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  void put16(std::uint16_t v) { lebytes::append(bytes_, v, 2); }
  std::vector<std::uint8_t> bytes_;
};

void add16(std::vector<std::uint8_t>& b, std::uint32_t v) { lebytes::append(b, v, 2); }
void addDouble(std::vector<std::uint8_t>& b, double v) { lebytes::append(b, std::bit_cast<std::uint64_t>(v), 8); }

// Row, column and the three attribute bytes that lead every cell record.
std::vector<std::uint8_t> cellHead(const PlacedCell& c) {
  std::vector<std::uint8_t> b;
  add16(b, static_cast<std::uint32_t>(c.row));
  add16(b, static_cast<std::uint32_t>(c.column));
  b.insert(b.end(), 3, 0);
  return b;
}

void writeCell(RecordWriter& out, const PlacedCell& c) {
  std::vector<std::uint8_t> b = cellHead(c);
  const double v = c.cell.number;
  switch (c.cell.kind) {
    case SheetCell::kLogical:
      b.push_back(v != 0 ? 1 : 0);
      b.push_back(0);
      out.record(0x0005, b);
      return;
    case SheetCell::kText: {
      const std::string text = Cp1252Text(c.cell.text.substr(0, 255));
      b.push_back(static_cast<std::uint8_t>(text.size()));
      b.insert(b.end(), text.begin(), text.end());
      out.record(0x0004, b);
      return;
    }
    case SheetCell::kInteger:
      // The early INTEGER record holds 0 to 65535; other whole numbers go as NUMBER.
      if (v >= 0 && v <= 65535 && v == std::floor(v)) {
        add16(b, static_cast<std::uint32_t>(v));
        out.record(0x0002, b);
        return;
      }
      [[fallthrough]];
    case SheetCell::kReal:
      addDouble(b, v);
      out.record(0x0003, b);
      return;
  }
}

}  // namespace

int ReadXls(const std::string& path, Workbook& book) {
  book = Workbook{};
  std::vector<std::uint8_t> bytes;
  if (int failed = ReadWholeSource(path, kLargestXlsFile, bytes)) return failed;
  return ReadXlsBytes(bytes.data(), bytes.size(), book);
}

int WriteXls(const Worksheet& sheet, const std::string& name) {
  std::vector<const PlacedCell*> cells;
  for (const PlacedCell& c : sheet.cells)
    if (c.row >= 0 && c.row < kXlsLimits.rows && c.column >= 0 && c.column < kXlsLimits.columns &&
        !(c.cell.kind == SheetCell::kText && c.cell.text.empty()))
      cells.push_back(&c);
  std::sort(cells.begin(), cells.end(), [](const PlacedCell* a, const PlacedCell* b) {
    return a->row != b->row ? a->row < b->row : a->column < b->column;
  });
  RecordWriter out;
  out.record(0x0009, {0x02, 0x00, 0x10, 0x00});  // BOF: a worksheet
  out.record(0x0042, {0xE4, 0x04});              // CODEPAGE 1252
  // One number format ("General"), one font (10 points, plain, "Arial") and the cell format
  // of both, which every cell names.
  out.record(0x001E, {7, 'G', 'e', 'n', 'e', 'r', 'a', 'l'});
  out.record(0x0031, {0xC8, 0x00, 0x00, 0x00, 5, 'A', 'r', 'i', 'a', 'l'});
  out.record(0x0043, {0, 0, 0, 0});
  std::vector<std::uint8_t> dimensions;
  if (cells.empty()) {
    dimensions.assign(8, 0);
  } else {
    std::int32_t lastColumn = 0, firstColumn = kXlsLimits.columns;
    for (const PlacedCell* c : cells) {
      firstColumn = std::min(firstColumn, c->column);
      lastColumn = std::max(lastColumn, c->column);
    }
    add16(dimensions, static_cast<std::uint32_t>(cells.front()->row));
    add16(dimensions, static_cast<std::uint32_t>(cells.back()->row + 1));
    add16(dimensions, static_cast<std::uint32_t>(firstColumn));
    add16(dimensions, static_cast<std::uint32_t>(lastColumn + 1));
  }
  out.record(0x0000, dimensions);
  for (const PlacedCell* c : cells) writeCell(out, *c);
  out.record(0x000A, {});
  return WriteScratchFile(name, out.bytes());
}

}  // namespace zor::datmgmt
