// Worksheets through the interchange file: column types from their cells, the naming choices,
// ranges and sheets, the 300-variable limit, the export to a worksheet within a format's
// limits, and the Import and Export dialogs of Excel and Lotus files with readers and writers
// that stand in for the file formats.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "datamgmt/fldcnv.h"
#include "datamgmt/impexp.h"
#include "datamgmt/sheet.h"
#include "datamgmt/vqdfil.h"
#include "datamgmt/wksfile.h"
#include "datamgmt/xlsfile.h"
#include "library/filmem.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/peer_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

PlacedCell integer(int row, int column, double v, int size = 2) { return {row, column, {SheetCell::kInteger, size, v, {}}}; }
PlacedCell real(int row, int column, double v) { return {row, column, {SheetCell::kReal, 8, v, {}}}; }
PlacedCell logical(int row, int column, bool v) { return {row, column, {SheetCell::kLogical, 1, v ? 1.0 : 0.0, {}}}; }
PlacedCell text(int row, int column, const std::string& t) {
  return {row, column, {SheetCell::kText, static_cast<int>(t.size()), 0, t}};
}

Workbook bookOf(std::vector<PlacedCell> cells) {
  Workbook b;
  b.sheets.push_back(Worksheet{"Sheet1", std::move(cells)});
  return b;
}

// Names in the first row from column B on, a text column, three cases, a hole in the middle.
Workbook people() {
  return bookOf({text(0, 1, "Name"), text(0, 2, "Age"), text(0, 3, "Weight"), text(0, 4, "Town"),
                 text(1, 1, "ann"), integer(1, 2, 31), real(1, 3, 61.25), text(1, 4, "Oslo"),
                 text(2, 1, "bob"), real(2, 3, 80.5), text(2, 4, "Rome"),
                 text(3, 1, "cy"), integer(3, 2, 47), real(3, 3, 70), text(3, 4, "Oslo")});
}

double number(const zorfil::DataFile& f, int c, int j) { return f.value(c, j).toDouble(); }

std::vector<std::string> namesOf(const zorfil::DataFile& f) {
  std::vector<std::string> names;
  for (const auto& v : f.variables) names.push_back(v.name);
  return names;
}

// Stand-ins for the file formats: a reader gives the test's workbook or a message, a writer
// keeps the worksheet and writes a few bytes.
struct Stand {
  static Workbook& book() {
    static Workbook b;
    return b;
  }
  static int& readResult() {
    static int r = 0;
    return r;
  }
  static Worksheet& written() {
    static Worksheet w;
    return w;
  }
  static int& variant() {
    static int v = -1;
    return v;
  }
  static int read(const std::string&, Workbook& b) {
    if (readResult()) return readResult();
    b = book();
    return 0;
  }
  static int writeXls(const Worksheet& w, const std::string& name) { return keep(w, -1, name); }
  static int writeWks(const Worksheet& w, int v, const std::string& name) { return keep(w, v, name); }
  static int keep(const Worksheet& w, int v, const std::string& name) {
    written() = w;
    variant() = v;
    return WriteScratchFile(name, {'S', 'H'});
  }
};

