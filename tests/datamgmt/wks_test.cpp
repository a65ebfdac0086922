// Lotus 1-2-3 and Symphony worksheets: files built here from the published record layouts
// (release 1, release 2, Symphony, and a three-dimensional release 3 file) read to their
// cells, names and sheets; damaged files give message 78 and nothing read past a buffer; every
// export variant is opened by gnumeric's ssconvert and libwps's wks2csv with the same values.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "datamgmt/impexp.h"
#include "datamgmt/wksfile.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/peer_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

// Lotus records written byte by byte from the published layouts: type, body length, body.
class Lotus {
 public:
  Lotus& u8(int v) {
    bytes_.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  Lotus& u16(int v) { return u8(v).u8(v >> 8); }
  Lotus& f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) u8(static_cast<int>(bits >> (8 * i)));
    return *this;
  }
  // The 80-bit extended real of release 3: 64-bit mantissa with its leading one, 15-bit
  // exponent biased by 16383, sign in the top bit.
  Lotus& f80(double v) {
    if (v == 0) return u16(0).u16(0).u16(0).u16(0).u16(0);
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
    for (int i = 0; i < 8; ++i) u8(static_cast<int>(mantissa >> (8 * i)));
    return u16((e - 1 + 16383) | (v < 0 ? 0x8000 : 0));
  }
  Lotus& raw(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  Lotus& cstr(const std::string& s) { return raw(s).u8(0); }
  Lotus& name16(const std::string& s) { return raw(s + std::string(16 - s.size(), '\0')); }
  Lotus& record(int type, const Lotus& body) {
    u16(type).u16(static_cast<int>(body.bytes_.size()));
    bytes_ += body.bytes_;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Cells of the first family: format byte, column, row.
Lotus at(int column, int row) { return Lotus().u8(0xFF).u16(column).u16(row); }
// Cells of release 3: row, sheet, column.
Lotus at3(int sheet, int row, int column) { return Lotus().u16(row).u8(sheet).u8(column); }

std::string classicFile(int version) {
  Lotus f;
  f.record(0x00, Lotus().u16(version));
  f.record(0x06, Lotus().u16(0).u16(0).u16(3).u16(5));
  f.record(0x0F, at(0, 0).cstr("'Left"));
  f.record(0x0F, at(1, 0).cstr("\"Right"));
  f.record(0x0F, at(2, 0).cstr("^Centre"));
  f.record(0x0F, at(3, 0).cstr("\\-"));
  f.record(0x0F, at(0, 1).cstr("|hidden"));
  f.record(0x0F, at(1, 1).cstr("bare"));
  f.record(0x0F, at(2, 1).cstr("'"));  // an empty label adds nothing
  f.record(0x0C, Lotus().u8(0xFF).u16(3).u16(1));  // BLANK
  f.record(0x0D, at(0, 2).u16(-42));
  f.record(0x0E, at(1, 2).f64(3.25));
  // FORMULA: its value, the formula's length, then the formula (constants, operators, return).
  f.record(0x10, at(2, 2).f64(7.5).u16(15).u8(0x05).u16(1).u8(0x00).f64(2.0).u8(0x0B).u8(0x09).u8(0x03));
  // A formula with a text result: the value is a NaN, the text follows as STRING.
  f.record(0x10, at(3, 2).f64(std::nan("")).u16(1).u8(0x03));
  f.record(0x33, at(3, 2).cstr("txt"));
  f.record(0x0B, Lotus().name16("PRICES").u16(1).u16(2).u16(3).u16(5));
  f.record(0x2F, Lotus().u8(1));  // a record the reader passes over
  if (version == 0x0405) f.record(0x47, Lotus().name16("ONE").u16(2).u16(4).u16(9).u16(9).u8(1));
  f.record(0x0D, at(3, 5).u16(32767));
  f.record(0x01, Lotus());
  return f.bytes();
}

const SheetCell* cellAt(const Worksheet& s, int row, int column) {
  for (const PlacedCell& p : s.cells)
    if (p.row == row && p.column == column) return &p.cell;
  return nullptr;
}

struct Expected {
  int row, column;
  SheetCell::Kind kind;
  int size;
  double number;
  std::string text;
};

void expectCells(const Worksheet& s, const std::vector<Expected>& cells) {
  EXPECT_EQ(s.cells.size(), cells.size());
  for (const Expected& e : cells) {
    const SheetCell* c = cellAt(s, e.row, e.column);
    ASSERT_NE(c, nullptr) << "row " << e.row << " column " << e.column;
    EXPECT_EQ(c->kind, e.kind) << "row " << e.row << " column " << e.column;
    EXPECT_EQ(c->size, e.size) << "row " << e.row << " column " << e.column;
    if (e.kind == SheetCell::kText)
      EXPECT_EQ(c->text, e.text);
    else
      EXPECT_EQ(c->number, e.number) << "row " << e.row << " column " << e.column;
  }
}

// Name, sheets, rows and columns.
void expectName(const NamedRange& n, const NamedRange& e) {
  EXPECT_EQ(n.name, e.name);
  EXPECT_EQ(std::tie(n.firstSheet, n.lastSheet, n.firstRow, n.lastRow, n.firstColumn, n.lastColumn),
            std::tie(e.firstSheet, e.lastSheet, e.firstRow, e.lastRow, e.firstColumn, e.lastColumn))
      << n.name;
}

class LotusFile : public DataManagerTest {
 protected:
  int read(const std::string& bytes, Workbook& book) {
    TempDir::write("in.wk", bytes);
    return ReadWks("in.wk", book);
  }
};

TEST_F(LotusFile, EveryEarlyVariantReadsToItsCells) {
  for (int version : {0x0404, 0x0406, 0x0405}) {
    SCOPED_TRACE(version);
    Workbook book;
    ASSERT_EQ(read(classicFile(version), book), 0);
    ASSERT_EQ(book.sheets.size(), 1u);
    expectCells(book.sheets[0], {{0, 0, SheetCell::kText, 4, 0, "Left"},
                                 {0, 1, SheetCell::kText, 5, 0, "Right"},
                                 {0, 2, SheetCell::kText, 6, 0, "Centre"},
                                 {0, 3, SheetCell::kText, 1, 0, "-"},
                                 {1, 0, SheetCell::kText, 6, 0, "hidden"},
                                 {1, 1, SheetCell::kText, 4, 0, "bare"},
                                 {2, 0, SheetCell::kInteger, 2, -42, ""},
                                 {2, 1, SheetCell::kReal, 8, 3.25, ""},
                                 {2, 2, SheetCell::kReal, 8, 7.5, ""},
                                 {2, 3, SheetCell::kText, 3, 0, "txt"},
                                 {5, 3, SheetCell::kInteger, 2, 32767, ""}});
    ASSERT_EQ(book.names.size(), version == 0x0405 ? 2u : 1u);
    expectName(book.names[0], {"PRICES", 0, 0, 2, 5, 1, 3});
    // Symphony's name of one cell: its type byte says the start cell alone.
    if (version == 0x0405) expectName(book.names[1], {"ONE", 0, 0, 4, 4, 2, 2});
  }
}

TEST_F(LotusFile, LabelsAreCutToTheLongestTextAndPlacesKeepOneCell) {
  Lotus f;
  f.record(0x00, Lotus().u16(0x0406));
  f.record(0x0F, at(0, 0).cstr("'" + std::string(300, 'x')));
  f.record(0x0D, at(1, 0).u16(5));
  f.record(0x0E, at(1, 0).f64(0.5));  // the same place again: the later record holds
  f.record(0x01, Lotus());
  Workbook book;
  ASSERT_EQ(read(f.bytes(), book), 0);
  expectCells(book.sheets[0], {{0, 0, SheetCell::kText, 255, 0, std::string(255, 'x')},
                               {0, 1, SheetCell::kReal, 8, 0.5, ""}});
}

std::string threeDimensionalFile() {
  Lotus f;
  // BOF: version, 4, two zero words, last row, last sheet, last column, then the fixed bytes.
  f.record(0x00, Lotus().u16(0x1000).u16(4).u16(0).u16(0).u16(3).u8(1).u8(2).u16(0).u16(0).u8(1).u8(2).raw(std::string(8, '\0')));
  f.record(0x23, Lotus().u16(14000).u8(1).u8(0).cstr("Costs"));
  for (int sheet = 0; sheet < 2; ++sheet) {
    f.record(0x16, at3(sheet, 0, 0).cstr("'Item"));
    f.record(0x16, at3(sheet, 0, 1).cstr("^Amount"));
    f.record(0x16, at3(sheet, 1, 0).cstr(sheet == 0 ? "\"north" : "\\south"));
    f.record(0x17, at3(sheet, 1, 1).f80(sheet == 0 ? -2.5 : 1e-3));
    f.record(0x18, at3(sheet, 2, 1).u16((sheet == 0 ? -7 : 16383) * 2));  // small integers
    f.record(0x18, at3(sheet, 3, 1).u16((3 << 4) | (2 << 1) | 1));        // 3 / 20
    f.record(0x19, at3(sheet, 2, 2).f80(123456789.125).u8(0x03));         // a formula's result
  }
  f.record(0x09, Lotus().u16(0).name16("BOTH").u16(1).u8(0).u8(1).u16(3).u8(1).u8(1));
  f.record(0x01, Lotus());
  f.raw("properties written after the end");
  return f.bytes();
}

TEST_F(LotusFile, ThreeDimensionalFileGivesASheetEach) {
  Workbook book;
  ASSERT_EQ(read(threeDimensionalFile(), book), 0);
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].name, "A");
  EXPECT_EQ(book.sheets[1].name, "Costs");
  expectCells(book.sheets[0], {{0, 0, SheetCell::kText, 4, 0, "Item"},
                               {0, 1, SheetCell::kText, 6, 0, "Amount"},
                               {1, 0, SheetCell::kText, 5, 0, "north"},
                               {1, 1, SheetCell::kReal, 8, -2.5, ""},
                               {2, 1, SheetCell::kInteger, 2, -7, ""},
                               {3, 1, SheetCell::kReal, 8, 3 / 20.0, ""},
                               {2, 2, SheetCell::kReal, 8, 123456789.125, ""}});
  expectCells(book.sheets[1], {{0, 0, SheetCell::kText, 4, 0, "Item"},
                               {0, 1, SheetCell::kText, 6, 0, "Amount"},
                               {1, 0, SheetCell::kText, 5, 0, "south"},
                               {1, 1, SheetCell::kReal, 8, 1e-3, ""},
                               {2, 1, SheetCell::kInteger, 2, 16383, ""},
                               {3, 1, SheetCell::kReal, 8, 3 / 20.0, ""},
                               {2, 2, SheetCell::kReal, 8, 123456789.125, ""}});
  ASSERT_EQ(book.names.size(), 1u);
  expectName(book.names[0], {"BOTH", 0, 1, 1, 3, 1, 1});
}

