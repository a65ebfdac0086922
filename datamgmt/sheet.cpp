#include "datamgmt/sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/fldcnv.h"
#include "datamgmt/vqdfil.h"
#include "library/conv.h"
#include "library/lebytes.h"
#include "library/zorfil.h"

namespace zor::datmgmt {

namespace {

constexpr int kMostTextNumbers = 22, kLeastTextIntegers = 6, kLeastTextLogicals = 1;
constexpr int kMostDecimals = 5, kMostShown = 20, kLeastShown = 8;
constexpr double kLargest2 = 32767, kLargest4 = 2147483647;
// Beyond this many columns an area cannot give 300 variables even with every text paired.
constexpr std::int32_t kMostColumns = 3 * zorfil::kMaxVariables + 1;

// A cell as the type and storage it asks for; kind 0 for a cell that adds nothing (an empty
// text, a number that is none).
struct CellType {
  int type = 0, size = 0;
};

CellType typeOf(const SheetCell& cell) {
  switch (cell.kind) {
    case SheetCell::kLogical: return {kLogical, 1};
    case SheetCell::kInteger: {
      double v = cell.number;
      if (!std::isfinite(v)) return {};
      if (v != std::nearbyint(v) || std::fabs(v) > kLargest4) return {kReal, 8};
      return {kInteger, std::fabs(v) > kLargest2 || cell.size > 2 ? 4 : 2};
    }
    case SheetCell::kReal: return std::isfinite(cell.number) ? CellType{kReal, 8} : CellType{};
    default:
      if (cell.text.empty()) return {};
      return {kText, static_cast<int>(std::min<std::size_t>(cell.text.size(), kMostText))};
  }
}

// What a column's cells add up to: the highest type, the largest size, and which kinds of
// numbers a text column also holds.
struct ColumnType {
  int type = 0, textSize = 0, numberSize = 0;
  bool integers = false, reals = false, logicals = false;
  int whole = 0, decimals = 0;  // digits (and sign) before the point and after it of the widest
  bool tooWide = false;