class SheetImport : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    saved_ = sheetIo();
    sheetIo() = {Stand::read, Stand::read, Stand::writeXls, Stand::writeWks};
    Stand::book() = {};
    Stand::readResult() = 0;
    Stand::written() = {};
    Stand::variant() = -1;
    ResetImportExportSettings();
  }
  void TearDown() override {
    ResetImportExportSettings();
    sheetIo() = saved_;
    DataManagerTest::TearDown();
  }
  // The area through the interchange file into a data file read back; false on a refusal.
  bool convert(const Workbook& b, zorfil::DataFile& out, int naming = kNamesFromFirstRow, bool caseNames = false,
               bool textColumns = true, bool alpha = true, SheetArea area = {}) {
    int vqd = -1;
    if (SheetToVqd(b, area, naming, caseNames, textColumns, "scratch.vqd", vqd)) return false;
    int options = (caseNames ? kImpCaseNames : 0) | (alpha ? kImpAlphaMatch : 0) | (textColumns ? kImpTextColumns : 0);
    int failed = ImportConvert(options, ImportRanges{}, vqd, "result.zor");
    DropScratch(vqd, "scratch.vqd");
    return !failed && !zorfil::readFile("result.zor", out);
  }
  // The descriptors the area gives.
  std::vector<FieldDesc> fieldsOf(const Workbook& b, int naming = kNamesFromSheet) {
    int vqd = -1;
    std::vector<FieldDesc> fields;
    if (SheetToVqd(b, {}, naming, false, true, "scratch.vqd", vqd)) return fields;
    VqdHeader h;
    if (ReadVqdHeader(vqd, h) == 0) ReadAllDescriptors(vqd, h, fields);
    DropScratch(vqd, "scratch.vqd");
    return fields;
  }
  void loadPlain() {
    ZorFixture f;
    f.width = 8;
    f.header = "Plain file";
    f.vars = {{.name = "       X", .columnWidth = 6, .decimals = 1}};
    f.cases = {{"", {1.5}}, {"", {2.5}}};
    TempDir::write("plain.zor", f.build());
    ASSERT_TRUE(load("plain.zor"));
  }
  void expectPlainLoaded() {
    EXPECT_EQ(currentName(), "plain.zor");
    EXPECT_EQ(DM().file.cases, 2);
    EXPECT_FALSE(std::filesystem::exists("~ZOR.C"));
    EXPECT_FALSE(std::filesystem::exists("~ZOR.L"));
  }

  SheetIo saved_{};
};

TEST_F(SheetImport, ColumnTypesFollowTheirCells) {
  struct Case {
    const char* what;
    std::vector<PlacedCell> cells;  // of column A
    int type, size;
  };
  const std::string longText(300, 'x');
  const Case cases[] = {
      {"small integers", {integer(0, 0, 5), integer(1, 0, -7)}, kInteger, 2},
      {"an integer past 32,767", {integer(0, 0, 5), integer(1, 0, 40000, 4)}, kInteger, 4},
      {"a reader's 2 bytes for a large integer", {integer(0, 0, 70000, 2)}, kInteger, 4},
      {"integers and a real", {integer(0, 0, 5), real(1, 0, 1.5)}, kReal, 8},
      {"logicals and an integer", {logical(0, 0, true), integer(1, 0, 3)}, kInteger, 2},
      {"logicals only", {logical(0, 0, true), logical(1, 0, false)}, kLogical, 1},
      {"a text with integers", {text(0, 0, "ab"), integer(1, 0, 12)}, kText, 6},
      {"a text with a real", {text(0, 0, "ab"), integer(1, 0, 3), real(2, 0, 0.5)}, kText, 22},
      {"a long text with integers", {text(0, 0, std::string(30, 'y')), integer(1, 0, 3)}, kText, 30},
      {"a text with a logical", {logical(0, 0, true), text(1, 0, "a")}, kText, 1},
      {"a text past 255", {text(0, 0, longText)}, kText, 255},
      {"empty texts only", {text(0, 0, "")}, kText, 1},
  };
  for (const Case& c : cases) {
    auto cells = c.cells;
    for (auto& p : cells) p.column = 1;  // column B, between two that keep the extent
    cells.push_back(integer(5, 0, 1));
    cells.push_back(integer(5, 2, 1));
    auto fields = fieldsOf(bookOf(cells));
    ASSERT_EQ(fields.size(), 3u) << c.what;
    EXPECT_EQ(fields[1].type, c.type) << c.what;
    EXPECT_EQ(fields[1].size, c.size) << c.what;
  }
}

TEST_F(SheetImport, CellValuesTakeTheirColumnsType) {
  // Numbers in a text column become their texts, logicals in a number column 0 and 1, an
  // empty cell the field's missing value, a long text its first 255 characters.
  Workbook b = bookOf({text(0, 0, "x"), integer(1, 0, 12), real(2, 0, 1.5), text(3, 0, std::string(300, 'z')),
                       integer(0, 1, 4), logical(1, 1, true), logical(2, 1, false)});
  zorfil::DataFile f;
  ASSERT_TRUE(convert(b, f, kNamesFromSheet));
  ASSERT_EQ(f.cases, 4);
  ASSERT_EQ(namesOf(f), (std::vector<std::string>{"       A", "       B"}));
  auto texts = zorfil::sortedTextValues(f.variables[0].textValues);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(number(f, 1, 1), 100.0);  // "x", the first text
  EXPECT_EQ(number(f, 2, 1), 12.0);   // a text that reads as a number is the number
  EXPECT_EQ(number(f, 3, 1), 1.5);
  EXPECT_EQ(texts[1].text, "ZZZZZZZZ");
  EXPECT_EQ(number(f, 1, 2), 4.0);
  EXPECT_EQ(number(f, 2, 2), 1.0);
  EXPECT_EQ(number(f, 3, 2), 0.0);
  EXPECT_TRUE(zorfil::isMissing(f.value(4, 2), f.variables[1].missing));
}