TEST_F(LotusFile, LaterRecordsOfTheNewFamilyReadToTheirCells) {
  // A formula's text result (the NaN result, then its text), the packed and 8-byte numbers of
  // release 4.
  Lotus f;
  f.record(0x00, Lotus().u16(0x1002).raw(std::string(24, '\0')));
  f.record(0x19, at3(0, 0, 0).u16(0).u16(0).u16(0).u16(0xC000).u16(0xFFFF).u8(0x03));
  f.record(0x1A, at3(0, 0, 0).cstr("joined"));
  f.record(0x19, at3(0, 1, 0).u16(0).u16(0).u16(0).u16(0xD000).u16(0xFFFF).u8(0x03));  // NA: nothing
  f.record(0x25, at3(0, 2, 0).u16(((1234 << 6) | 0x10 | 2) & 0xFFFF).u16((1234 << 6) >> 16));  // 12.34
  f.record(0x25, at3(0, 3, 0).u16((5 << 6) | 0x20 | 3).u16(0));                        // -5000
  f.record(0x27, at3(0, 4, 0).f64(-0.1));
  f.record(0x28, at3(0, 5, 0).f64(2.75).u8(0x03));
  // A name on a sheet without cells: the sheets up to it are there, empty.
  f.record(0x09, Lotus().u16(0).name16("EMPTY").u16(0).u8(2).u8(0).u16(0).u8(2).u8(0));
  f.record(0x01, Lotus());
  Workbook book;
  ASSERT_EQ(read(f.bytes(), book), 0);
  ASSERT_EQ(book.sheets.size(), 3u);
  EXPECT_TRUE(book.sheets[2].cells.empty());
  EXPECT_EQ(book.sheets[2].name, "C");
  expectCells(book.sheets[0], {{0, 0, SheetCell::kText, 6, 0, "joined"},
                               {2, 0, SheetCell::kReal, 8, 12.34, ""},
                               {3, 0, SheetCell::kReal, 8, -5000, ""},
                               {4, 0, SheetCell::kReal, 8, -0.1, ""},
                               {5, 0, SheetCell::kReal, 8, 2.75, ""}});
}

