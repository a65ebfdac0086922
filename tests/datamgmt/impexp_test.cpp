// Imports and exports through the interchange file: the conversions both ways, dBase tables
// and text files checked with the tools that write and read them (python3-dbf, R), damaged
// inputs, and the Import and Export dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "datamgmt/asctxt.h"
#include "datamgmt/dbfile.h"
#include "datamgmt/fldcnv.h"
#include "datamgmt/impexp.h"
#include "datamgmt/vqdfil.h"
#include "library/filmem.h"
#include "library/scrutil.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/peer_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

// AGE has text values with long labels, INCOMEYR text values only, WEIGHT none but a long
// variable label; three named cases, one value missing.
ZorFixture survey() {
  ZorFixture f;
  f.width = 8;
  f.caseNameLength = 6;
  f.header = "Survey of 1990";
  f.vars = {{.name = "     AGE", .columnWidth = 4, .decimals = 0,
             .texts = {{1, "YOUNG", std::string("under thirty")}, {2, "OLD", std::string("thirty and over")}}},
            {.name = "INCOMEYR", .columnWidth = 6, .decimals = 0, .texts = {{10, "LOW"}, {20, "HIGH"}}},
            {.name = "  WEIGHT", .columnWidth = 7, .decimals = 2, .longLabel = "body weight in kg"}};
  f.cases = {{"ann", {1.0, 10.0, 61.25}}, {"bob", {2.0, 20.0, -9999.0}}, {"cy", {2.0, 10.0, 80.5}}};
  return f;
}

double number(const zorfil::DataFile& f, int c, int j) { return f.value(c, j).toDouble(); }

class ImportExport : public DataManagerTest {
 protected:
  void loadSurvey() {
    TempDir::write("survey.zor", survey().build());
    ASSERT_TRUE(load("survey.zor"));
  }
  // The interchange file through the common conversion into a data file read back.
  bool convert(int options, const std::string& vqd, zorfil::DataFile& out, ImportRanges ranges = {}) {
    int handle = YOPEN(vqd.c_str());
    FERROR() = 0;
    if (handle < 0) return false;
    int failed = ImportConvert(options, ranges, handle, "result.zor");
    FCLOSE(handle);
    FERROR() = 0;
    return !failed && !zorfil::readFile("result.zor", out);
  }
  // A table or text file read by its reader, then converted.
  template <typename Reader>
  bool importWith(const std::string& source, int options, zorfil::DataFile& out, Reader reader) {
    int handle = YOPEN(source.c_str());
    FERROR() = 0;
    int vqd = -1;
    if (handle < 0 || reader(handle, vqd)) return false;
    FCLOSE(handle);
    FERROR() = 0;
    ImportRanges all;
    int failed = ImportConvert(options, all, vqd, "result.zor");
    DropScratch(vqd, "scratch.vqd");
    return !failed && !zorfil::readFile("result.zor", out);
  }
  // The loaded file exported through the interchange file by a writer.
  template <typename Writer>
  bool exportWith(int options, const std::string& name, Writer writer) {
    if (ExportConvert(options, "x.vqd")) return false;
    int vqd = YOPEN("x.vqd");
    FERROR() = 0;
    int failed = writer(vqd, name);
    FCLOSE(vqd);
    FERROR() = 0;
    return failed == 0;
  }
  void drainKeys() { console->keys.clear(); }
};

