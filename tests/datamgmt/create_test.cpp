// Create new file: the file made from the choices, byte for byte against the tests' own
// writer, the variable names, and a file made from another file's specification.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "datamgmt/create.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using datmgmt::CreateSettings;

// write() returns something false on success. The string form allows comparison with the fixture's
// output and cutting out of pieces.
std::string bytesOf(const zorfil::DataFile& f) {
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(zorfil::write(f, out));
  return {out.begin(), out.end()};
}

// Builds the wanted file with the fixture's writer, so that an error in zorfil::write cannot hide
// in both sides of a comparison. `width` is the size of a value in bytes.
ZorFixture expected(int width, int variables, int cases, double md, int caseNames) {
  ZorFixture f;
  f.width = width;
  f.caseNameLength = caseNames;
  for (int i = 1; i <= variables; ++i) {
    std::string name = "VAR" + std::to_string(i);
    // Names are right-aligned in 8 characters: VAR10 becomes "   VAR10".
    f.vars.push_back({.name = std::string(8 - name.size(), ' ') + name, .columnWidth = 8, .decimals = 3, .missing = md});
  }
  // Each value of each case is the missing code itself, which is how a newly made file starts.
  for (int c = 0; c < cases; ++c) f.cases.push_back({"", std::vector<FixValue>(static_cast<std::size_t>(variables), md)});
  return f;
}

TEST(CreateFile, DefaultsMakeTenMissingCasesOfTenVariables) {
  std::string made = bytesOf(datmgmt::newDataFile(CreateSettings{}));
  EXPECT_EQ(made.size(), 1312u);  // data start 512, records of 80 bytes
  EXPECT_EQ(made, expected(8, 10, 10, -9999.0, 0).build());
}

TEST(CreateFile, PrecisionCaseNamesAndMissingCode) {
  CreateSettings s;
  // Without `extended` a value takes 4 bytes instead of 8, so a record is 20 + 3 * 4 = 32 bytes
  // and the file 512 + 64 = 576.
  s.extended = false;
  s.caseNameLength = 20;
  s.variables = 3;
  s.cases = 2;
  s.missing = -9999.0;
  std::string made = bytesOf(datmgmt::newDataFile(s));
  EXPECT_EQ(made, expected(4, 3, 2, -9999.0, 20).build());
  EXPECT_EQ(made.size(), 512u + 2 * (20 + 3 * 4));
  EXPECT_EQ(made.substr(512, 20), std::string(20, ' '));
  float md = 0;
  // The case name comes first in the record, so the first value stands 20 bytes after the data
  // start. It is copied out because a string's bytes need not be aligned for a float.
  std::memcpy(&md, made.data() + 512 + 20, 4);
  EXPECT_EQ(md, -9999.0f);
}

TEST(CreateFile, NamesKeepTheirNumber) {
  struct Case {
    const char* prefix;
    int number;
    const char* name;
  };
  // The number is kept whole and the prefix gives way. LONGNAME with 12 loses two letters, "
  // ABCDEF" with 699 first loses its blanks and then the F, and short results are filled with
  // blanks on the left.
  const Case cases[] = {
      {"     VAR", 1, "    VAR1"},   {"     VAR", 998, "  VAR998"}, {"LONGNAME", 12, "LONGNA12"},
      {"  ABCDEF", 699, "ABCDE699"}, {"       X", 10, "     X10"},
  };
  for (const auto& c : cases) EXPECT_EQ(datmgmt::newVariableName(c.prefix, c.number), c.name) << c.prefix << c.number;
  CreateSettings s;
  s.variables = 300;
  s.cases = 1;
  // 300 variables from 699 on end at 699 + 300 - 1 = 998.
  s.startNumber = 699;
  auto f = datmgmt::newDataFile(s);
  EXPECT_EQ(f.variables.back().name, "  VAR998");
}