TEST_F(SheetImport, NamingChoices) {
  struct Case {
    int naming;
    std::vector<std::string> names;
    int cases;
  };
  const Case cases[] = {
      {kNamesFromSheet, {"       B", "       C", "       D", "       E"}, 4},
      {kNamesFromFirstRow, {"    NAME", "     AGE", "  WEIGHT", "    TOWN"}, 3},
      {kNamesPrefixNumber, {"    VAR1", "    VAR2", "    VAR3", "    VAR4"}, 4},
  };
  for (const Case& c : cases) {
    zorfil::DataFile f;
    ASSERT_TRUE(convert(people(), f, c.naming)) << c.naming;
    EXPECT_EQ(namesOf(f), c.names) << c.naming;
    EXPECT_EQ(f.cases, c.cases) << c.naming;
  }
  // A names row with a number and a hole: the number's text is no name, the hole gets one.
  Workbook odd = bookOf({integer(0, 0, 1990), text(0, 2, " body weight"), real(1, 0, 1), real(1, 1, 2), real(1, 2, 3)});
  zorfil::DataFile f;
  ASSERT_TRUE(convert(odd, f, kNamesFromFirstRow));
  EXPECT_EQ(namesOf(f), (std::vector<std::string>{"    VAR1", "    VAR2", "BODY_WEI"}));
  EXPECT_EQ(ColumnLetters(0), "A");
  EXPECT_EQ(ColumnLetters(25), "Z");
  EXPECT_EQ(ColumnLetters(26), "AA");
  EXPECT_EQ(ColumnLetters(255), "IV");
}

TEST_F(SheetImport, CaseNamesTextsAndPairedColumns) {
  zorfil::DataFile f;
  ASSERT_TRUE(convert(people(), f, kNamesFromFirstRow, true, true));
  ASSERT_EQ(namesOf(f), (std::vector<std::string>{"     AGE", "  WEIGHT", "    TOWN"}));
  EXPECT_EQ(f.caseName(2).substr(0, 3), "bob");
  EXPECT_TRUE(zorfil::isMissing(f.value(2, 1), f.variables[0].missing));
  EXPECT_EQ(number(f, 3, 2), 70.0);
  EXPECT_EQ(number(f, 1, 3), number(f, 3, 3));  // Oslo twice, one code

  zorfil::DataFile numbersOnly;
  ASSERT_TRUE(convert(people(), numbersOnly, kNamesFromFirstRow, true, false));
  EXPECT_EQ(namesOf(numbersOnly), (std::vector<std::string>{"     AGE", "  WEIGHT"}));

  // A worksheet as an export with Numerical and Alpha writes it: AGE and AGE$ pair again.
  Workbook pairs = bookOf({text(0, 0, "AGE"), text(0, 1, "AGE$"), integer(1, 0, 1), text(1, 1, "YOUNG"),
                           integer(2, 0, 2), text(2, 1, "OLD"), integer(3, 0, 1), text(3, 1, "YOUNG")});
  zorfil::DataFile paired;
  ASSERT_TRUE(convert(pairs, paired, kNamesFromFirstRow, false, false, true));
  ASSERT_EQ(namesOf(paired), (std::vector<std::string>{"     AGE"}));
  auto texts = zorfil::sortedTextValues(paired.variables[0].textValues);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "YOUNG   ");
  EXPECT_EQ(texts[0].code.toDouble(), 1.0);
}