TEST_F(ImportExport, InterchangeRoundTripPairsTextsAndLabelsAgain) {
  loadSurvey();
  ASSERT_EQ(ExportConvert(kExpCaseNames | kExpNumerical | kExpAlpha | kExpLabels, "x.vqd"), 0);
  int handle = YOPEN("x.vqd");
  VqdHeader h;
  ASSERT_EQ(ReadVqdHeader(handle, h), 0);
  std::vector<FieldDesc> fields;
  ASSERT_EQ(ReadAllDescriptors(handle, h, fields), 0);
  std::vector<std::string> names;
  for (const auto& d : fields) names.push_back(d.nameText());
  EXPECT_EQ(names, (std::vector<std::string>{"CASENAME", "AGE", "AGE$", "AGE@", "INCOMEYR", "I$COMEYR", "WEIGHT"}));
  EXPECT_EQ(h.cases, 3);
  EXPECT_GT(h.indexLength, 0);  // WEIGHT's label
  FCLOSE(handle);
  FERROR() = 0;

  zorfil::DataFile back;
  ASSERT_TRUE(convert(kImpCaseNames | kImpAlphaMatch | kImpTextColumns, "x.vqd", back));
  ASSERT_EQ(back.variables.size(), 3u);
  EXPECT_EQ(back.variables[0].name, "     AGE");
  EXPECT_EQ(back.variables[1].name, "INCOMEYR");
  EXPECT_EQ(back.variables[2].longLabel, "body weight in kg");
  EXPECT_EQ(back.caseName(2).substr(0, 3), "bob");
  auto ages = zorfil::sortedTextValues(back.variables[0].textValues);
  ASSERT_EQ(ages.size(), 2u);
  EXPECT_EQ(ages[0].text, "YOUNG   ");
  EXPECT_EQ(ages[0].code.toDouble(), 1.0);
  EXPECT_EQ(ages[1].label.value_or(""), "thirty and over");
  EXPECT_EQ(zorfil::sortedTextValues(back.variables[1].textValues)[1].text, "HIGH    ");
  EXPECT_EQ(number(back, 3, 3), 80.5);
  EXPECT_TRUE(zorfil::isMissing(back.value(2, 3), back.variables[2].missing));
  EXPECT_EQ(back.headerText.substr(0, 14), "Survey of 1990");
}

TEST_F(ImportExport, TextColumnsCodesNumbersAndConsistency) {
  {
    auto field = [](const char* name, int type, int size) {
      FieldDesc d;
      d.setName(name);
      d.type = type;
      d.size = size;
      return d;
    };
    std::vector<FieldDesc> fields = {field("COLOUR", kText, 8), field("SIZE", kReal, 8), field("SIZE$", kText, 8),
                                     field("1bad", kInteger, 2)};
    VqdWriter w;
    ASSERT_EQ(w.open("t.vqd", fields, "title"), 0);
    struct Row {
      const char* colour;
      double size;
      const char* text;
    };
    const Row rows[] = {{"RED", 1, "S"}, {"BLUE", 2, "M"}, {"RED", 1, "L"}, {"3.5", 2e15, "XL"}, {"2E15", 3, "M"}};
    for (const auto& r : rows) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(w.header().recordLength), 0);
      std::memcpy(rec.data(), r.colour, std::strlen(r.colour));
      std::memcpy(rec.data() + 8, &r.size, 8);
      std::memcpy(rec.data() + 16, r.text, std::strlen(r.text));
      rec[24] = 7;
      ASSERT_EQ(w.append(rec.data()), 0);
    }
    ASSERT_EQ(w.finish(), 0);
    FCLOSE(w.release());
    FERROR() = 0;
  }
  keys({kEsc});  // message 79
  zorfil::DataFile f;
  ASSERT_TRUE(convert(kImpAlphaMatch | kImpTextColumns, "t.vqd", f));
  EXPECT_TRUE(shown("alphanumeric assignment was"));
  ASSERT_EQ(f.variables.size(), 3u);
  EXPECT_EQ(f.variables[2].name, "    VAR3");
  std::vector<double> colours, sizes;
  for (int c = 1; c <= 5; ++c) colours.push_back(number(f, c, 1));
  EXPECT_EQ(colours, (std::vector<double>{100, 101, 100, 3.5, -9999}));
  EXPECT_EQ(f.variables[0].textValues.size(), 2u);
  EXPECT_TRUE(zorfil::isMissing(f.value(4, 2), f.variables[1].missing));  // 2E15 is too large
  // Code 1 met S and then L, code 3 took M which code 2 held: two clashes, the first pairs kept.
  auto sizeTexts = zorfil::sortedTextValues(f.variables[1].textValues);
  ASSERT_EQ(sizeTexts.size(), 2u);
  EXPECT_EQ(sizeTexts[0].text, "S       ");
  EXPECT_EQ(number(f, 1, 3), 7.0);
}

