// Worksheets as grids of typed cells: what the Excel and Lotus readers give and their writers
// take. The common part turns a chosen range of a sheet into an interchange file (one field a
// column, its type found from its cells) and an interchange file into a sheet to write.
#pragma once
#include <cstdint>
#include <limits>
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

// How an import names the fields of a sheet's columns: the column letters, the texts of the
// area's first row (which then is no case), or "VAR" and the field's number.
enum SheetNaming : int { kNamesFromSheet = 0, kNamesFromFirstRow = 1, kNamesPrefixNumber = 2 };

// The part of a workbook an import takes: sheets, rows and columns from 0, the last ones
// included. Within it the import runs from the first used row and column to the last; the
// rows of several sheets follow one another as cases.
struct SheetArea {
  static constexpr std::int32_t kAll = std::numeric_limits<std::int32_t>::max();
  std::int32_t firstSheet = 0, lastSheet = 0;
  std::int32_t firstRow = 0, lastRow = kAll, firstColumn = 0, lastColumn = kAll;
};

// "A" for column 0, "Z" for 25, "AA" for 26.
std::string ColumnLetters(std::int32_t column);

// The area of the workbook as a new interchange file `vqdName` (a scratch file created
// exclusively), left open in `vqdHandle`: one field a column, typed from its cells. With
// `textColumns` off the text columns count as no variables for the 300-variable limit
// (message 77, nothing written); message 78 for an area without cells.
int SheetToVqd(const Workbook& book, const SheetArea& area, int naming, bool caseNames, bool textColumns,
               const std::string& vqdName, int& vqdHandle);

// The interchange file open on `vqd` as a worksheet within `limits`: a first row of the field
// names when asked, a column a field, a row a record, missing values as empty cells. A file
// beyond the limits gives message 89 and its first segment. 0, or 1 after a read failure.
int VqdToSheet(int vqd, bool namesRow, const SheetLimits& limits, Worksheet& sheet);

}  // namespace zor::datmgmt