TEST_F(SheetImport, AreasAndSheets) {
  // Rows 2 and 3 (from 0) of columns C and D.
  SheetArea area;
  area.firstRow = 2;
  area.lastRow = 3;
  area.firstColumn = 2;
  area.lastColumn = 3;
  zorfil::DataFile f;
  ASSERT_TRUE(convert(people(), f, kNamesFromSheet, false, true, true, area));
  EXPECT_EQ(namesOf(f), (std::vector<std::string>{"       C", "       D"}));
  ASSERT_EQ(f.cases, 2);
  EXPECT_EQ(number(f, 1, 2), 80.5);
  EXPECT_EQ(number(f, 2, 1), 47.0);

  // Two sheets of one layout, each with its names row: their rows follow one another.
  Workbook two = people();
  two.sheets.push_back(Worksheet{"B", {text(0, 1, "Name"), text(0, 2, "Age"), text(1, 1, "dan"), integer(1, 2, 52)}});
  two.sheets.push_back(Worksheet{"C", {integer(0, 0, 9)}});
  SheetArea both;
  both.lastSheet = 1;
  zorfil::DataFile stacked;
  ASSERT_TRUE(convert(two, stacked, kNamesFromFirstRow, true, true, true, both));
  ASSERT_EQ(stacked.cases, 4);
  EXPECT_EQ(stacked.caseName(4).substr(0, 3), "dan");
  EXPECT_EQ(number(stacked, 4, 1), 52.0);
  EXPECT_TRUE(zorfil::isMissing(stacked.value(4, 2), stacked.variables[1].missing));

  // An area without cells is no table.
  SheetArea empty;
  empty.firstRow = 10;
  keys({kEsc});
  EXPECT_FALSE(convert(people(), f, kNamesFromSheet, false, true, true, empty));
  EXPECT_TRUE(shown("File not recognizable"));
}

TEST_F(SheetImport, MoreThan300VariablesAreRefused) {
  std::vector<PlacedCell> cells;
  for (int c = 0; c < 301; ++c) cells.push_back(integer(0, c, c));
  keys({kEsc});
  zorfil::DataFile f;
  EXPECT_FALSE(convert(bookOf(cells), f, kNamesFromSheet));
  EXPECT_TRUE(shown("Unable to import - more than 300"));
  EXPECT_FALSE(std::filesystem::exists("scratch.vqd"));
  // The first column as case names leaves 300.
  EXPECT_TRUE(convert(bookOf(cells), f, kNamesFromSheet, true));
  EXPECT_EQ(f.variables.size(), 300u);
  // Ignored text columns are no variables; a cell far out is refused before anything is written.
  std::vector<PlacedCell> texts = {integer(1, 0, 1)};
  for (int c = 1; c < 400; ++c) texts.push_back(text(1, c, "t"));
  EXPECT_TRUE(convert(bookOf(texts), f, kNamesFromSheet, false, false));
  EXPECT_EQ(f.variables.size(), 1u);
  console->shots.clear();
  keys({kEsc});
  EXPECT_FALSE(convert(bookOf({integer(0, 0, 1), integer(0, 65535, 2)}), f, kNamesFromSheet, false, false));
  EXPECT_TRUE(shown("Unable to import - more than 300"));
}

TEST_F(SheetImport, ExportWithinLimits) {
  ZorFixture fx;
  fx.width = 8;
  fx.caseNameLength = 4;
  fx.vars = {{.name = "     AGE", .columnWidth = 4, .decimals = 0, .texts = {{1, "YOUNG"}, {2, "OLD"}}},
             {.name = "  WEIGHT", .columnWidth = 7, .decimals = 2}};
  fx.cases = {{"ann", {1.0, 61.25}}, {"bob", {2.0, -9999.0}}, {"cy", {1.0, 80.5}}};
  TempDir::write("survey.zor", fx.build());
  ASSERT_TRUE(load("survey.zor"));
  ASSERT_EQ(ExportConvert(kExpCaseNames | kExpNumerical | kExpAlpha, "x.vqd"), 0);
  auto sheetOf = [&](bool names, SheetLimits limits) {
    Worksheet w;
    int vqd = YOPEN("x.vqd");
    FERROR() = 0;
    EXPECT_EQ(VqdToSheet(vqd, names, limits, w), 0);
    FCLOSE(vqd);
    FERROR() = 0;
    std::map<std::pair<int, int>, SheetCell> at;
    for (const auto& p : w.cells) EXPECT_TRUE(at.emplace(std::make_pair(p.row, p.column), p.cell).second);
    return at;
  };
  auto at = [](std::map<std::pair<int, int>, SheetCell>& cells, int row, int column) -> const SheetCell& {
    return cells[std::make_pair(row, column)];
  };
  auto whole = sheetOf(true, kXlsLimits);
  EXPECT_EQ(whole.size(), 4u + 11u);  // the names, then one cell short: bob's weight
  EXPECT_EQ(at(whole, 0, 0).text, "CASENAME");
  EXPECT_EQ(at(whole, 0, 2).text, "AGE$");
  EXPECT_EQ(at(whole, 2, 0).text, "bob");
  EXPECT_EQ(at(whole, 2, 1).number, 2.0);
  EXPECT_EQ(at(whole, 2, 1).kind, SheetCell::kReal);
  EXPECT_EQ(at(whole, 2, 2).text, "OLD");
  EXPECT_EQ(whole.count(std::make_pair(2, 3)), 0u);
  EXPECT_EQ(at(whole, 3, 3).number, 80.5);
  EXPECT_FALSE(shown("first segment"));

  keys({kEsc});
  auto cut = sheetOf(false, SheetLimits{2, 3});
  EXPECT_TRUE(shown(" File too large; first segment exported."));
  EXPECT_EQ(cut.size(), 6u);
  EXPECT_EQ(at(cut, 0, 0).text, "ann");
  EXPECT_EQ(at(cut, 1, 2).text, "OLD");
  EXPECT_EQ(cut.count(std::make_pair(2, 0)), 0u);
}