TEST(CreateFile, SpecsFromAnotherFileKeepTextValuesAndCaseCount) {
  TempDir dir;
  TempDir::write("src.zor", sampleSurvey(8).build());
  zorfil::DataFile source;
  ASSERT_FALSE(zorfil::readFileHeader("src.zor", source));
  auto made = datmgmt::newFromSpecs(source);
  zorfil::DataFile back;
  std::vector<std::uint8_t> bytes;
  // Written and read back, so the checks below look at what reaches the disk and not at the
  // structure in memory.
  ASSERT_FALSE(zorfil::write(made, bytes));
  ASSERT_FALSE(zorfil::read(bytes, back));
  ASSERT_EQ(back.cases, 3);
  EXPECT_EQ(back.headerText.substr(0, 11), "Survey 1991");
  EXPECT_EQ(back.variables[1].textValues.size(), 3u);
  EXPECT_EQ(back.variables[1].textValues[0].label, "women");
  EXPECT_EQ(back.variables[0].longLabel, "Age in years");
  for (std::int32_t c = 1; c <= 3; ++c) {
    // The length of the case names is taken over from the source, but the names themselves are
    // blank.
    EXPECT_EQ(back.caseName(c), std::string(6, ' '));
    for (int j = 0; j < 4; ++j)
      EXPECT_TRUE(zorfil::isMissing(back.value(c, j + 1), back.variables[static_cast<std::size_t>(j)].missing)) << c << " " << j;
  }
  // Everything before the data start is the source's own.
  std::string src = sampleSurvey(8).build();
  std::string out(bytes.begin(), bytes.end());
  // A second fixture is built only to ask where its data begins. Comparing the bytes before that
  // point covers labels and tables not checked one by one above.
  ZorFixture fx = sampleSurvey(8);
  fx.build();
  std::size_t start = fx.offsetOf("data");
  EXPECT_EQ(out.substr(0, start), src.substr(0, start));
}

// Adds nothing; it gives the dialog's tests a suite name of their own.
class CreateDialog : public DataManagerTest {};

TEST_F(CreateDialog, EnterMakesLoadsAndShowsTheGrid) {
  type("v1\r");  // the first key replaces the number
  // Enter accepts the dialog and y answers its O.K. question.
  type("\ry");
  // CreateFile returns 0 also when the user gives up, as tests below show, so the outcome has to
  // be read from the state and the files.
  EXPECT_EQ(datmgmt::CreateFile(), 0);
  EXPECT_EQ(ZOR().dataFileState, 3);
  EXPECT_EQ(datmgmt::currentName(), "Noname.ZOR");
  EXPECT_EQ(datmgmt::DM().file.variables.size(), 1u);
  EXPECT_TRUE(datmgmt::DM().saved);
  EXPECT_TRUE(shown(" Create new file: "));
  EXPECT_TRUE(shown(" O.K.?"));
  std::string disk = TempDir::read("Noname.ZOR");
  // One variable in the default 10 cases: 592 bytes.
  EXPECT_EQ(disk.size(), 512u + 10 * 8);
  // The new file is loaded at once, so the work file is a copy of it.
  EXPECT_EQ(TempDir::read("~ZOR.3"), disk);
}

TEST_F(CreateDialog, ExistingFileIsAskedAboutAndKeptAsBak) {
  TempDir::write("Noname.ZOR", "old contents");
  type("\ry");  // O.K.?
  type("n");    // File exists. Overwrite?
  // After the refusal the dialog is still open, and Esc leaves it.
  keys({kEsc});
  EXPECT_EQ(datmgmt::CreateFile(), 0);
  EXPECT_EQ(TempDir::read("Noname.ZOR"), "old contents");
  EXPECT_TRUE(shown(" File exists. Overwrite?"));
  // The first y is for O.K., the second for the overwriting.
  type("\ryy");
  EXPECT_EQ(datmgmt::CreateFile(), 0);
  EXPECT_EQ(TempDir::read("Noname.BAK"), "old contents");
  EXPECT_EQ(TempDir::read("Noname.ZOR").size(), 512u + 10 * 8 * 10);
}