TEST_F(LotusFile, FilesSheetJsWroteImportToItsValues) {
  Workbook book;
  ASSERT_EQ(ReadWks(fixture("sheetjs.wk3"), book), 0);
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].name, "North");
  EXPECT_EQ(book.sheets[1].name, "South");
  const std::vector<Expected> north = {{0, 0, SheetCell::kText, 6, 0, "REGION"},
                                       {0, 1, SheetCell::kText, 5, 0, "SALES"},
                                       {0, 2, SheetCell::kText, 4, 0, "RATE"},
                                       {1, 0, SheetCell::kText, 5, 0, "north"},
                                       {1, 1, SheetCell::kReal, 8, 120, ""},
                                       {1, 2, SheetCell::kReal, 8, 0.25, ""},
                                       {2, 0, SheetCell::kText, 4, 0, "east"},
                                       {2, 1, SheetCell::kReal, 8, -7, ""},
                                       {2, 2, SheetCell::kReal, 8, 1234.5678, ""},
                                       {3, 0, SheetCell::kText, 4, 0, "west"},
                                       {3, 1, SheetCell::kReal, 8, 40000, ""},
                                       {3, 2, SheetCell::kReal, 8, -2.75, ""}};
  expectCells(book.sheets[0], north);
  expectCells(book.sheets[1], {{0, 0, SheetCell::kText, 6, 0, "REGION"},
                               {0, 1, SheetCell::kText, 5, 0, "SALES"},
                               {1, 0, SheetCell::kText, 5, 0, "south"},
                               {1, 1, SheetCell::kReal, 8, 3, ""},
                               {2, 0, SheetCell::kText, 5, 0, "coast"},
                               {2, 1, SheetCell::kReal, 8, 2.5, ""}});
  // Its release 2 file holds the first sheet, integers as INTEGER.
  ASSERT_EQ(ReadWks(fixture("sheetjs.wk1"), book), 0);
  ASSERT_EQ(book.sheets.size(), 1u);
  std::vector<Expected> first = north;
  for (Expected& e : first)
    if (e.kind == SheetCell::kReal && e.number == std::floor(e.number) && std::fabs(e.number) <= 32767) {
      e.kind = SheetCell::kInteger;
      e.size = 2;
    }
  expectCells(book.sheets[0], first);
}