TEST_F(SheetImport, ExcelDialogWithNamesFromTheFirstRow) {
  loadPlain();
  Stand::book() = people();
  TempDir::write("people.xls", "stand-in");
  // " Import from: " e, the name, the options: names from the 1st row, case names; the save box.
  keys({'e'});
  type("people.xls");
  keys({kEnter, 'n', 'c', kEnter, kEnter});
  ASSERT_EQ(ImportFile(), 0);
  EXPECT_TRUE(shown(" Import options "));
  EXPECT_TRUE(shown("n - var. Names:"));
  EXPECT_TRUE(shown("from 1st row"));
  EXPECT_EQ(currentName(), "people.ZOR");
  EXPECT_EQ(namesOf(DM().file), (std::vector<std::string>{"     AGE", "  WEIGHT", "    TOWN"}));
  EXPECT_EQ(DM().file.cases, 3);
  EXPECT_FALSE(std::filesystem::exists("~ZOR.C"));
  EXPECT_FALSE(std::filesystem::exists("~ZOR.L"));
}

TEST_F(SheetImport, RangesAndTheNamedRangesList) {
  Stand::book() = people();
  TempDir::write("people.xls", "stand-in");
  // A workbook without named ranges: F1 gives message 90. Then cases 3-4 and columns C-D by hand.
  keys({'e'});
  type("people.xls");
  keys({kEnter, 'r', 0x3B00, kEsc, 'c'});
  type("3-4");
  keys({kEnter, 'v'});
  type("c-d");
  keys({kEnter, kEnter, kEnter, kEnter});
  ASSERT_EQ(ImportFile(), 0);
  EXPECT_TRUE(shown(" Define ranges "));
  EXPECT_TRUE(shown(" F1:review ranges "));
  EXPECT_TRUE(shown(" No named ranges in this file."));
  EXPECT_EQ(DM().file.cases, 2);
  EXPECT_EQ(namesOf(DM().file), (std::vector<std::string>{"       C", "       D"}));
  EXPECT_EQ(number(DM().file, 1, 2), 80.5);

  // Two named ranges: the second one picked; the list shows each with its cells.
  Stand::book().names = {{"ALLDATA", 0, 0, 0, 3, 1, 4}, {"WEIGHTS", 0, 0, 1, 3, 3, 3}};
  console->shots.clear();
  keys({'e'});
  type("people.xls");
  keys({kEnter, 'r', 'r', 0x3B00, kDown, kEnter, kEnter, kEnter, kEnter, 'y'});
  ASSERT_EQ(ImportFile(), 0);
  EXPECT_TRUE(shown(" N A M E D  R A N G E S "));
  EXPECT_TRUE(shown(" ALLDATA" + std::string(11, ' ') + "B1..E4"));
  EXPECT_TRUE(shown(" WEIGHTS" + std::string(11, ' ') + "D2..D4"));
  EXPECT_TRUE(shown("2-4"));
  ASSERT_EQ(DM().file.variables.size(), 1u);
  EXPECT_EQ(DM().file.cases, 3);
  EXPECT_EQ(number(DM().file, 3, 1), 70.0);
}

