/*
 * Checks the printed data sheet and variable table of the data manager character by character. A
 * test loads a small data file, queues the keystrokes the print window will read, calls the print
 * routine or goes through the menu bar, then compares the finished disk report with text laid out
 * by column position. The line builders are also called directly, with a chosen line width, to
 * test splitting and wrapping. Output destination, selection and weight are global state, so tests
 * set them before printing and the input must be queued before the call that consumes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datamgmt/dmmain.h"
#include "datamgmt/dmprint.h"
#include "datamgmt/dmsel.h"
#include "library/expcmp.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/prtlin.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/report_file.h"
#include "tests/support/zorfil_fixture.h"

using namespace zor;
using namespace zor::datmgmt;
using zor::testing::TempDir;
using zor::testing::ZorFixture;

namespace {

// Texts at 1-based positions of a line, trailing blanks dropped as the report drops them.
std::string at(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string line(127, ' ');
  // A text placed at p with length n ends in column p+n-1, so {29, "-9999."} and {31, "0.00"} both
  // end in column 34, which is how right alignment is expressed here.
  for (const auto& [position, text] : texts) line.replace(static_cast<std::size_t>(position - 1), text.size(), text);
  // With no text at all the search returns npos, and npos + 1 wraps to 0, giving an empty string
  // rather than an error.
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// A length of 0 builds a file without case names, and the printed rows then carry case numbers
// instead.
ZorFixture people(int caseNameLength) {
  ZorFixture f;
  f.header = "Club members";
  f.caseNameLength = caseNameLength;
  f.vars = {
      {.name = "     AGE", .columnWidth = 3, .decimals = 0, .longLabel = "Age in years"},
      {.name = "     SEX", .columnWidth = 6, .decimals = 0, .texts = {{1, "MALE", std::nullopt}, {2, "FEMALE", "women"}}},
      {.name = "       W", .columnWidth = 8, .decimals = 2, .missing = 0.0},
  };
  // In the second case AGE is -9999, the missing code the specification table shows for it, and W
  // is 0.0, its own missing code. Both print as blanks, so that row shows SEX alone.
  f.cases = {{caseNameLength ? "ann" : "", {31.0, 2.0, 1.5}}, {caseNameLength ? "bob" : "", {-9999.0, 1.0, 0.0}}};
  return f;
}

// Gives each test an open disk report and helpers to load the sample file and read the result
// back.
class DataPrint : public zor::testing::DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    ZOR().reportStyle = 1;
    // A fatal failure here makes the test body be skipped, so no test prints without an open
    // report.
    ASSERT_TRUE(zor::testing::openDiskReport(60, 1));
  }
  void TearDown() override {
    // Tests that called report() have already ended unit 6, so this second call must stay
    // harmless; the others rely on it to end the report.
    ENDFIL(6);
    DataManagerTest::TearDown();
  }
  void loadPeople(int caseNameLength) {
    TempDir::write("club.zor", people(caseNameLength).build());
    ASSERT_TRUE(load("club.zor"));
  }
  std::string report() {
    // The unit is ended before the file is read, so call this once, after the last print of a
    // test.
    ENDFIL(6);
    return TempDir::read("report.d");
  }
  // The first page's opening in report style 1, the report head, then the lines.
  static std::string expected(const std::vector<std::string>& lines) {
    // The head is fixed to club.zor with 3 variables and 2 cases, so this fits a single one-page
    // print with neither weight nor condition in force.
    std::string out = "\r\x0C\r\n\r\n\r\n\r\n";
    for (const auto& line : {std::string("data file: club.zor"), std::string("3 variables, 2 cases"),
                             std::string("Club members"), std::string()})
      out += line + "\r\n";
    for (const auto& line : lines) out += line + "\r\n";
    return out + "\r\n";
  }
};

TEST_F(DataPrint, DataSheetWithCaseNamesInColumnsOfEight) {
  loadPeople(6);
  type("n");  // case names on in the window
  keys({zor::testing::kEnter});
  type("y");
  EXPECT_EQ(PrintData(), 0);
  // Names take 6 columns, then each variable a blank plus 8, so the right edges fall at 6+9=15, 24
  // and 33.
  EXPECT_EQ(report(), expected({
                          at({{3, "CASE"}, {13, "AGE"}, {22, "SEX"}, {33, "W"}}),
                          at({{1, "ann"}, {13, "31."}, {23, "2."}, {30, "1.50"}}),
                          at({{1, "bob"}, {23, "1."}}),
                      }));
}

// The window's "a" and "w": text values in the variables' own widths.
TEST_F(DataPrint, WindowTextValuesAndOwnWidths) {
  loadPeople(0);
  type("aw");
  keys({zor::testing::kEnter});
  type("y");
  EXPECT_EQ(PrintData(), 0);
  // The case number takes 4 columns, then each variable a blank plus its own width of 3, 6 or 8:
  // right edges 8, 15 and 24.
  EXPECT_EQ(report(), expected({
                          at({{1, "CASE"}, {6, "AGE"}, {13, "SEX"}, {24, "W"}}),
                          at({{4, "1"}, {6, "31."}, {10, "FEMALE"}, {21, "1.50"}}),
                          at({{4, "2"}, {12, "MALE"}}),
                      }));
}

TEST_F(DataPrint, SpecificationTable) {
  loadPeople(0);
  keys({zor::testing::kEnter});
  type("y");
  EXPECT_EQ(PrintSpecs(), 0);
  // Format is column width and decimals, and the missing code is printed with the variable's own
  // decimals: "-9999." with none, "0.00" with two.
  EXPECT_EQ(report(), expected({
                          at({{3, "No"}, {7, "Name"}, {17, "Format"}, {28, "MD Code"}, {37, "Long Label"}}),
                          at({{4, "1"}, {7, "AGE"}, {17, "3.0"}, {29, "-9999."}, {37, "Age in years"}}),
                          at({{4, "2"}, {7, "SEX"}, {17, "6.0"}, {29, "-9999."}}),
                          at({{4, "3"}, {7, "W"}, {17, "8.2"}, {31, "0.00"}}),
                      }));
}

// Text values, the variables' own widths and a line too narrow for all of them: the last
// variable goes to a second block with its own heading.
TEST_F(DataPrint, TextValuesOwnWidthsAndBlocks) {
  loadPeople(0);
  PrintSettings s;
  s.alphanumeric = true;
  s.minWidth8 = false;
  // AGE and SEX end at column 15; W would need 24 and the line has 20. In its own block W ends at
  // 4+1+8=13, and case 2 keeps its number though its value is missing.
  EXPECT_EQ(DataLines(DM().file, s, 20), (std::vector<std::string>{
                                              at({{1, "CASE"}, {6, "AGE"}, {13, "SEX"}}),
                                              at({{4, "1"}, {6, "31."}, {10, "FEMALE"}}),
                                              at({{4, "2"}, {12, "MALE"}}),
                                              "",
                                              at({{1, "CASE"}, {13, "W"}}),
                                              at({{4, "1"}, {10, "1.50"}}),
                                              at({{4, "2"}}),
                                          }));
  // Variable numbers count from 1, so this is SEX. The own-width setting carries over from above,
  // putting its right edge at 4+1+6=11.
  s.variables = {2};
  s.alphanumeric = false;
  EXPECT_EQ(DataLines(DM().file, s, 79),
            (std::vector<std::string>{at({{1, "CASE"}, {9, "SEX"}}), at({{4, "1"}, {10, "2."}}), at({{4, "2"}, {10, "1."}})}));
}

// From the Other pull-down: the window opens with the grid's case-name option; then the specs.
TEST_F(DataPrint, FromTheOtherPullDown) {
  loadPeople(6);
  // No "n" is typed below, so the names in the printed rows can come only from this option.
  gridView().options = kOptCaseNames;
  keys({0x1800});  // Alt+O
  type("d");
  keys({zor::testing::kEnter});
  type("y");
  // "p" is typed without opening the pull-down again, since it is still there after the data sheet
  // has been printed.
  type("p");
  keys({zor::testing::kEnter});
  type("y");
  keys({zor::testing::kEsc});
  MenuBar();
  std::string out = report();
  EXPECT_NE(out.find(at({{1, "ann"}, {13, "31."}, {23, "2."}, {30, "1.50"}}) + "\r\n"), std::string::npos);
  EXPECT_NE(out.find(at({{4, "3"}, {7, "W"}, {17, "8.2"}, {31, "0.00"}}) + "\r\n"), std::string::npos);
}

// A long label wider than the line goes on under itself.
TEST_F(DataPrint, LongLabelContinues) {
  loadPeople(0);
  DM().file.variables[0].longLabel = "Age in completed years";
  // Labels start in column 37, so a line of 46 leaves 10 characters. The 22-character label splits
  // into 10, 10 and 2, in the middle of words.
  auto lines = SpecLines(DM().file, {1}, 46);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       at({{3, "No"}, {7, "Name"}, {17, "Format"}, {28, "MD Code"}, {37, "Long Label"}}),
                       at({{4, "1"}, {7, "AGE"}, {17, "3.0"}, {29, "-9999."}, {37, "Age in com"}}),
                       at({{37, "pleted yea"}}),
                       at({{37, "rs"}}),
                   }));
}

// Refusals write nothing: output to the screen (52), case names the file lacks (40, the
// window stays), "no" to " O.K.?", Esc.
TEST_F(DataPrint, RefusalsWriteNothing) {
  struct Case {
    int dest;
    int selection;
    const char* typed;
    const char* message;
  };
  // The blank acknowledges a message. After "n" at the question the window is back, so that row,
  // like the one with undefined case names, needs a final Esc to leave.
  for (const Case& c : {Case{1, 1, " ", " Select output: printer or disk file"},
                        Case{2, 1, "n \x1b", " Case names not defined."},
                        Case{2, 1, "\rn\x1b", nullptr}, Case{2, 1, "\x1b", nullptr}}) {
    SCOPED_TRACE(c.typed);
    loadPeople(0);
    ZOR().outputDest = static_cast<std::int16_t>(c.dest);
    ZOR().selectionState = static_cast<std::int16_t>(c.selection);
    for (const char* p = c.typed; *p; ++p) {
      if (*p == '\r') keys({zor::testing::kEnter});
      else if (*p == '\x1b') keys({zor::testing::kEsc});
      else type(std::string(1, *p));
    }
    EXPECT_EQ(PrintData(), 1);
    if (c.message) {
      EXPECT_TRUE(shown(c.message));
    }
    CloseWorkFile();
  }
  // Checked once after all the refusals: not even a page head may have been written.
  EXPECT_EQ(report(), "");
}

// "selected" prints the cases the condition keeps; the head names the weight and the
// condition. With the selection off "selected" prints every case and the head says nothing.
TEST_F(DataPrint, SelectedCasesAndTheirHead) {
  // Both passes store the same condition and differ only in the switch and the sign of the weight,
  // so any difference in output comes from those two.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    loadPeople(0);
    includ() = INCLUD{};
    const std::string condition = "V1>30";
    storeCompiled(compileCondition(condition, 3, 4, {}), 4, includ().rec);
    // The source text is stored apart from the compiled form, and it is what the report head shows
    // under "Include if:".
    std::memcpy(includ().rec.text, condition.data(), condition.size());
    selectionActive() = on;
    // A negative number keeps the variable but turns weighting off, so the second head has no
    // weight line.
    ZOR().weightVariable = on ? 3 : -3;
    type("c");  // selected
    keys({zor::testing::kEnter});
    type("y");
    EXPECT_EQ(PrintData(), 0);
    CloseWorkFile();
  }
  // These are globals that outlive the test, so they are put back to no condition and no weight.
  selectionActive() = false;
  includ() = INCLUD{};
  ZOR().weightVariable = -1;
  std::string head = "\r\x0C\r\n\r\n\r\n\r\ndata file: club.zor\r\n3 variables, 2 cases\r\nClub members\r\n";
  std::string text = report();
  // Both prints land in one report, the second starting a new page. V1>30 keeps only the case with
  // AGE 31; the second print has both cases.
  EXPECT_EQ(text, head + "Cases weighted by 3 W\r\nCASE SELECTION CONDITION:\r\n Include if:\r\nV1>30\r\n\r\n" +
                      at({{1, "CASE"}, {11, "AGE"}, {20, "SEX"}, {31, "W"}}) + "\r\n" +
                      at({{4, "1"}, {11, "31."}, {21, "2."}, {28, "1.50"}}) + "\r\n\r\n" +
                      "\r\x0C\r\n\r\n\r\n\r\ndata file: club.zor\r\n3 variables, 2 cases\r\nClub members\r\n\r\n" +
                      at({{1, "CASE"}, {11, "AGE"}, {20, "SEX"}, {31, "W"}}) + "\r\n" +
                      at({{4, "1"}, {11, "31."}, {21, "2."}, {28, "1.50"}}) + "\r\n" + at({{4, "2"}, {21, "1."}}) + "\r\n\r\n");
}

}  // namespace