TEST_F(LotusFile, DamagedFilesGiveMessage78) {
  // Every truncation of both families (the end record is missing, or a record is cut).
  for (const std::string& whole : {classicFile(0x0406), threeDimensionalFile()}) {
    const std::size_t end = whole.find("properties");
    const std::size_t length = end == std::string::npos ? whole.size() : end;
    for (std::size_t n = 0; n < length; ++n) {
      Workbook book;
      ASSERT_EQ(read(whole.substr(0, n), book), 78) << "cut at " << n;
    }
  }
  auto withEnd = [](int version, const Lotus& cells) {
    Lotus f;
    f.record(0x00, Lotus().u16(version));
    f.raw(cells.bytes());
    f.record(0x01, Lotus());
    return f.bytes();
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not a worksheet", "ID;PWXL;N;E\nC;Y1;X1;K1\nE\n"},
      {"a Works file", Lotus().u16(0xFF).u16(2).u16(0x0404).u16(1).u16(0).bytes()},
      {"an unknown version", withEnd(0x5120, Lotus())},
      {"a body past the end", Lotus().u16(0).u16(2).u16(0x0406).u16(0x0E).u16(0xFFFF).raw("abc").bytes()},
      {"an integer too short", withEnd(0x0406, Lotus().record(0x0D, Lotus().u8(0xFF).u16(1)))},
      {"a number too short", withEnd(0x0406, Lotus().record(0x0E, at(0, 0).u16(1)))},
      {"a formula longer than its record", withEnd(0x0406, Lotus().record(0x10, at(0, 0).f64(1).u16(0xFFFF).u8(3)))},
      {"a name too short", withEnd(0x0406, Lotus().record(0x0B, Lotus().name16("X")))},
      {"a release 3 number too short", withEnd(0x1000, Lotus().record(0x17, at3(0, 0, 0).u16(1)))},
      {"a release 3 name too short", withEnd(0x1000, Lotus().record(0x09, Lotus().u16(0).name16("X")))},
  };
  for (const auto& [what, bytes] : cases) {
    Workbook book;
    book.sheets.resize(3);  // the book is left as it was
    EXPECT_EQ(read(bytes, book), 78) << what;
    EXPECT_EQ(book.sheets.size(), 3u) << what;
  }
  Workbook book;
  EXPECT_EQ(ReadWks("no such file.wk1", book), 7);
}