  void add(const CellType& t, double number) {
    if (t.type == 0) return;
    if (t.type == kInteger || t.type == kReal) show(number);
    integers = integers || t.type == kInteger;
    reals = reals || t.type == kReal;
    logicals = logicals || t.type == kLogical;
    type = std::max(type, t.type);
    int& size = t.type == kText ? textSize : numberSize;
    size = std::max(size, t.size);
  }
  // The fewest decimals (at most 5) that give the number back, and the width with them.
  void show(double x) {
    int d = 0;
    for (double scaled = x; d < kMostDecimals; ++d, scaled *= 10)
      if (std::fabs(scaled - std::nearbyint(scaled)) <= 1e-9 * std::max(1.0, std::fabs(scaled))) break;
    decimals = std::max(decimals, d);
    char text[400];
    int n = std::snprintf(text, sizeof text, "%.0f", x);
    tooWide = tooWide || n > kMostShown;
    whole = std::max(whole, n);
  }
  // The field: a text column at least as wide as its numbers' texts; a real column shown with
  // the decimals its numbers have.
  FieldDesc field() const {
    FieldDesc d;
    d.type = type;
    d.size = numberSize;
    if (type == kReal && whole > 0 && !tooWide) {
      d.decimals = decimals;
      d.width = std::max(whole + decimals + 1, kLeastShown);  // room for the point and the name
    }
    if (type == kText) {
      int least = reals ? kMostTextNumbers : integers ? kLeastTextIntegers : logicals ? kLeastTextLogicals : 1;
      d.size = std::min(std::max(textSize, least), kMostText);
    }
    return d;
  }
};

// The cell's value in the field's type; the field's marker when it does not convert.
void storeCell(const SheetCell& cell, const CellType& t, const FieldDesc& d, std::uint8_t* at) {
  if (t.type == kText) {
    std::string text = cell.text.substr(0, static_cast<std::size_t>(d.size));
    std::memset(at, 0, static_cast<std::size_t>(d.size));
    std::memcpy(at, text.data(), text.size());
    return;
  }
  std::uint8_t value[8] = {};
  int failed = 1;
  if (t.type == kLogical) {
    value[0] = cell.number != 0 ? 1 : 0;
    failed = ConvertField(value, kLogical, 1, at, d.type, d.size);
  } else if (t.type == kInteger) {
    lebytes::store(value, static_cast<std::uint64_t>(static_cast<std::int64_t>(cell.number)), 4);
    failed = ConvertField(value, kInteger, 4, at, d.type, d.size);
  } else if (t.type == kReal) {
    lebytes::store(value, bits8(cell.number), 8);
    failed = ConvertField(value, kReal, 8, at, d.type, d.size);
  }
  if (failed) MissingMarker(at, d.type, d.size);
}

// A field name from a cell of the names row: its text, a number's text, or none.
std::string nameOfCell(const SheetCell& cell) {
  CellType t = typeOf(cell);
  if (t.type == 0) return {};
  if (t.type == kText) {
    std::size_t at = cell.text.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : cell.text.substr(at, 8);
  }
  FieldDesc d;
  d.type = kText;
  d.size = kMostTextNumbers;
  std::uint8_t text[kMostTextNumbers];
  storeCell(cell, t, d, text);
  std::size_t n = 0;
  while (n < sizeof text && text[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(text), std::min<std::size_t>(n, 8));
}

}  // namespace

std::string ColumnLetters(std::int32_t column) {
  std::string letters;
  for (std::int64_t c = std::int64_t{column} + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters;
}

int SheetToVqd(const Workbook& book, const SheetArea& area, int naming, bool caseNames, bool textColumns,
               const std::string& vqdName, int& vqdHandle) {
  vqdHandle = -1;
  const auto sheetCount = static_cast<std::int32_t>(book.sheets.size());
  const std::int32_t firstSheet = std::max(area.firstSheet, 0);
  const std::int32_t lastSheet = std::min(area.lastSheet, sheetCount - 1);
  auto inArea = [&](const PlacedCell& p) {
    return p.row >= area.firstRow && p.row <= area.lastRow && p.column >= area.firstColumn &&
           p.column <= area.lastColumn && p.row >= 0 && p.column >= 0 && typeOf(p.cell).type != 0;
  };
  // The used extent of the area.
  std::int32_t top = SheetArea::kAll, bottom = -1, left = SheetArea::kAll, right = -1;
  for (std::int32_t s = firstSheet; s <= lastSheet; ++s)
    for (const PlacedCell& p : book.sheets[static_cast<std::size_t>(s)].cells)
      if (inArea(p)) {
        top = std::min(top, p.row);
        bottom = std::max(bottom, p.row);
        left = std::min(left, p.column);
        right = std::max(right, p.column);
      }
  if (bottom < 0) {
    ErrMsg(78);
    return 1;
  }
  const bool namesRow = naming == kNamesFromFirstRow;
  const std::int64_t columnCount = std::int64_t{right} - left + 1;

  // Columns typed from their cells (the names row aside); the names row's cells.
  std::map<std::int32_t, ColumnType> types;
  std::map<std::int32_t, std::string> names;
  auto dataRow = [&](std::int32_t row) { return !(namesRow && row == top); };
  if (columnCount <= kMostColumns) {
    for (std::int32_t s = firstSheet; s <= lastSheet; ++s)
      for (const PlacedCell& p : book.sheets[static_cast<std::size_t>(s)].cells) {
        if (!inArea(p)) continue;
        if (dataRow(p.row)) {
          types[p.column].add(typeOf(p.cell), p.cell.number);
        } else if (s == firstSheet) {
          names[p.column] = nameOfCell(p.cell);
        }
      }
  }
  std::int64_t variables = 0;
  for (std::int32_t c = left; columnCount <= kMostColumns && c <= right; ++c) {
    auto it = types.find(c);
    bool text = it == types.end() || it->second.type == kText;
    if ((!text || textColumns) && !(caseNames && c == left)) ++variables;
  }
  if (columnCount > kMostColumns || variables > zorfil::kMaxVariables) {
    ErrMsg(77);
    return 1;
  }

  std::vector<FieldDesc> fields(static_cast<std::size_t>(columnCount));
  for (std::int32_t c = left; c <= right; ++c) {
    FieldDesc& d = fields[static_cast<std::size_t>(c - left)];
    if (auto it = types.find(c); it != types.end()) d = it->second.field();  // an empty column: a 1-character text
    if (naming == kNamesFromSheet) d.setName(ColumnLetters(c));
    if (naming == kNamesFromFirstRow) d.setName(names[c]);
  }
  VqdWriter writer;
  if (writer.open(vqdName, fields, std::string(), "VAR", naming == kNamesPrefixNumber)) return 1;
  const auto& placed = writer.fields();

  // The records, a sheet's rows after another's: each row's cells in place on the missing record.
  std::vector<std::uint8_t> missing(static_cast<std::size_t>(writer.header().recordLength));
  for (const FieldDesc& d : placed) MissingMarker(missing.data() + d.offset, d.type, d.size);
  std::vector<std::uint8_t> record;
  for (std::int32_t s = firstSheet; s <= lastSheet; ++s) {
    std::vector<const PlacedCell*> cells;
    for (const PlacedCell& p : book.sheets[static_cast<std::size_t>(s)].cells)
      if (inArea(p) && p.row <= bottom && p.column <= right && dataRow(p.row)) cells.push_back(&p);
    std::stable_sort(cells.begin(), cells.end(), [](const PlacedCell* a, const PlacedCell* b) { return a->row < b->row; });
    std::size_t next = 0;
    const std::int32_t last = cells.empty() ? -1 : cells.back()->row;  // a sheet's own last row
    for (std::int32_t row = namesRow ? top + 1 : top; row <= last; ++row) {
      record = missing;
      for (; next < cells.size() && cells[next]->row == row; ++next) {
        const PlacedCell& p = *cells[next];
        const FieldDesc& d = placed[static_cast<std::size_t>(p.column - left)];
        storeCell(p.cell, typeOf(p.cell), d, record.data() + d.offset);
      }
      if (writer.append(record.data())) return 1;
    }
  }
  if (writer.finish()) return 1;
  vqdHandle = writer.release();
  return 0;
}

int VqdToSheet(int vqd, bool namesRow, const SheetLimits& limits, Worksheet& sheet) {
  sheet.cells.clear();
  VqdHeader h;
  std::vector<FieldDesc> fields;
  if (ReadVqdHeader(vqd, h) || ReadAllDescriptors(vqd, h, fields)) return 1;
  const std::int32_t first = namesRow ? 1 : 0;
  const auto columns = static_cast<std::int32_t>(std::min<std::int64_t>(h.fields, limits.columns));
  const auto rows = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{h.cases} + first, limits.rows));
  if (columns < h.fields || rows < std::int64_t{h.cases} + first) ErrMsg(89);
  std::vector<std::uint8_t> missing(static_cast<std::size_t>(h.recordLength));
  if (ReadBlock(vqd, missing.data(), h.missingOffset, static_cast<std::uint32_t>(missing.size()))) return 1;
  auto text = [](const std::uint8_t* at, int size) {
    std::size_t n = static_cast<std::size_t>(size);
    while (n > 0 && (at[n - 1] == 0 || at[n - 1] == ' ')) --n;
    return std::string(reinterpret_cast<const char*>(at), n);
  };
  auto place = [&](std::int32_t row, std::int32_t column, SheetCell cell) {
    sheet.cells.push_back(PlacedCell{row, column, std::move(cell)});
  };
  for (std::int32_t c = 0; namesRow && rows > 0 && c < columns; ++c) {
    std::string name = fields[static_cast<std::size_t>(c)].nameText();
    if (!name.empty()) place(0, c, SheetCell{SheetCell::kText, static_cast<int>(name.size()), 0, name});
  }
  const std::int32_t cases = rows - first;
  bool ended = false;
  int failed = ForEachRecord(vqd, h, [&](const std::uint8_t* record, std::int32_t number) {
    if (number > cases) {
      ended = true;
      return 1;
    }
    for (std::int32_t c = 0; c < columns; ++c) {
      const FieldDesc& d = fields[static_cast<std::size_t>(c)];
      if (IsMissingField(record, missing, d)) continue;
      const std::uint8_t* at = record + d.offset;
      const std::int32_t row = number - 1 + first;
      if (d.type == kText) {
        std::string t = text(at, d.size);
        if (!t.empty()) place(row, c, SheetCell{SheetCell::kText, static_cast<int>(t.size()), 0, t});
        continue;
      }
      double x = 0;
      if (!fieldAsReal(at, d.type, d.size, x) || !std::isfinite(x)) continue;
      if (d.type == kLogical) place(row, c, SheetCell{SheetCell::kLogical, 1, x != 0 ? 1.0 : 0.0, {}});
      if (d.type == kInteger) place(row, c, SheetCell{SheetCell::kInteger, std::fabs(x) > kLargest2 ? 4 : 2, x, {}});
      if (d.type == kReal) place(row, c, SheetCell{SheetCell::kReal, 8, x, {}});
    }
    return 0;
  });
  return failed && !ended ? 1 : 0;
}

}  // namespace zor::datmgmt