TEST_F(SheetImport, LotusReleaseThreeAsksTheSheet) {
  loadPlain();
  Workbook b = people();
  b.sheets.push_back(Worksheet{"B", {integer(0, 0, 7), integer(1, 0, 8)}});
  Stand::book() = b;
  TempDir::write("three.wk3", "stand-in");
  // Esc at the sheet's prompt ends the import; then sheet B.
  keys({'l'});
  type("three.wk3");
  keys({kEnter, kEsc});
  EXPECT_EQ(ImportFile(), 1);
  EXPECT_TRUE(shown(" Lotus Release 3 "));
  EXPECT_TRUE(shown("Sheet : A"));
  expectPlainLoaded();

  keys({'l'});
  type("three.wk3");
  keys({kEnter});
  type("Z");  // no such sheet
  keys({kEnter, kEsc});
  type("b");
  keys({kEnter, 'n', 'n', kEnter, kEnter});
  ASSERT_EQ(ImportFile(), 0);
  EXPECT_TRUE(shown(" Number out of range."));
  EXPECT_EQ(namesOf(DM().file), (std::vector<std::string>{"    VAR1"}));
  EXPECT_EQ(number(DM().file, 2, 1), 8.0);
  EXPECT_EQ(currentName(), "three.ZOR");

  // Both sheets, one after the other: sheet A's rows, then B's.
  keys({'l'});
  type("three.wk3");
  keys({kEnter, kEnter, 'r', 's'});
  type("a-b");
  keys({kEnter, kEnter, kEnter, kEnter, 'y'});
  ASSERT_EQ(ImportFile(), 0);
  EXPECT_TRUE(shown("s - Sheets:                  a-b"));
  ASSERT_EQ(DM().file.cases, 6);
  ASSERT_EQ(DM().file.variables.size(), 5u);
  EXPECT_EQ(number(DM().file, 5, 1), 7.0);
  EXPECT_EQ(number(DM().file, 2, 3), 31.0);
}

TEST_F(SheetImport, RefusalsLeaveTheLoadedFile) {
  loadPlain();
  TempDir::write("bad.xls", "stand-in");
  // A damaged file: message 81 from the reader.
  Stand::readResult() = 81;
  keys({'e'});
  type("bad.xls");
  keys({kEnter, kEsc});
  EXPECT_EQ(ImportFile(), 1);
  EXPECT_TRUE(shown(" Error(s) in Excel file."));
  expectPlainLoaded();
  // A missing file.
  Stand::readResult() = 0;
  keys({'e'});
  type("none.xls");
  keys({kEnter, kEsc});
  EXPECT_EQ(ImportFile(), 1);
  EXPECT_TRUE(shown(" Cannot find file."));
  // Esc at the options.
  Stand::book() = people();
  keys({'e'});
  type("bad.xls");
  keys({kEnter, kEsc});
  EXPECT_EQ(ImportFile(), 1);
  expectPlainLoaded();
  // 301 columns.
  std::vector<PlacedCell> wide;
  for (int c = 0; c < 301; ++c) wide.push_back(real(0, c, c + 0.5));
  Stand::book() = bookOf(wide);
  keys({'e'});
  type("bad.xls");
  keys({kEnter, 'n', 'n', kEnter, kEsc});
  EXPECT_EQ(ImportFile(), 1);
  EXPECT_TRUE(shown("Unable to import - more than 300"));
  expectPlainLoaded();
  EXPECT_EQ(DM().file.variables[0].name, "       X");
}

TEST_F(SheetImport, LoadOfAWorksheetImportsIt) {
  Stand::book() = people();
  TempDir::write("people.wk1", "stand-in");
  // The load's name box, the options, the save box's offer.
  type("people.wk1");
  keys({kEnter, kEnter, kEnter});
  ASSERT_EQ(LoadFile(), 0);
  EXPECT_EQ(DM().file.variables.size(), 4u);
  EXPECT_EQ(currentName(), "people.ZOR");
}