TEST_F(LotusFile, BytesChangedAtRandomNeverReadPastTheFile) {
  // Under the sanitizers: a changed byte gives 78 or a workbook, never a read outside it.
  std::uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (const std::string& whole : {classicFile(0x0405), threeDimensionalFile(), slurp(fixture("sheetjs.wk3"))}) {
    for (int trial = 0; trial < 300; ++trial) {
      std::string bytes = whole;
      for (int k = 0; k < 3; ++k) bytes[next() % bytes.size()] = static_cast<char>(next() >> 16);
      Workbook book;
      const int result = read(bytes, book);
      ASSERT_TRUE(result == 0 || result == 78) << result;
    }
  }
}

TEST_F(LotusFile, ImportRefusesDamagedAndTooWideFilesAndKeepsTheLoadedFile) {
  ZorFixture f;
  f.vars = {{.name = "       X", .columnWidth = 6, .decimals = 1}};
  f.cases = {{"", {1.5}}, {"", {2.5}}};
  TempDir::write("plain.zor", f.build());
  ASSERT_TRUE(load("plain.zor"));
  auto expectPlainLoaded = [&] {
    EXPECT_EQ(DM().file.cases, 2);
    EXPECT_EQ(DM().file.variables.size(), 1u);
  };
  // A release 2 file cut short.
  const std::string whole = classicFile(0x0406);
  TempDir::write("cut.wk1", whole.substr(0, whole.size() - 3));
  keys({'l'});
  type("cut.wk1");
  keys({kEnter, kEsc});
  EXPECT_NE(ImportFile(), 0);
  EXPECT_TRUE(shown(" File not recognizable - import"));
  expectPlainLoaded();
  // 301 columns of numbers.
  Lotus wide;
  wide.record(0x00, Lotus().u16(0x0406));
  for (int c = 0; c < 301; ++c) wide.record(0x0D, at(c, 0).u16(c));
  wide.record(0x01, Lotus());
  TempDir::write("wide.wk1", wide.bytes());
  keys({'l'});
  type("wide.wk1");
  keys({kEnter, kEnter, kEsc});
  EXPECT_NE(ImportFile(), 0);
  EXPECT_TRUE(shown(" Unable to import - more than 300"));
  expectPlainLoaded();
}

TEST_F(LotusFile, LargeIndexesStayWithinTheirSheets) {
  // The highest sheet number and row a release 3 file can name, and a sheet name for a sheet
  // number past the last.
  Lotus f;
  f.record(0x00, Lotus().u16(0x1000).u16(4).u16(0).u16(0).u16(0xFFFF).u8(255).u8(255).raw(std::string(14, '\xFF')));
  f.record(0x18, at3(255, 0xFFFF, 255).u16(2));
  f.record(0x23, Lotus().u16(14000).u16(300).cstr("Far"));
  f.record(0x01, Lotus());
  Workbook book;
  ASSERT_EQ(read(f.bytes(), book), 0);
  ASSERT_EQ(book.sheets.size(), 256u);
  EXPECT_EQ(book.sheets[255].name, "IV");
  expectCells(book.sheets[255], {{0xFFFF, 255, SheetCell::kInteger, 2, 1, ""}});
}

// ---- Exports ------------------------------------------------------------------------------