TEST_F(ImportExport, DamagedInterchangeFilesAreRefused) {
  loadSurvey();
  ASSERT_EQ(ExportConvert(kExpCaseNames | kExpNumerical | kExpAlpha | kExpLabels, "x.vqd"), 0);
  const std::string whole = slurp("x.vqd");
  auto attempt = [&](const std::string& bytes) {
    TempDir::write("bad.vqd", bytes);
    keys({kEsc, kEsc});
    zorfil::DataFile out;
    bool ok = convert(kImpCaseNames | kImpAlphaMatch | kImpTextColumns, "bad.vqd", out);
    drainKeys();
    return ok;
  };
  for (std::size_t n = 0; n < whole.size(); n += (n < 2200 ? 97 : 1)) EXPECT_FALSE(attempt(whole.substr(0, n))) << n;
  for (int at : {8, 12, 16, 24}) {  // cases, fields, record length, index length
    std::string bytes = whole;
    bytes[static_cast<std::size_t>(at) + 3] = 0x7F;
    EXPECT_FALSE(attempt(bytes)) << at;
  }
  std::string offset = whole;
  offset[2100 + 16 + 10] = 9;  // the second field's offset in the record
  EXPECT_FALSE(attempt(offset));
  EXPECT_TRUE(attempt(whole));
  EXPECT_EQ(DM().file.cases, 3);  // the loaded file stays as it was
}

TEST_F(ImportExport, DbaseTablesOfPeersImport) {
  auto reader = [](int table, int& vqd) { return ImportDbf(table, "scratch.vqd", vqd); };
  zorfil::DataFile py;
  ASSERT_TRUE(importWith(fixture("pydbf.dbf"), kImpTextColumns, py, reader));
  ASSERT_EQ(py.cases, 3);  // the deleted record is skipped
  ASSERT_EQ(py.variables.size(), 5u);
  EXPECT_EQ(py.variables[1].name, "  INCOME");
  EXPECT_EQ(py.variables[1].columnWidth, 9);
  EXPECT_EQ(py.variables[1].decimals, 2);
  EXPECT_EQ(number(py, 1, 1), 31.0);
  EXPECT_TRUE(zorfil::isMissing(py.value(2, 1), py.variables[0].missing));
  EXPECT_EQ(number(py, 1, 2), 1234.5);
  EXPECT_EQ(number(py, 2, 2), -0.25);
  EXPECT_TRUE(zorfil::isMissing(py.value(3, 2), py.variables[1].missing));
  EXPECT_EQ(number(py, 1, 4), 1.0);
  EXPECT_EQ(number(py, 2, 4), 0.0);
  EXPECT_TRUE(zorfil::isMissing(py.value(3, 4), py.variables[3].missing));
  std::string text;
  auto names = zorfil::sortedTextValues(py.variables[2].textValues);
  EXPECT_EQ(zorfil::findByCode(names, zorfil::Value::ofDouble(number(py, 2, 3), 4))->text, "BOB     ");
  // Dates keep their digits as numbers, shown whole; logicals in their own width.
  EXPECT_EQ(number(py, 1, 5), 19900517.0);
  EXPECT_EQ(py.variables[4].columnWidth, 9);
  EXPECT_EQ(py.variables[3].columnWidth, 5);
  EXPECT_TRUE(zorfil::isMissing(py.value(2, 5), py.variables[4].missing));

  zorfil::DataFile r;
  ASSERT_TRUE(importWith(fixture("rforeign.dbf"), kImpTextColumns, r, reader));
  ASSERT_EQ(r.cases, 4);
  EXPECT_EQ(r.variables[0].name, "      ID");
  EXPECT_EQ(number(r, 4, 1), 4.0);
  EXPECT_TRUE(zorfil::isMissing(r.value(3, 1), r.variables[0].missing));  // R's asterisks
  EXPECT_EQ(number(r, 4, 2), 1.825);
  EXPECT_TRUE(zorfil::isMissing(r.value(2, 2), r.variables[1].missing));
  EXPECT_TRUE(zorfil::isMissing(r.value(3, 3), r.variables[2].missing));
  EXPECT_EQ(number(r, 1, 3), number(r, 4, 3));  // red twice, one code
  EXPECT_TRUE(zorfil::isMissing(r.value(2, 5), r.variables[4].missing));  // R's zero date
}

