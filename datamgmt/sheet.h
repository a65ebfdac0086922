// Worksheets as grids of typed cells: what the Excel and Lotus readers give and their writers
// take. The common part turns a chosen range of a sheet into an interchange file (one field a
// column, its type found from its cells) and an interchange file into a sheet to write.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zor::datmgmt {

struct SheetCell {
  enum Kind : std::uint8_t { kLogical = 1, kInteger = 2, kReal = 3, kText = 4 };
  Kind kind = kReal;
  int size = 8;          // storage bytes the cell asks: integers 2 or 4, reals 8, logicals 1, texts their length
  double number = 0;     // logicals 0 or 1
  std::string text;      // texts, without a Lotus alignment prefix
};

struct PlacedCell {
  std::int32_t row = 0, column = 0;  // from 0
  SheetCell cell;
};

struct Worksheet {
  std::string name;
  std::vector<PlacedCell> cells;  // any order; one cell a place
};

// A named range of a workbook; rows, columns and sheets from 0, the last ones included.
struct NamedRange {
  std::string name;
  std::int32_t firstSheet = 0, lastSheet = 0;
  std::int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
};

struct Workbook {
  std::vector<Worksheet> sheets;  // three-dimensional files have more than one
  std::vector<NamedRange> names;
};

// What a worksheet format can hold; an export beyond it writes the first segment.
struct SheetLimits {
  std::int32_t rows = 0, columns = 0;
};

}  // namespace zor::datmgmt