Worksheet sampleSheet() {
  Worksheet s;
  s.name = "Survey";
  auto text = [](std::string t) {
    const int size = static_cast<int>(t.size());
    return SheetCell{SheetCell::kText, size, 0, std::move(t)};
  };
  auto number = [](SheetCell::Kind kind, double v) { return SheetCell{kind, kind == SheetCell::kReal ? 8 : 2, v, {}}; };
  s.cells = {{0, 0, text("NAME")},       {0, 1, text("AGE")},
             {0, 2, text("INCOME")},     {1, 0, text("'quoted")},
             {1, 1, number(SheetCell::kInteger, 34)},
             {1, 2, number(SheetCell::kReal, 1234.5)},
             {2, 0, text("Smith")},      {2, 1, number(SheetCell::kInteger, -40000)},
             {2, 2, number(SheetCell::kReal, -0.125)},
             {3, 0, text("^x")},         {3, 2, number(SheetCell::kReal, 1e100)},
             {3, 1, number(SheetCell::kLogical, 1)},
             {4, 2, number(SheetCell::kReal, 0.1)}};
  return s;
}

// A CSV file's rows and fields (fields in double quotes may hold commas).
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        fields.emplace_back();
      else
        fields.back().push_back(c);
    }
    rows.push_back(fields);
  }
  return rows;
}

// The field of a peer's rows, or "" when the row or the field is not there.
std::string field(const std::vector<std::vector<std::string>>& rows, std::size_t row, std::size_t column) {
  return row < rows.size() && column < rows[row].size() ? rows[row][column] : std::string();
}

const char* const kExtensions[] = {"WKS", "WK1", "WKR", "WK3"};

std::string exportName(int variant) {
  const std::string extension = kExtensions[variant];
  return "out_" + extension + "." + extension;
}

TEST_F(LotusFile, EveryExportReadsBackToItsValues) {
  for (int variant : {kWksRelease1, kWksRelease2, kWksSymphony, kWksRelease3}) {
    SCOPED_TRACE(variant);
    const std::string name = exportName(variant);
    ASSERT_EQ(WriteWks(sampleSheet(), variant, name), 0);
    Workbook book;
    ASSERT_EQ(ReadWks(name, book), 0);
    ASSERT_EQ(book.sheets.size(), 1u);
    // A release 3 file names its sheet.
    EXPECT_EQ(book.sheets[0].name, variant == kWksRelease3 ? "Survey" : "A");
    expectCells(book.sheets[0], {{0, 0, SheetCell::kText, 4, 0, "NAME"},
                                 {0, 1, SheetCell::kText, 3, 0, "AGE"},
                                 {0, 2, SheetCell::kText, 6, 0, "INCOME"},
                                 {1, 0, SheetCell::kText, 7, 0, "'quoted"},
                                 {1, 1, SheetCell::kInteger, 2, 34, ""},
                                 {1, 2, SheetCell::kReal, 8, 1234.5, ""},
                                 {2, 0, SheetCell::kText, 5, 0, "Smith"},
                                 {2, 1, SheetCell::kReal, 8, -40000, ""},
                                 {2, 2, SheetCell::kReal, 8, -0.125, ""},
                                 {3, 0, SheetCell::kText, 2, 0, "^x"},
                                 {3, 1, SheetCell::kInteger, 2, 1, ""},
                                 {3, 2, SheetCell::kReal, 8, 1e100, ""},
                                 {4, 2, SheetCell::kReal, 8, 0.1, ""}});
    // The bytes say the variant: its version in the first record.
    const std::string bytes = TempDir::read(name);
    ASSERT_GE(bytes.size(), 6u);
    const int version = static_cast<unsigned char>(bytes[4]) | (static_cast<unsigned char>(bytes[5]) << 8);
    constexpr std::array<int, 4> kVersions{0x0404, 0x0406, 0x0405, 0x1000};
    EXPECT_EQ(version, kVersions[static_cast<std::size_t>(variant)]);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x01\x00\x00\x00", 4));
  }
}