TEST_F(ImportExport, DamagedTablesAreRefused) {
  const std::string whole = slurp(fixture("pydbf.dbf"));
  auto attempt = [&](const std::string& bytes) {
    TempDir::write("bad.dbf", bytes);
    keys({kEsc, kEsc});
    zorfil::DataFile out;
    bool ok = importWith("bad.dbf", kImpTextColumns, out,
                         [](int table, int& vqd) { return ImportDbf(table, "scratch.vqd", vqd); });
    drainKeys();
    return ok;
  };
  // Only the closing records may go: every cut inside the header or a record fails.
  for (std::size_t n = 0; n < whole.size() - 1; ++n) EXPECT_FALSE(attempt(whole.substr(0, n))) << n;
  auto patched = [&](int at, std::initializer_list<int> bytes) {
    std::string b = whole;
    int i = 0;
    for (int v : bytes) b[static_cast<std::size_t>(at + i++)] = static_cast<char>(v);
    return b;
  };
  EXPECT_FALSE(attempt(patched(4, {0xFF, 0xFF, 0xFF, 0x7F})));  // records
  EXPECT_FALSE(attempt(patched(8, {0xFF, 0xFF})));              // header length
  EXPECT_FALSE(attempt(patched(10, {0xA1, 0x0F})));             // record length 4001
  EXPECT_FALSE(attempt(patched(0, {0x30})));                    // not a dBase III table
  EXPECT_FALSE(attempt(patched(32 + 16, {200})));               // a field past the record
  EXPECT_FALSE(attempt(patched(4, {0, 0, 0, 0})));              // no records
  EXPECT_TRUE(shown("File not recognizable"));
}

TEST_F(ImportExport, DbaseExportReadByPythonAndR) {
  loadSurvey();
  ASSERT_TRUE(exportWith(kExpCaseNames | kExpNumerical | kExpAlpha, "out.dbf",
                         [](int vqd, const std::string& name) { return ExportDbf(vqd, name); }));
  std::string py = run("/usr/bin/python3 -c \"import dbf\nt = dbf.Table('out.dbf')\nt.open()\n"
                       "print(t.field_names)\nfor r in t: print(list(r))\"");
  EXPECT_EQ(py,
            "['casename', 'age', 'age$', 'incomeyr', 'i$comeyr', 'weight']\n"
            "['ann   ', 1, 'YOUNG   ', 10, 'LOW     ', 61.25]\n"
            "['bob   ', 2, 'OLD     ', 20, 'HIGH    ', None]\n"
            "['cy    ', 2, 'OLD     ', 10, 'LOW     ', 80.5]\n");
  std::string r = run("Rscript --vanilla -e \"d <- suppressMessages(foreign::read.dbf('out.dbf', as.is = TRUE)); "
                      "cat(names(d), '\\n'); cat(d\\$WEIGHT, '\\n'); cat(d\\$AGE.,'\\n')\"");
  EXPECT_EQ(r, "CASENAME AGE AGE. INCOMEYR I.COMEYR WEIGHT \n61.25 NA 80.5 \nYOUNG OLD OLD \n");
}