TEST_F(CreateDialog, OutOfRangeNumberIsRefused) {
  type("v");
  type("301\r");   // message 12
  type(" ");       // any key
  keys({kEsc});    // leaves the number as it was
  keys({kEsc});    // leaves the dialog
  EXPECT_EQ(datmgmt::CreateFile(), 0);
  EXPECT_TRUE(shown(" Number out of range."));
  EXPECT_EQ(datmgmt::createSettings().variables, 10);
  // State 1 stands here for no data file loaded; a loaded one gives 3.
  EXPECT_EQ(ZOR().dataFileState, 1);
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST_F(CreateDialog, AFailedWriteReloadsThePreviousFile) {
  TempDir::write("survey.zor", sampleSurvey(4).build());
  ASSERT_TRUE(load("survey.zor"));
  // The directory does not exist, so creating fails only after the dialog has been accepted, when
  // a return to the loaded file is needed.
  datmgmt::createSettings().name = "nodir/new.ZOR";
  type("\ry");  // O.K.?
  type(" ");    // Cannot create file.
  EXPECT_EQ(datmgmt::CreateFile(), 1);
  EXPECT_TRUE(shown(" Cannot create file."));
  EXPECT_EQ(ZOR().dataFileState, 3);
  EXPECT_EQ(datmgmt::currentName(), "survey.zor");
  EXPECT_EQ(datmgmt::DM().file.cases, 3);
}

TEST_F(CreateDialog, UnsavedWorkIsOfferedAndEscGivesUp) {
  TempDir::write("survey.zor", sampleSurvey(4).build());
  ASSERT_TRUE(load("survey.zor"));
  // No data is changed: this flag alone makes the save question appear.
  datmgmt::DM().saved = false;
  type("\ry");
  keys({kEsc});  // at " File not saved. SAVE?"
  EXPECT_EQ(datmgmt::CreateFile(), 0);
  EXPECT_TRUE(shown(" File not saved. SAVE?"));
  EXPECT_FALSE(std::filesystem::exists("Noname.ZOR"));
  // Giving up at the question leaves the loaded file, its name and its unsaved mark as they were.
  EXPECT_EQ(datmgmt::currentName(), "survey.zor");
  EXPECT_FALSE(datmgmt::DM().saved);
}

TEST_F(CreateDialog, SpecsFromAFileThatIsNotThereResetsTheSource) {
  datmgmt::createSettings().specsFrom = "absent.zor";
  type("\ry");  // O.K.?, then Cannot find file.
  type(" ");
  keys({kEsc});
  EXPECT_EQ(datmgmt::CreateFile(), 0);
  EXPECT_TRUE(shown(" Cannot find file."));
  // The name is cleared so that the next O.K. does not run into the same absent file.
  EXPECT_TRUE(datmgmt::createSettings().specsFrom.empty());
  EXPECT_FALSE(std::filesystem::exists("Noname.ZOR"));
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

// The header is edited in its own box below the dialog, which keeps its frame whole; a
// control character typed into the file name beeps and stays out of it.
TEST_F(CreateDialog, HeaderBoxAndNameFieldKeepTheirFrames) {
  type("n");
  // The literal is split because the letters d and a are hex digits and would otherwise be read as
  // part of the \x15 escape.
  type("my\x15" "data\r");
  type("hSurvey of 1991\r");
  keys({kEsc});
  EXPECT_EQ(datmgmt::CreateFile(), 0);
  // The settings typed in stay although Esc closed the dialog without making a file, and the name
  // has been given its extension.
  EXPECT_EQ(datmgmt::createSettings().name, "mydata.ZOR");
  EXPECT_EQ(datmgmt::createSettings().header, "Survey of 1991");
  bool boxSeen = false;
  for (const auto& shot : console->shots) {
    if (shot.text.find(" Header line: ") == std::string::npos) continue;
    boxSeen = true;
    EXPECT_EQ(shot.row(16), "         └" + [] { std::string r; for (int i = 0; i < 60; ++i) r += "─"; return r; }() + "┘");
    // Frame characters take several bytes each, so this part is cut by cells: the title with its
    // corner is 16 cells wide.
    EXPECT_EQ(cells(shot.row(17), 1, 16), "┌─ Header line: ");
  }
  // Without this the test would pass when no recorded screen showed the box at all.
  EXPECT_TRUE(boxSeen);
}

}  // namespace
}  // namespace zor::testing