TEST_F(SheetImport, ExportDialogsWriteTheWorksheet) {
  loadPlain();
  // Excel: names row off; the offered name.
  keys({'e', 'n', kEnter, kEnter});
  ASSERT_EQ(ExportFile(), 0);
  EXPECT_TRUE(shown("n - variable Names:"));
  EXPECT_EQ(slurp("plain.XLS"), "SH");
  EXPECT_EQ(Stand::variant(), -1);
  ASSERT_EQ(Stand::written().cells.size(), 2u);
  EXPECT_EQ(Stand::written().cells[1].cell.number, 2.5);
  EXPECT_EQ(Stand::written().name, "PLAIN");
  // Lotus: Space steps /2 to /Symf and /3; names row on again.
  keys({kDown, ' ', ' ', 'l', 'n', kEnter, kEnter});
  ASSERT_EQ(ExportFile(), 0);
  EXPECT_TRUE(shown("l - Lotus/3"));
  EXPECT_EQ(Stand::variant(), kWksRelease3);
  EXPECT_EQ(slurp("plain.WK3"), "SH");
  ASSERT_EQ(Stand::written().cells.size(), 3u);
  EXPECT_EQ(Stand::written().cells[0].cell.text, "X");
  EXPECT_FALSE(std::filesystem::exists("~ZOR.B"));
  EXPECT_FALSE(std::filesystem::exists("~ZOR.C"));
}

// The real Excel and Lotus readers and writers: a data file exported through the Export menu
// and imported back through the Import menu.
class SheetRoundTrip : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    ResetImportExportSettings();
    ZorFixture f;
    f.width = 8;
    f.caseNameLength = 4;
    f.header = "Survey";
    f.vars = {{.name = "     AGE", .columnWidth = 4, .decimals = 0, .texts = {{1, "YOUNG"}, {2, "OLD"}}},
              {.name = "  WEIGHT", .columnWidth = 7, .decimals = 2}};
    f.cases = {{"ann", {1.0, 61.25}}, {"bob", {2.0, -9999.0}}, {"cy", {1.0, -0.5}}};
    TempDir::write("survey.zor", f.build());
    ASSERT_TRUE(load("survey.zor"));
  }
  void TearDown() override {
    ResetImportExportSettings();
    DataManagerTest::TearDown();
  }
  // Export with case names, codes and texts, then the import of `file` with case names and
  // names from the first row, saved as back.ZOR.
  void roundTrip(std::uint16_t item, const std::string& file) {
    keys({item, 'c', 't', 'a', kEnter, kEnter, kEnter});
    ASSERT_EQ(ExportFile(), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    // gnumeric reads the same table: the names row, the texts beside their codes, a hole.
    EXPECT_EQ(run("ssconvert --export-type=Gnumeric_stf:stf_csv " + file + " peer.csv >/dev/null; cat peer.csv"),
              "CASENAME,AGE,AGE$,WEIGHT\nann,1,YOUNG,61.25\nbob,2,OLD,\ncy,1,YOUNG,-0.5\n");
    keys({item});
    type(file);
    keys({kEnter, 'c', 'n', kEnter});
    type("back");
    keys({kEnter});
    ASSERT_EQ(ImportFile(), 0);
    const auto& f = DM().file;
    EXPECT_EQ(currentName(), "back.ZOR");
    ASSERT_EQ(namesOf(f), (std::vector<std::string>{"     AGE", "  WEIGHT"}));
    ASSERT_EQ(f.cases, 3);
    EXPECT_EQ(f.caseName(3).substr(0, 2), "cy");
    EXPECT_EQ(number(f, 2, 1), 2.0);
    EXPECT_EQ(number(f, 1, 2), 61.25);
    EXPECT_EQ(number(f, 3, 2), -0.5);
    EXPECT_TRUE(zorfil::isMissing(f.value(2, 2), f.variables[1].missing));
    auto texts = zorfil::sortedTextValues(f.variables[0].textValues);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "YOUNG   ");
    EXPECT_EQ(texts[1].text, "OLD     ");
  }
};

TEST_F(SheetRoundTrip, ExcelWorksheetOutAndBackThroughTheMenus) { roundTrip('e', "survey.XLS"); }

TEST_F(SheetRoundTrip, LotusWorksheetOutAndBackThroughTheMenus) { roundTrip('l', "survey.WK1"); }

}  // namespace
}  // namespace zor::testing