TEST_F(ImportExport, DbaseDatesLogicalsAndWideNumbersGoOut) {
  // A table of a peer through the whole road and back out: dates, logicals and blanks.
  zorfil::DataFile in;
  ASSERT_TRUE(importWith(fixture("pydbf.dbf"), kImpTextColumns, in,
                         [](int table, int& vqd) { return ImportDbf(table, "scratch.vqd", vqd); }));
  int handle = YOPEN(fixture("pydbf.dbf").c_str());
  int vqd = -1;
  ASSERT_EQ(ImportDbf(handle, "scratch.vqd", vqd), 0);
  FCLOSE(handle);
  ASSERT_EQ(ExportDbf(vqd, "again.dbf"), 0);
  DropScratch(vqd, "scratch.vqd");
  std::string py = run("/usr/bin/python3 -c \"import dbf\nt = dbf.Table('again.dbf')\nt.open()\n"
                       "print([(f, chr(t.field_info(f)[0])) for f in t.field_names])\nfor r in t: print(list(r))\"");
  EXPECT_EQ(py,
            "[('age', 'N'), ('income', 'N'), ('name', 'C'), ('married', 'L'), ('born', 'D')]\n"
            "[31, 1234.5, 'Ann       ', True, datetime.date(1990, 5, 17)]\n"
            "[None, -0.25, 'Bob       ', False, None]\n"
            "[47, None, 'Cy        ', None, datetime.date(1976, 12, 1)]\n");
}

TEST_F(ImportExport, FreeTextOfRImports) {
  auto reader = [](int text, int& vqd) { return ImportFree(text, {}, Separators{}, "scratch.vqd", vqd); };
  zorfil::DataFile csv;
  ASSERT_TRUE(importWith(fixture("rcsv.fre"), kImpTextColumns, csv, reader));
  ASSERT_EQ(csv.cases, 4);
  ASSERT_EQ(csv.variables.size(), 4u);
  EXPECT_EQ(csv.variables[1].name, "  HEIGHT");
  EXPECT_EQ(number(csv, 4, 2), 1.825);
  EXPECT_TRUE(zorfil::isMissing(csv.value(2, 2), csv.variables[1].missing));
  EXPECT_TRUE(zorfil::isMissing(csv.value(3, 1), csv.variables[0].missing));
  EXPECT_TRUE(zorfil::isMissing(csv.value(3, 3), csv.variables[2].missing));
  EXPECT_EQ(number(csv, 1, 3), 100.0);
  EXPECT_EQ(number(csv, 2, 4), 101.0);

  zorfil::DataFile table;  // row names and a names line one short
  ASSERT_TRUE(importWith(fixture("rtable.fre"), kImpCaseNames | kImpTextColumns, table, reader));
  ASSERT_EQ(table.variables.size(), 3u);
  EXPECT_EQ(table.variables[0].name, "      ID");
  EXPECT_EQ(table.caseName(3).substr(0, 1), "3");
  EXPECT_EQ(number(table, 3, 2), 1.6);
}

TEST_F(ImportExport, FreeTextOfLibreOfficeImports) {
  // LibreOffice leaves an empty cell empty between its commas: multiple separators as missing data.
  Separators commas;
  commas.multipleAsMissing = true;
  auto reader = [&](int text, int& vqd) { return ImportFree(text, {}, commas, "scratch.vqd", vqd); };
  zorfil::DataFile f;
  ASSERT_TRUE(importWith(fixture("lofice.fre"), kImpTextColumns, f, reader));
  ASSERT_EQ(f.cases, 3);
  ASSERT_EQ(f.variables.size(), 3u);
  EXPECT_EQ(f.variables[1].name, "  INCOME");
  EXPECT_EQ(number(f, 1, 2), 1234.5);
  EXPECT_EQ(number(f, 2, 2), -0.25);
  EXPECT_TRUE(zorfil::isMissing(f.value(2, 1), f.variables[0].missing));  // the empty cells
  EXPECT_TRUE(zorfil::isMissing(f.value(3, 2), f.variables[1].missing));
  ASSERT_EQ(f.variables[2].textValues.size(), 3u);
  EXPECT_EQ(f.variables[2].textValues[0].text, "ANN     ");
}