// The sample sheet as a peer's CSV shows it (numbers as printed, read back to doubles).
void expectSampleRows(const std::vector<std::vector<std::string>>& rows) {
  auto number = [&](std::size_t row, std::size_t column) {
    return std::strtod(field(rows, row, column).c_str(), nullptr);
  };
  EXPECT_EQ(field(rows, 0, 0), "NAME");
  EXPECT_EQ(field(rows, 0, 1), "AGE");
  EXPECT_EQ(field(rows, 0, 2), "INCOME");
  EXPECT_EQ(field(rows, 1, 0), "'quoted");
  EXPECT_EQ(field(rows, 2, 0), "Smith");
  EXPECT_EQ(field(rows, 3, 0), "^x");
  EXPECT_EQ(number(1, 1), 34.0);
  EXPECT_EQ(number(1, 2), 1234.5);
  EXPECT_EQ(number(2, 1), -40000.0);
  EXPECT_EQ(number(2, 2), -0.125);
  EXPECT_EQ(number(3, 1), 1.0);
  EXPECT_EQ(number(3, 2), 1e100);
  EXPECT_EQ(number(4, 2), 0.1);
}

TEST_F(LotusFile, ExportsOpenInGnumericWithTheSameValues) {
  // gnumeric reads the early variants (release 3 is not among its formats).
  for (int variant : {kWksRelease1, kWksRelease2, kWksSymphony}) {
    SCOPED_TRACE(variant);
    ASSERT_EQ(WriteWks(sampleSheet(), variant, exportName(variant)), 0);
    const std::string log = run("ssconvert --export-type=Gnumeric_stf:stf_csv " + exportName(variant) + " peer.csv");
    const auto rows = csvRows(TempDir::read("peer.csv"));
    ASSERT_EQ(rows.size(), 5u) << log;
    expectSampleRows(rows);
  }
}

TEST_F(LotusFile, ExportsOpenInLibwpsWithTheSameValues) {
  for (int variant : {kWksRelease1, kWksRelease2, kWksSymphony, kWksRelease3}) {
    SCOPED_TRACE(variant);
    ASSERT_EQ(WriteWks(sampleSheet(), variant, exportName(variant)), 0);
    const std::string out = run("wks2csv " + exportName(variant));
    auto rows = csvRows(out);
    ASSERT_GE(rows.size(), 6u) << out;
    rows.erase(rows.begin());  // its own header of column names
    expectSampleRows(rows);
  }
}

TEST_F(LotusFile, ExportsOpenInLibreOfficeWithTheSameValues) {
  std::string names;
  for (int variant : {kWksRelease1, kWksRelease2, kWksSymphony, kWksRelease3}) {
    ASSERT_EQ(WriteWks(sampleSheet(), variant, exportName(variant)), 0);
    names += " " + exportName(variant);
  }
  // One conversion for all four, with a profile of its own so that runs side by side agree.
  const std::string log = run("soffice -env:UserInstallation=file://" + dir.path() +
                              "/profile --headless --convert-to csv --outdir converted" + names);
  for (int variant : {kWksRelease1, kWksRelease2, kWksSymphony, kWksRelease3}) {
    SCOPED_TRACE(variant);
    const auto rows = csvRows(TempDir::read("converted/out_" + std::string(kExtensions[variant]) + ".csv"));
    ASSERT_EQ(rows.size(), 5u) << log;
    expectSampleRows(rows);
  }
}

TEST_F(LotusFile, ExportKeepsToTheVariantsLimits) {
  EXPECT_EQ(WksLimits(kWksRelease1).rows, 2048);
  EXPECT_EQ(WksLimits(kWksRelease1).columns, 256);
  for (int variant : {kWksRelease2, kWksSymphony, kWksRelease3}) {
    EXPECT_EQ(WksLimits(variant).rows, 8192);
    EXPECT_EQ(WksLimits(variant).columns, 256);
  }
  Worksheet s;
  s.cells = {{2047, 255, {SheetCell::kInteger, 2, 9, {}}}, {2048, 0, {SheetCell::kInteger, 2, 8, {}}}};
  ASSERT_EQ(WriteWks(s, kWksRelease1, "edge.WKS"), 0);
  Workbook book;
  ASSERT_EQ(ReadWks("edge.WKS", book), 0);
  expectCells(book.sheets[0], {{2047, 255, SheetCell::kInteger, 2, 9, ""}});
}

}  // namespace
}  // namespace zor::testing
