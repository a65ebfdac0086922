// Excel worksheets: workbooks LibreOffice, gnumeric and python3-xlwt wrote read to the cells
// they hold (and to what python3-xlrd reads from them); early worksheets from the tests' own
// writer of the published record layout read by the cell-type table; damaged files give a
// code and nothing else; exports are read by python3-xlrd, gnumeric and LibreOffice with the
// same values.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "datamgmt/biffread.h"
#include "datamgmt/xlsfile.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/peer_support.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;
using Bytes = std::vector<std::uint8_t>;

// ---- The tests' own writer of early worksheet records ---------------------------------------

void le(Bytes& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
Bytes rec(std::uint16_t id, const Bytes& body) {
  Bytes b;
  le(b, id, 2);
  le(b, body.size(), 2);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
// Row, column and three attribute bytes.
Bytes at(int row, int col) {
  Bytes b;
  le(b, static_cast<std::uint64_t>(row), 2);
  le(b, static_cast<std::uint64_t>(col), 2);
  b.insert(b.end(), {0, 0, 0});
  return b;
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes dbl(double v) {
  Bytes b;
  le(b, std::bit_cast<std::uint64_t>(v), 8);
  return b;
}
Bytes str8(const std::string& s) {
  Bytes b{static_cast<std::uint8_t>(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
// A formula's result bytes, option flags, and a formula of one token (the number 1).
Bytes formula(int row, int col, const Bytes& result) {
  return rec(0x0006, at(row, col) + result + Bytes{0, 3, 0x1E, 1, 0});
}
Bytes special(std::uint8_t kind, std::uint8_t value) { return {kind, 0, value, 0, 0, 0, 0xFF, 0xFF}; }

Bytes early(const Bytes& cells, std::uint16_t type = 0x0010) {
  return rec(0x0009, {2, 0, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8)}) +
         rec(0x0000, {0, 0, 10, 0, 0, 0, 8, 0}) + cells + rec(0x000A, {});
}

// Every record of the table and the ones passed over.
Bytes everyRecord() {
  return early(rec(0x0002, at(0, 0) + Bytes{5, 0}) + rec(0x0002, at(1, 0) + Bytes{0x40, 0x9C}) +
               rec(0x0003, at(0, 1) + dbl(-1.5)) + rec(0x0004, at(0, 2) + str8("Zo\xEB")) +
               rec(0x0005, at(0, 3) + Bytes{1, 0}) + rec(0x0005, at(1, 3) + Bytes{0x07, 1}) +
               formula(0, 4, dbl(7.25)) + formula(0, 5, special(0, 0)) + rec(0x0021, Bytes(12, 0)) +
               rec(0x0007, str8("made")) + formula(0, 6, special(1, 1)) + formula(1, 6, special(2, 0x07)) +
               rec(0x0001, at(1, 1)) + rec(0x003C, Bytes(5, 0xEE)) + rec(0x0004, at(1, 2) + str8("")));
}

// ---- Workbooks as text, ours and python3-xlrd's ---------------------------------------------

std::string number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}
std::string hex(const std::string& s) {
  std::string out;
  char b[3];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

// One line a cell, "sheet row col kind value", in row order: n a number, t a text (CP437 in hex),
// b a boolean.
std::string listed(const Workbook& book) {
  std::ostringstream out;
  for (std::size_t s = 0; s < book.sheets.size(); ++s) {
    std::map<std::pair<int, int>, std::string> lines;
    for (const PlacedCell& c : book.sheets[s].cells) {
      const SheetCell& v = c.cell;
      lines[{c.row, c.column}] = v.kind == SheetCell::kText      ? "t " + hex(v.text)
                                 : v.kind == SheetCell::kLogical ? "b " + number(v.number)
                                                                 : "n " + number(v.number);
    }
    for (const auto& [place, line] : lines) out << s << ' ' << place.first << ' ' << place.second << ' ' << line << '\n';
  }
  return out.str();
}

std::string xlrdListed(const std::string& path) {
  const std::string script = std::string(ZOR_SOURCE_DIR) + "/tests/datamgmt/xlrd_cells.py";
  return run("/usr/bin/python3 " + script + " '" + path + "'");
}

Workbook readFile(const std::string& path, int expected = 0) {
  Workbook book;
  EXPECT_EQ(ReadXls(path, book), expected) << path;
  return book;
}

struct Expected {
  int row, col;
  SheetCell::Kind kind;
  int size;
  double number;
  std::string text;
};

void expectCells(const Worksheet& sheet, const std::vector<Expected>& cells) {
  std::map<std::pair<int, int>, const SheetCell*> got;
  for (const PlacedCell& c : sheet.cells) got[{c.row, c.column}] = &c.cell;
  EXPECT_EQ(got.size(), cells.size()) << sheet.name;
  for (const Expected& e : cells) {
    SCOPED_TRACE(sheet.name + " row " + std::to_string(e.row) + " column " + std::to_string(e.col));
    auto it = got.find({e.row, e.col});
    ASSERT_NE(it, got.end());
    EXPECT_EQ(it->second->kind, e.kind);
    EXPECT_EQ(it->second->size, e.size);
    EXPECT_EQ(it->second->number, e.number);
    EXPECT_EQ(it->second->text, e.text);
  }
}

constexpr auto L = SheetCell::kLogical, I = SheetCell::kInteger, R = SheetCell::kReal, T = SheetCell::kText;

// The workbook sheets.fods holds, as gnumeric writes it; `textResults` false for LibreOffice,
// which writes 0 as the result of its text formulas.
std::vector<Expected> scores(bool textResults) {
  std::vector<Expected> e = {
      {0, 0, T, 2, 0, "id"},      {0, 1, T, 6, 0, "height"}, {0, 2, T, 4, 0, "name"}, {0, 3, T, 7, 0, "married"},
      {0, 4, T, 6, 0, "double"},  {0, 5, T, 5, 0, "shout"},  {0, 6, T, 3, 0, "big"},
      {1, 0, I, 2, 1, ""},        {1, 1, R, 8, 1.75, ""},    {1, 2, T, 3, 0, "Ann"},  {1, 3, I, 2, 1, ""},
      {1, 4, R, 8, 2, ""},        {1, 6, L, 1, 0, ""},
      {2, 0, I, 2, 2, ""},        {2, 1, R, 8, -0.25, ""},   {2, 2, T, 3, 0, "Zo\x89"}, {2, 3, I, 2, 0, ""},
      {2, 4, R, 8, 4, ""},        {2, 6, L, 1, 1, ""},
      {3, 0, I, 4, 40000, ""},    {3, 2, T, 3, 0, "Ann"},    {3, 3, I, 2, 1, ""},
      {3, 4, R, 8, 80000, ""},    {3, 6, L, 1, 1, ""},
      {4, 0, I, 2, -7, ""},       {4, 1, R, 8, 1234.5, ""},  {4, 2, T, 3, 0, "Bob"},
      {4, 4, R, 8, -14, ""},      {4, 6, L, 1, 0, ""},
  };
  const char* shouts[] = {"Ann!", "Zo\x89!", "Ann!", "Bob!"};
  for (int r = 1; r <= 4; ++r)
    e.push_back(textResults ? Expected{r, 5, T, 255, 0, shouts[r - 1]} : Expected{r, 5, R, 8, 0, ""});
  return e;
}

TEST(XlsRead, WorkbooksWrittenByLibreOfficeAndGnumeric) {
  struct Case {
    const char* file;
    bool textResults;
  };
  for (const Case& c : {Case{"gnumeric8.xls", true}, Case{"gnumeric5.xls", true}, Case{"lofice8.xls", false}}) {
    SCOPED_TRACE(c.file);
    const Workbook book = readFile(fixture(c.file));
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[0].name, "Scores");
    EXPECT_EQ(book.sheets[1].name, "Other");
    expectCells(book.sheets[0], scores(c.textResults));
    expectCells(book.sheets[1], {{0, 0, T, 6, 0, "second"}, {0, 1, R, 8, 3.5, ""}, {1, 0, I, 2, 10, ""}});
    std::map<std::string, NamedRange> names;
    for (const NamedRange& n : book.names) names[n.name] = n;
    ASSERT_EQ(names.size(), 2u);  // gnumeric's hidden print areas and titles are no ranges
    const NamedRange& h = names["Heights"];
    EXPECT_EQ(std::vector<int>({h.firstSheet, h.lastSheet, h.firstRow, h.lastRow, h.firstColumn, h.lastColumn}),
              std::vector<int>({0, 0, 1, 4, 1, 1}));
    const NamedRange& k = names["Corner"];
    EXPECT_EQ(std::vector<int>({k.firstSheet, k.lastSheet, k.firstRow, k.lastRow, k.firstColumn, k.lastColumn}),
              std::vector<int>({1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(listed(book), xlrdListed(fixture(c.file)));
  }
}

TEST(XlsRead, WorkbookWrittenByXlwt) {
  const Workbook book = readFile(fixture("xlwt.xls"));
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[1].name, "Rest");
  // Whole numbers come as RK integers; the formula has no result kept; the empty text no cell.
  expectCells(book.sheets[0], {{0, 0, T, 5, 0, "count"},   {0, 1, T, 5, 0, "share"}, {0, 2, T, 4, 0, "town"},
                               {0, 3, T, 2, 0, "ok"},      {1, 0, I, 2, 3, ""},      {1, 1, R, 8, 0.125, ""},
                               {1, 2, T, 4, 0, "K\x94ln"}, {1, 3, L, 1, 1, ""},      {2, 0, I, 4, -32768, ""},
                               {2, 1, R, 8, 1e-300, ""},   {2, 2, T, 4, 0, "K\x94ln"}, {2, 3, L, 1, 0, ""},
                               {3, 0, I, 4, 70000, ""},    {3, 2, T, 4, 0, "Oslo"},  {4, 1, R, 8, -2.5, ""},
                               {4, 3, L, 1, 1, ""}});
  expectCells(book.sheets[1], {{0, 0, T, 5, 0, "alone"}, {2, 3, I, 2, 42, ""}});
  EXPECT_TRUE(book.names.empty());
  EXPECT_EQ(listed(book), xlrdListed(fixture("xlwt.xls")));
}

TEST(XlsRead, EarlyWorksheetByTheCellTypeTable) {
  const Bytes file = everyRecord();
  Workbook book;
  ASSERT_EQ(ReadXlsBytes(file.data(), file.size(), book), 0);
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_TRUE(book.names.empty());
  // No CODEPAGE: Windows characters ("\xEB" is e with diaeresis, CP437 89h).
  expectCells(book.sheets[0], {{0, 0, I, 2, 5, ""},
                               {1, 0, I, 4, 40000, ""},
                               {0, 1, R, 8, -1.5, ""},
                               {0, 2, T, 3, 0, "Zo\x89"},
                               {0, 3, L, 1, 1, ""},
                               {0, 4, R, 8, 7.25, ""},
                               {0, 5, T, 255, 0, "made"},
                               {0, 6, L, 1, 1, ""}});
}

TEST(XlsRead, TextsOfTheEarlyWorksheet) {
  const std::string long300(300, 'x');
  struct Case {
    Bytes file;
    std::string text;
    int size;
  };
  const Case cases[] = {
      // Code page 437 is the suite's own: bytes pass unchanged; a line break becomes a blank.
      {early(rec(0x0042, {0xB5, 0x01}) + rec(0x0004, at(0, 0) + str8("\x82t\xE9\n"))), "\x82t\xE9 ", 4},
      // Windows 1252: the euro sign has no CP437 character.
      {early(rec(0x0004, at(0, 0) + str8("\x80 \xE9"))), "? \x82", 3},
      // A formula's text result of 300 characters (a later STRING record) is cut to 255.
      {early(formula(0, 0, special(0, 0)) + rec(0x0207, Bytes{44, 1} + Bytes(300, 'x'))), std::string(255, 'x'), 255},
  };
  for (const Case& c : cases) {
    Workbook book;
    ASSERT_EQ(ReadXlsBytes(c.file.data(), c.file.size(), book), 0);
    ASSERT_EQ(book.sheets.at(0).cells.size(), 1u);
    EXPECT_EQ(book.sheets[0].cells[0].cell.text, c.text);
    EXPECT_EQ(book.sheets[0].cells[0].cell.size, c.size);
  }
}

TEST(XlsRead, SingleSheetsOfExcel3And4) {
  auto cell = [](int row, int col) { return Bytes{static_cast<std::uint8_t>(row), 0, static_cast<std::uint8_t>(col), 0, 15, 0}; };
  for (const std::uint16_t bof : {std::uint16_t{0x0209}, std::uint16_t{0x0409}}) {
    const std::uint16_t formulaId = bof == 0x0209 ? 0x0206 : 0x0406;
    Bytes rk = cell(0, 3);
    le(rk, 40000u << 2 | 2, 4);  // a whole RK number
    const Bytes file = rec(bof, {0, 0, 0x10, 0, 0, 0}) + rec(0x0203, cell(0, 0) + dbl(0.5)) +
                       rec(0x0204, cell(0, 1) + Bytes{3, 0, 'a', 0xE9, 'c'}) + rec(0x0205, cell(0, 2) + Bytes{0, 0}) +
                       rec(0x027E, rk) + rec(formulaId, cell(1, 0) + special(0, 0) + Bytes{0, 0, 0, 0}) +
                       rec(0x0207, Bytes{2, 0, 'o', 'k'}) + rec(0x000A, {});
    Workbook book;
    ASSERT_EQ(ReadXlsBytes(file.data(), file.size(), book), 0) << bof;
    ASSERT_EQ(book.sheets.size(), 1u);
    expectCells(book.sheets[0], {{0, 0, R, 8, 0.5, ""}, {0, 1, T, 3, 0, "a\x82" "c"}, {0, 2, L, 1, 0, ""},
                                 {0, 3, I, 4, 40000, ""}, {1, 0, T, 255, 0, "ok"}});
  }
}

// A BIFF8 workbook stream of the tests' own: a shared string split over two CONTINUE records
// (its characters going on two bytes wide, formatting runs and phonetic text after them),
// MULRK numbers, a Unicode label, formula results and a named area through EXTERNSHEET.
Bytes laterWorkbook() {
  auto bof8 = [](std::uint16_t type) {
    Bytes b{0x00, 0x06};
    le(b, type, 2);
    b.resize(16, 0);
    return rec(0x0809, b);
  };
  auto rk = [](std::uint32_t v) {
    Bytes b{0, 0};
    le(b, v, 4);
    return b;
  };
  Bytes sst;
  le(sst, 3, 4);
  le(sst, 2, 4);
  sst = sst + Bytes{5, 0, 0x0C, 1, 0, 4, 0, 0, 0, 'Z', 'o'};  // 5 characters, 1 run, 4 phonetic bytes
  const Bytes more = Bytes{0x01, 0xEB, 0, '!', 0, 'x', 0} + Bytes{0, 0, 0, 0} + Bytes{9, 9};
  const Bytes rest = Bytes{9, 9} + Bytes{2, 0, 0, 'h', 'i'};
  Bytes name{0, 0, 0, 5, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'B', 'l', 'o', 'c', 'k'};
  name = name + Bytes{0x3B, 0, 0, 1, 0, 2, 0, 0, 0xC0, 2, 0xC0};
  Bytes globals = bof8(0x0005) + rec(0x0085, Bytes{0, 0, 0, 0, 0, 0, 4, 0, 'D', 'a', 't', 'a'}) + rec(0x00FC, sst) +
                  rec(0x003C, more) + rec(0x003C, rest) + rec(0x01AE, {1, 0, 1, 4}) +
                  rec(0x0017, {1, 0, 0, 0, 0, 0, 0, 0}) + rec(0x0018, name) + rec(0x000A, {});
  const std::size_t offset = globals.size();
  for (int i = 0; i < 4; ++i) globals[20 + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
  auto cell = [](int row, int col) {
    Bytes b;
    le(b, static_cast<std::uint64_t>(row), 2);
    le(b, static_cast<std::uint64_t>(col), 2);
    le(b, 15, 2);
    return b;
  };
  Bytes mulrk = cell(1, 0);
  mulrk.resize(4);
  mulrk = mulrk + rk(7 << 2 | 2) + rk(0x3FF80000) + rk(1234 << 2 | 3) + Bytes{2, 0};
  const Bytes sheet = bof8(0x0010) + rec(0x00FD, cell(0, 0) + Bytes{0, 0, 0, 0}) + rec(0x00FD, cell(0, 1) + Bytes{1, 0, 0, 0}) +
                      rec(0x00BD, mulrk) + rec(0x0204, cell(2, 0) + Bytes{2, 0, 1, 0xA9, 0x03, 'a', 0}) +
                      rec(0x0203, cell(2, 1) + dbl(-3e9)) + rec(0x0006, cell(2, 2) + special(1, 1) + Bytes(6, 0) + Bytes{0, 0}) +
                      rec(0x0006, cell(3, 0) + special(0, 0) + Bytes(6, 0) + Bytes{0, 0}) + rec(0x04BC, Bytes(10, 0)) +
                      rec(0x0207, Bytes{3, 0, 0, 'y', 'e', 's'}) + rec(0x0006, cell(3, 1) + special(2, 0x2A) + Bytes(8, 0)) +
                      bof8(0x0020) + rec(0x0203, cell(9, 9) + dbl(1)) + rec(0x000A, {}) + rec(0x000A, {});
  return globals + sheet;
}

TEST(XlsRead, LaterWorkbookRecords) {
  const Bytes file = laterWorkbook();
  Workbook book;
  ASSERT_EQ(ReadXlsBytes(file.data(), file.size(), book), 0);
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].name, "Data");
  // The embedded chart's cell is not the sheet's; the error result gives no cell.
  expectCells(book.sheets[0], {{0, 0, T, 5, 0, "Zo\x89!x"},
                               {0, 1, T, 2, 0, "hi"},
                               {1, 0, I, 2, 7, ""},
                               {1, 1, R, 8, 1.5, ""},
                               {1, 2, R, 8, 12.34, ""},
                               {2, 0, T, 2, 0, "\xEA" "a"},
                               {2, 1, R, 8, -3e9, ""},
                               {2, 2, L, 1, 1, ""},
                               {3, 0, T, 255, 0, "yes"}});
  ASSERT_EQ(book.names.size(), 1u);
  const NamedRange& n = book.names[0];
  EXPECT_EQ(n.name, "Block");
  EXPECT_EQ(std::vector<int>({n.firstSheet, n.lastSheet, n.firstRow, n.lastRow, n.firstColumn, n.lastColumn}),
            std::vector<int>({0, 0, 1, 2, 0, 2}));
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    Workbook b;
    EXPECT_EQ(ReadXlsBytes(part.data(), part.size(), b), cut < 8 ? 78 : 81) << cut;
  }
}

// ---- Damaged files ------------------------------------------------------------------------

int readBytes(const Bytes& b) {
  Workbook book;
  const int r = ReadXlsBytes(b.data(), b.size(), book);
  if (r != 0) {
    EXPECT_TRUE(book.sheets.empty() && book.names.empty());
  }
  return r;
}

TEST(XlsRead, EveryTruncationOfAnEarlyWorksheetIsDamage) {
  const Bytes file = everyRecord();
  for (std::size_t n = 0; n < file.size(); ++n) {
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(readBytes(cut), n < 8 ? 78 : 81) << n;
  }
}

TEST(XlsRead, EveryTruncationOfAWorkbookGivesACodeOrTheWholeBook) {
  for (const char* name : {"xlwt.xls", "gnumeric5.xls"}) {
    const std::string raw = slurp(fixture(name));
    const Bytes file(raw.begin(), raw.end());
    Workbook whole;
    ASSERT_EQ(ReadXlsBytes(file.data(), file.size(), whole), 0);
    const std::string expected = listed(whole);
    int codes = 0;
    for (std::size_t n = 0; n < file.size(); ++n) {
      Workbook book;
      const int r = ReadXlsBytes(file.data(), n, book);
      if (r == 0) {
        // Only the unused tail of a stream's last sector can go.
        EXPECT_EQ(listed(book), expected) << name << " " << n;
      } else {
        EXPECT_TRUE(r == 81 || (r == 78 && n < 8)) << name << " " << n << " " << r;
        ++codes;
      }
    }
    EXPECT_GT(codes, static_cast<int>(file.size()) / 2) << name;
  }
}

// A fixture's bytes with one change.
Bytes patched(const char* name, const std::function<void(Bytes&)>& change) {
  const std::string raw = slurp(fixture(name));
  Bytes b(raw.begin(), raw.end());
  change(b);
  return b;
}
std::size_t find(const Bytes& b, const Bytes& what) {
  auto it = std::search(b.begin(), b.end(), what.begin(), what.end());
  EXPECT_NE(it, b.end());
  return static_cast<std::size_t>(it - b.begin());
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Offset of sector `n` of a compound document with 512-byte sectors, and its table entry.
std::size_t sectorAt(std::uint32_t n) { return (n + 1) * 512u; }
std::size_t tableEntry(const Bytes& b, std::uint32_t n) { return sectorAt(get32(b, 76 + 4 * (n / 128))) + 4 * (n % 128); }

TEST(XlsRead, DamagedFilesGiveTheirCode) {
  struct Case {
    const char* what;
    Bytes file;
    int code;
  };
  const Bytes number = rec(0x0003, at(0, 0) + dbl(1));
  Bytes longRecord = early(number);
  longRecord[4 + 4 + 4 + 8 + 2] = 0xFF;  // the NUMBER record's length
  longRecord[4 + 4 + 4 + 8 + 3] = 0xFF;
  const Case cases[] = {
      {"empty file", {}, 78},
      {"text", Bytes{'i', 'd', ',', 'x', '\n', '1', ',', '2', '\n'}, 78},
      {"a chart, no worksheet", early({}, 0x0020), 78},
      {"a record longer than the file", longRecord, 81},
      {"a cell record too short", early(rec(0x0003, at(0, 0))), 81},
      {"no EOF", rec(0x0009, {2, 0, 0x10, 0}) + number, 81},
      {"encrypted", early(rec(0x002F, {0, 0})), 81},
      {"a STRING record shorter than its length", early(formula(0, 0, special(0, 0)) + rec(0x0007, {9, 'a'})), 81},
      {"a shared string past the table",
       patched("xlwt.xls", [](Bytes& b) { put32(b, find(b, {0xFD, 0x00, 0x0A, 0x00}) + 4 + 6, 0x7FFFFFFF); }), 81},
      {"a string longer than the shared-string table",
       patched("xlwt.xls", [](Bytes& b) { b[find(b, {0xFC, 0x00}) + 4 + 8] = 0xFF, b[find(b, {0xFC, 0x00}) + 4 + 9] = 0x7F; }), 81},
      {"a sheet's offset past the stream",
       patched("xlwt.xls", [](Bytes& b) { put32(b, find(b, {0x85, 0x00}) + 4, 0x00FFFFFF); }), 81},
      {"no Workbook stream", patched("xlwt.xls", [](Bytes& b) { b[find(b, {'W', 0, 'o', 0, 'r', 0, 'k', 0, 'b', 0}) + 8] = 'x'; }), 78},
      {"allocation table sectors counted huge", patched("xlwt.xls", [](Bytes& b) { put32(b, 44, 0xFFFFFFFF); }), 81},
      {"a table sector past the file", patched("xlwt.xls", [](Bytes& b) { put32(b, 76, 0x00FFFFFF); }), 81},
      {"the directory chain looping",
       patched("xlwt.xls", [](Bytes& b) { put32(b, tableEntry(b, get32(b, 48)), get32(b, 48)); }), 81},
      {"the directory starting past the file", patched("xlwt.xls", [](Bytes& b) { put32(b, 48, 0x0FFFFFFF); }), 81},
      {"a stream size past its chain",
       patched("xlwt.xls", [](Bytes& b) { put32(b, find(b, {'W', 0, 'o', 0, 'r', 0, 'k', 0, 'b', 0}) + 120, 0x7FFFFFFF); }), 81},
      {"further table sectors looping",
       patched("xlwt.xls", [](Bytes& b) { put32(b, 44, 200), put32(b, 68, 1), put32(b, 72, 5), put32(b, sectorAt(1) + 508, 1); }), 81},
      {"a wrong sector size", patched("xlwt.xls", [](Bytes& b) { b[30] = 30; }), 81},
      {"a signature alone", Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, 81},
  };
  for (const Case& c : cases) EXPECT_EQ(readBytes(c.file), c.code) << c.what;
}

TEST(XlsRead, UnreadableFileIsAReadFailure) {
  Workbook book;
  EXPECT_EQ(ReadXls("/nonexistent/none.xls", book), 7);
  EXPECT_EQ(ReadXls(std::filesystem::temp_directory_path().string(), book), 7);  // a folder
}

// ---- Export ----------------------------------------------------------------------------

class XlsWrite : public DataManagerTest {};

PlacedCell cell(int row, int col, SheetCell::Kind kind, double number, std::string text = "") {
  SheetCell c;
  c.kind = kind;
  c.number = number;
  c.size = kind == T ? static_cast<int>(text.size()) : kind == L ? 1 : 8;
  c.text = std::move(text);
  return {row, col, c};
}

TEST_F(XlsWrite, ExportIsReadByXlrdGnumericAndLibreOfficeWithTheSameValues) {
  Worksheet sheet;
  sheet.cells = {cell(0, 0, T, 0, "AGE"),       cell(0, 1, T, 0, "INCOME"), cell(0, 2, T, 0, "NAME"),
                 cell(0, 3, T, 0, "OK"),        cell(1, 0, I, 31),          cell(1, 1, R, 1234.5),
                 cell(1, 2, T, 0, "Ren\x82"),   cell(1, 3, L, 1),           cell(2, 0, I, 65535),
                 cell(2, 1, R, -0.1),           cell(2, 3, L, 0),           cell(3, 0, I, -40000),
                 cell(3, 2, T, 0, std::string(255, 'w')), cell(3, 1, R, 1e-300), cell(4, 0, I, 70000),
                 cell(16383, 255, R, 2.5)};
  ASSERT_EQ(WriteXls(sheet, "out.xls"), 0);
  Workbook back;
  ASSERT_EQ(ReadXls("out.xls", back), 0);
  ASSERT_EQ(back.sheets.size(), 1u);
  // Our reader: INTEGER records for 0 to 65535, NUMBER for other whole numbers.
  expectCells(back.sheets[0], {{0, 0, T, 3, 0, "AGE"},     {0, 1, T, 6, 0, "INCOME"},  {0, 2, T, 4, 0, "NAME"},
                               {0, 3, T, 2, 0, "OK"},      {1, 0, I, 2, 31, ""},       {1, 1, R, 8, 1234.5, ""},
                               {1, 2, T, 4, 0, "Ren\x82"}, {1, 3, L, 1, 1, ""},        {2, 0, I, 4, 65535, ""},
                               {2, 1, R, 8, -0.1, ""},     {2, 3, L, 1, 0, ""},        {3, 0, R, 8, -40000, ""},
                               {3, 1, R, 8, 1e-300, ""},   {3, 2, T, 255, 0, std::string(255, 'w')},
                               {4, 0, R, 8, 70000, ""},    {16383, 255, R, 8, 2.5, ""}});
  const std::string ours = listed(back);
  EXPECT_EQ(xlrdListed("out.xls"), ours);
  // gnumeric and LibreOffice as comma-separated text, texts in UTF-8; LibreOffice shows the
  // booleans as the numbers 1 and 0, gnumeric as words.
  const std::string gnumeric = run("ssconvert out.xls gnumeric.csv");
  const std::string lofice = run("soffice -env:UserInstallation=file://" + dir.path() +
                                 "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                                 "--outdir lofice out.xls");
  struct Peer {
    std::string csv, log, yes, no;
  };
  for (const Peer& peer : {Peer{"gnumeric.csv", gnumeric, "TRUE", "FALSE"}, Peer{"lofice/out.csv", lofice, "1", "0"}}) {
    SCOPED_TRACE(peer.csv);
    std::istringstream lines(TempDir::read(peer.csv));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
      fields.resize(256);
      rows.push_back(fields);
    }
    ASSERT_EQ(rows.size(), 16384u) << peer.log;
    const struct {
      std::size_t row, col;
      std::string text;
    } texts[] = {{0, 0, "AGE"},     {0, 3, "OK"},     {1, 2, "Ren\xC3\xA9"},
                 {1, 3, peer.yes}, {2, 3, peer.no}, {3, 2, std::string(255, 'w')}};
    for (const auto& t : texts) EXPECT_EQ(rows[t.row][t.col], t.text) << t.row << " " << t.col;
    const struct {
      std::size_t row, col;
      double value;
    } numbers[] = {{1, 0, 31},       {1, 1, 1234.5}, {2, 0, 65535}, {2, 1, -0.1},
                   {3, 0, -40000}, {3, 1, 1e-300}, {4, 0, 70000}, {16383, 255, 2.5}};
    for (const auto& n : numbers)
      EXPECT_EQ(std::strtod(rows[n.row][n.col].c_str(), nullptr), n.value) << n.row << " " << n.col;
  }
}

TEST_F(XlsWrite, EmptySheetAndCellsOutsideTheLimitsGiveAnEmptyWorksheet) {
  Worksheet sheet;
  sheet.cells = {cell(kXlsLimits.rows, 0, R, 1), cell(0, kXlsLimits.columns, R, 1), cell(0, 0, T, 0, "")};
  ASSERT_EQ(WriteXls(sheet, "empty.xls"), 0);
  Workbook back;
  ASSERT_EQ(ReadXls("empty.xls", back), 0);
  ASSERT_EQ(back.sheets.size(), 1u);
  EXPECT_TRUE(back.sheets[0].cells.empty());
  EXPECT_EQ(xlrdListed("empty.xls"), "");
}

}  // namespace
}  // namespace zor::testing