TEST_F(ImportExport, FixedTextImportsByStatement) {
  TempDir::write("data.fix", "  31 61.25ann \r\n\r\n 1.5\r\n   7  12.0bob \r\n  99\r\n");
  std::vector<FormatItem> items;
  ASSERT_EQ(ParseFormat("i4,f6,a4/T2,d3", true, items).text, "");
  auto reader = [&](int text, int& vqd) { return ImportFixed(text, items, FileSize{}, "scratch.vqd", vqd); };
  zorfil::DataFile f;
  ASSERT_TRUE(importWith("data.fix", kImpTextColumns, f, reader));
  ASSERT_EQ(f.cases, 3);
  EXPECT_EQ(number(f, 1, 1), 31.0);
  EXPECT_EQ(number(f, 1, 2), 61.25);
  EXPECT_TRUE(zorfil::isMissing(f.value(1, 4), f.variables[3].missing));  // an empty second line
  EXPECT_TRUE(zorfil::isMissing(f.value(2, 1), f.variables[0].missing));  // " 1.5" is no integer
  EXPECT_EQ(number(f, 2, 4), 7.0);                                        // T2 on its second line
  EXPECT_EQ(number(f, 3, 1), 99.0);  // a last case whose second line is missing
  keys({kEsc});  // message 87
  auto limited = [&](int text, int& vqd) { return ImportFixed(text, items, FileSize{5, 2}, "scratch.vqd", vqd); };
  ASSERT_TRUE(importWith("data.fix", 0, f, limited));
  EXPECT_TRUE(shown("Too few rows in input file."));
  EXPECT_EQ(f.variables.size(), 2u);
}

TEST_F(ImportExport, TextExportsReadByR) {
  loadSurvey();
  ASSERT_TRUE(exportWith(kExpCaseNames | kExpAlpha, "out.fre", [](int vqd, const std::string& name) {
    return ExportFree(vqd, Separators{}, name);
  }));
  std::string r = run("Rscript --vanilla -e \"d <- read.table('out.fre', header = TRUE); "
                      "cat(names(d), '\\n'); cat(d\\$WEIGHT, '\\n'); cat(d\\$AGE, '\\n')\"");
  EXPECT_EQ(r, "CASENAME AGE INCOMEYR WEIGHT \n61.25 NA 80.5 \nYOUNG OLD OLD \n");
  // And back in through the free-field reader.
  zorfil::DataFile back;
  ASSERT_TRUE(importWith("out.fre", kImpCaseNames | kImpTextColumns, back, [](int text, int& vqd) {
    return ImportFree(text, {}, Separators{}, "scratch.vqd", vqd);
  }));
  EXPECT_EQ(number(back, 3, 3), 80.5);
  EXPECT_TRUE(zorfil::isMissing(back.value(2, 3), back.variables[2].missing));

  ASSERT_TRUE(exportWith(kExpNumerical, "out.fix", [](int vqd, const std::string& name) { return ExportFixed(vqd, name); }));
  EXPECT_EQ(slurp("out.fix"), "    1     10   61.25\r\n    2     20        \r\n    2     10   80.50\r\n");
}

TEST_F(ImportExport, StatementBoxGivesTheWholeScreenBack) {
  for (int r = 1; r <= 25; ++r) CUPST(r, 1, 80, std::string(80, static_cast<char>('a' + r)).c_str());
  const std::string before = console->text();
  keys({'f', 'f'});                // " Import from: " ascii Free, then "f - define Field list"
  type(std::string(200, 'i'));     // a statement over three of the field's lines
  keys({kEsc, kEsc});
  EXPECT_EQ(ImportFile(), 1);
  EXPECT_TRUE(shown(" Enter statement defining your ASCII file format"));
  EXPECT_EQ(console->text(), before);
}

TEST_F(ImportExport, ImportDialogAsksAgainAfterEscAndLoadsTheResult) {
  TempDir::write("table.dbf", slurp(fixture("pydbf.dbf")));
  // " Import from: " b, options Enter, the name, then Esc at the save box and "no" to the
  // delete question, then the offered name.
  keys({'b', kEnter});
  type("table.dbf");
  keys({kEnter, kEsc, 'n', kEnter});
  ASSERT_EQ(ImportFile(), 0);
  EXPECT_TRUE(shown(" Import from: "));
  EXPECT_TRUE(shown(" Delete imported file?"));
  EXPECT_EQ(ZOR().dataFileState, 3);
  EXPECT_EQ(DM().file.cases, 3);
  EXPECT_TRUE(std::filesystem::exists("table.ZOR"));
  EXPECT_FALSE(std::filesystem::exists("~ZOR.C"));
  EXPECT_FALSE(std::filesystem::exists("~ZOR.L"));
  EXPECT_FALSE(std::filesystem::exists("~ZOR.M"));
}

TEST_F(ImportExport, WrongNamesAreMendedInTheirWindow) {
  ZorFixture f = survey();
  f.vars[0].name = "    1AGE";
  f.vars[1].name = "     _IN";
  TempDir::write("names.zor", f.build());
  ASSERT_TRUE(load("names.zor"));
  // The first: a name that still breaks the rule asks again, then "age2" is taken; the second
  // is kept with Esc.
  type("9");
  keys({kEnter});
  type("age2");
  keys({kEnter, kEsc});
  EXPECT_EQ(CheckAllNames(1), 1);  // one name still breaks the rule
  EXPECT_TRUE(shown(" WRONG NAME: first character"));
  EXPECT_TRUE(shown("Column 2: "));
  EXPECT_TRUE(shown("<esc> - ignore  <Alt> a - Abort"));
  EXPECT_EQ(DM().file.variables[0].name, "    AGE2");
  zorfil::DataFile onDisk;
  ASSERT_FALSE(zorfil::readFile(DM().workName, onDisk));
  EXPECT_EQ(onDisk.variables[0].name, "    AGE2");
  // Alt+A gives every name back.
  type("zed");
  keys({0x1E00});
  DM().file.variables[0].name = "   2NEW";
  EXPECT_EQ(CheckAllNames(1), 2);
  EXPECT_EQ(DM().file.variables[0].name, "   2NEW");
  EXPECT_EQ(DM().file.variables[1].name, "     _IN");
}

TEST_F(ImportExport, LoadOfATableImportsIt) {
  TempDir::write("table.dbf", slurp(fixture("pydbf.dbf")));
  // The load's name box, the options window, the save box's offer.
  type("table.dbf");
  keys({kEnter, kEnter, kEnter});
  ASSERT_EQ(LoadFile(), 0);
  EXPECT_EQ(DM().file.variables.size(), 5u);
  EXPECT_EQ(currentName(), "table.ZOR");
}

TEST_F(ImportExport, ExportDialogRefusalsAndOverwrite) {
  ZorFixture f = survey();
  f.caseNameLength = 0;
  for (auto& c : f.cases) c.name.clear();
  TempDir::write("plain.zor", f.build());
  ASSERT_TRUE(load("plain.zor"));
  TempDir::write("plain.dbf", "old");
  // dBase, case names refused (40), Enter; the data file's own name refused (70), then the
  // offered .DBF name, which exists: overwrite keeps the old one as .BAK.
  keys({'b', 'c', kEsc, kEnter});
  type("plain.zor");
  keys({kEnter, kEsc});
  type("plain.dbf");
  keys({kEnter, 'y'});
  ASSERT_EQ(ExportFile(), 0);
  EXPECT_TRUE(shown("Case names not defined."));
  EXPECT_TRUE(shown("Cannot overwrite main data file."));
  EXPECT_EQ(slurp("plain.BAK"), "old");
  EXPECT_EQ(slurp("plain.dbf")[0], '\x03');
  EXPECT_FALSE(std::filesystem::exists("~ZOR.B"));
  EXPECT_FALSE(std::filesystem::exists("~ZOR.C"));
}

}  // namespace
}  // namespace zor::testing
