/*
 * Compares whole report files byte by byte with expected strings. Report opens a disk report on
 * unit 6 under a replaced clock and title, and ReportHeader adds a data file of four variables for
 * the VARHDR lists. Style, destination, character set and page counters live in the shared ZOR()
 * and B() blocks, so a test sets them before the printing call that should see them. Reading the
 * result ends unit 6, and a test that goes on writing has to create a new file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/hdrsrv.h"
#include "library/prtlin.h"
#include "library/zorblk.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "tests/support/headless.h"
#include "tests/support/report_file.h"
#include "tests/support/tempdir.h"
#include "tests/support/zorfil_fixture.h"

using namespace zor;
using zor::testing::TempDir;
using zor::testing::ZorFixture;

namespace {

class Report : public zor::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    previousClock_ = platform::setClockSource(zor::testing::reportClock());
    zor::testing::setReportTitles("Quarterly sales");
    ZOR().headerOptions = 0;
    // With 8 here, four heading lines and four printed lines fill a page and a fifth print starts
    // the next. If the open fails, the test body is skipped but TearDown still runs.
    ASSERT_TRUE(zor::testing::openDiskReport(8, B().charStyle));
  }
  void TearDown() override {
    // Also runs after file() has ended unit 6, so ENDFIL has to accept a unit that is already
    // ended.
    ENDFIL(6);
    platform::setClockSource(previousClock_);
    HeadlessTest::TearDown();
  }
  void print(const std::string& text) {
    // The copy below overwrites just text.size() bytes, so without clearing, the tail of a longer
    // earlier line would be printed too.
    CLRBUF();
    std::memcpy(B1().line, text.data(), text.size());
    PRTLIN();
  }
  std::string file() {
    ENDFIL(6);
    return TempDir::read("report.d");
  }
  // s may have at most 79 characters: the subtraction is unsigned and would wrap to a huge count.
  static std::string padded(const std::string& s) { return s + std::string(79 - s.size(), ' '); }
  // A 79-column line with texts at 1-based positions.
  static std::string columns(std::initializer_list<std::pair<int, std::string>> texts) {
    std::string line(79, ' ');
    // Each text replaces as many blanks as it is long, so the line stays 79 wide as long as no
    // text runs past column 79. The page number "  1" at 77 just fits.
    for (const auto& [position, text] : texts) line.replace(position - 1, text.size(), text);
    return line;
  }
  static std::string title(const std::string& date, const std::string& time, const std::string& page) {
    return columns({{1, "ZOR/3:  BASIC STATISTICS"}, {50, date}, {60, time}, {72, "PAGE"}, {77, page}});
  }

  TempDir dir;
  std::function<platform::ClockReading()> previousClock_;
};

}  // namespace

TEST_F(Report, TitledPagesInStyleTwo) {
  ZOR().reportStyle = 2;
  B().charStyle = 2;
  PRNDSK();
  NEWPAG();
  for (int i = 1; i <= 5; ++i) print("line " + std::to_string(i));
  const std::string title1 = title("12-06-26", "09:05:07", "  1");
  const std::string title2 = title("12-06-26", "09:05:07", "  2");
  const std::string job = padded("Quarterly sales");
  const std::string expected =
      "\r\n\r\n" + title1 + "\r\n" + job + "\r\n\r\n" +
      "line 1\r\nline 2\r\nline 3\r\nline 4" +
      "\r\x0C\r\n" + title2 + "\r\n" + job + "\r\n\r\n" + "line 5\r\n";
  EXPECT_EQ(file(), expected);
  // Holds the number the next page will get: pages 1 and 2 are written.
  EXPECT_EQ(B().pageNumber, 3);
}

TEST_F(Report, StyleOneHasBlankLinesNoTitleAndPlainAscii) {
  ZOR().reportStyle = 1;
  B().charStyle = 1;
  PRNDSK();
  NEWPAG();
  // Character style 1 replaces code page 437 bytes by ASCII look-alikes: 82h becomes e, the
  // corners DAh and BFh become +, and the bar C4h becomes -.
  print("caf\x82 \xDA\xC4\xBF");
  EXPECT_EQ(file(), "\r\x0C\r\n\r\n\r\n\r\ncafe +-+\r\n");
}

TEST_F(Report, HeaderOptionsAndPageWrap) {
  ZOR().reportStyle = 3;
  ZOR().headerOptions = 3;
  B().pageNumber = 999;
  NEWPAG();
  // 999 is the last number that fits the three-column field. It is still printed, and the counter
  // then restarts at 1.
  EXPECT_EQ(B().pageNumber, 1);
  std::string f = file();
  EXPECT_EQ(f.substr(0, 4), "\r\x0C\r\n");
  EXPECT_EQ(f.substr(4, 79), title("", "", "999"));
}

TEST_F(Report, OutputOffWritesNothing) {
  ZOR().outputDest = 1;
  print("nothing");
  DISK().setCount(7);
  EXPECT_EQ(OUTPRN("nothing"), 0);
  EXPECT_EQ(file(), "");
}

TEST_F(Report, RulesUseTheDestinationsCharacters) {
  B().charStyle = 2;
  PRNDSK();
  B().linesUsed = 4;
  // Width 7 puts the corners in columns 1 and 7 and a tee in column 4, three cells on. Style 2
  // keeps the line-drawing bytes that style 1 would turn into + and -.
  COLRUL(7, 3, 2);
  EXPECT_EQ(file(), "\xDA\xC4\xC4\xC2\xC4\xC4\xBF\r\n");
}

// B0h is 90h with bit 20h added, and that bit alone makes it fail. 40h and 90h share no bit, so no
// single bit is required for a pass.
TEST(PrinterStatus, StatOkRule) {
  EXPECT_TRUE(StatOK(0x90));
  EXPECT_FALSE(StatOK(0x18));
  EXPECT_FALSE(StatOK(0x00));
  EXPECT_FALSE(StatOK(0xB0));
  EXPECT_TRUE(StatOK(0x40));
}

TEST_F(Report, PrinterPortWritesToItsFile) {
  std::string target = dir.path() + "/printer.out";
  ::setenv("ZOR_LPT2", target.c_str(), 1);
  // Printers count from 0, so 1 is LPT2, whose output goes to the file named in ZOR_LPT2.
  JULPRN().printer = 1;
  ZOR().outputDest = 3;
  ZOR().reportStyle = 1;
  B().charStyle = 2;
  B().outputUnit = 7;
  ENDOPN(7, "lpt2                                    ");
  EXPECT_NE(DISK().handle(7), -1);
  print("to the printer");
  // Has to come before the read, so that the target file is complete; unit 7 itself is ended
  // later.
  platform::printer::closeAll();
  EXPECT_EQ(TempDir::read(target), "to the printer\r\n");
  ENDFIL(7);
  ::unsetenv("ZOR_LPT2");
  JULPRN().printer = 0;
  EXPECT_FALSE(StatOK(PRN_ST(3)));  // LPT4 has no setting: not ready
}

// --- the variable list at the head of a report --------------------------------------------

namespace {

class ReportHeader : public Report {
 protected:
  void SetUp() override {
    Report::SetUp();
    // SEX lists code 2 before 1 so that sorting shows, INCOME has its own missing value, and Q
    // takes its value texts from variable 2, counted from 1.
    fixture.vars = {{.name = "AGE", .longLabel = "Age in years"},
                    {.name = "SEX", .texts = {{2, "FEMALE", "women"}, {1, "MALE"}}},
                    {.name = "INCOME", .missing = 0.0},
                    {.name = "Q", .borrow = 2}};
    std::string bytes = fixture.build();
    TempDir::write("data.zor", bytes);
    handle = YOPEN("data.zor");
    ASSERT_GE(handle, 0);
    std::uint8_t rec[20];
    std::memcpy(rec, bytes.data() + fixture.offsetOf("L0"), 20);
    headerLayout().width = 4;
    SETHDL(rec, 4);
    headerLayout().handle = static_cast<std::int16_t>(handle);
    B().charStyle = 2;
    B().linesPerPage = 60;
    B().linesUsed = 4;  // a page header was just written
    PRNDSK();
  }
  void TearDown() override {
    FCLOSE(handle);
    // The layout is global, so a closed handle must not stay in it for later tests.
    headerLayout().handle = -1;
    FERROR() = 0;
    Report::TearDown();
  }
  int header(std::vector<std::int16_t> numbers, VarFlags flags) {
    return VARHDR(static_cast<int>(numbers.size()), numbers.data(), names, missing, flags);
  }
  static std::string rule(char left, char right, std::vector<int> tees, char tee) {
    std::string r(79, '\xC4');
    r[0] = left;
    r[78] = right;
    for (int t : tees) r[static_cast<std::size_t>(t)] = tee;
    return r;
  }
  // A cell is 26 wide: bar, 3 for the number, blank, 8 for the name, blank, 10 for the bracketed
  // value and 2 blanks. The bars of the next cells therefore fall on the tees at offsets 26 and
  // 52, and three cells plus a closing bar make 79.
  static std::string compact(int n, const std::string& name, const std::string& md) {
    char number[8];
    std::snprintf(number, sizeof number, "%3d", n);
    return "\xB3" + std::string(number) + " " + name + std::string(8 - name.size(), ' ') + " (" + md + ")  ";
  }
  // A line of the boxed list: texts at 1-based positions between the bars at 1 and 79.
  static std::string boxed(std::initializer_list<std::pair<int, std::string>> texts) {
    std::string line = columns(texts);
    line[0] = '\xB3';
    line[78] = '\xB3';
    return line;
  }
  ZorFixture fixture;
  int handle = -1;
  // Both tables are fixed-width, 8 characters a name and 9 a missing value, and are indexed by
  // variable number, not by place in the list: {1, 3} prints INCOME with 0.00.
  const char* names = "AGE     SEX     INCOME  Q       ";
  const char* missing = " -9999.00 -9999.00     0.00 -9999.00";
};

}  // namespace

TEST_F(ReportHeader, CompactListInStyleTwo) {
  ZOR().reportStyle = 2;
  // Style 2 gives the compact list even with both flags set. A short last row is closed right
  // after its last cell, not at column 79.
  EXPECT_EQ(header({1, 2, 3, 4}, {.longLabels = true, .textValues = true}), 0);
  const std::string expected =
      rule('\xDA', '\xBF', {26, 52}, '\xC2') + "\r\n" +
      compact(1, "AGE", "-9999.00") + compact(2, "SEX", "-9999.00") + compact(3, "INCOME", "    0.00") + "\xB3\r\n" +
      compact(4, "Q", "-9999.00") + "\xB3\r\n" +
      rule('\xC0', '\xD9', {26, 52}, '\xC1') + "\r\n\r\n";
  EXPECT_EQ(file(), expected);
}

TEST_F(ReportHeader, BoxedListAndFullDescriptions) {
  const std::string top = "\xDA" + std::string(77, '\xC4') + "\xBF";
  const std::string bottom = "\xC0" + std::string(77, '\xC4') + "\xD9";
  auto variable = [](int n, const std::string& name, const std::string& label, const std::string& md) {
    return boxed({{3, "var." + std::to_string(n)}, {11, name}, {21, label}, {65, "MD:"}, {68, md}});
  };
  // Style 3 with long labels: one boxed line a variable.
  ZOR().reportStyle = 3;
  EXPECT_EQ(header({1, 3}, {.longLabels = true}), 0);
  EXPECT_EQ(file(), top + "\r\n" + variable(1, "AGE", "Age in years", " -9999.00") + "\r\n" +
                        variable(3, "INCOME", "", "     0.00") + "\r\n" + bottom + "\r\n\r\n");
  // Style 4 with text values: each variable's values (a borrowed table too), sorted by code.
  char name[40];
  std::memset(name, ' ', 40);
  std::memcpy(name, "full.d", 6);
  CREATF(6, name);
  // The new file again counts as having its page heading, so the list starts with the top rule.
  B().linesUsed = 4;
  ZOR().reportStyle = 4;
  EXPECT_EQ(header({2, 4}, {.textValues = true}), 0);
  ENDFIL(6);
  auto value = [](const std::string& code, const std::string& text, const std::string& label) {
    return boxed({{17, code}, {29, text}, {38, label}});
  };
  const std::string values = value("      1.00", "MALE", "") + "\r\n" + value("      2.00", "FEMALE", "women") + "\r\n";
  EXPECT_EQ(TempDir::read("full.d"), top + "\r\n" + variable(2, "SEX", "", " -9999.00") + "\r\n" + values +
                                         variable(4, "Q", "", " -9999.00") + "\r\n" + values + bottom +
                                         "\r\n\r\n");
}

TEST_F(ReportHeader, ABoxIsClosedAndOpenedAgainOverAPageBreak) {
  ZOR().reportStyle = 2;
  B().linesPerPage = 9;
  std::vector<std::int16_t> twelve = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
  header(twelve, {});
  std::string f = file();
  const std::string top = rule('\xDA', '\xBF', {26, 52}, '\xC2');
  const std::string bottom = rule('\xC0', '\xD9', {26, 52}, '\xC1');
  // Rows 1 to 3 fill the page; the bottom rule ends it, and the next page opens the box again.
  std::size_t firstBottom = f.find(bottom), newPage = f.find(title("12-06-26", "09:05:07", "  1"));
  std::size_t secondTop = f.find(top, 1);
  ASSERT_NE(firstBottom, std::string::npos);
  EXPECT_EQ(f.find(top), 0u);
  // The top rule and three rows come first, each 79 characters plus CR and LF.
  EXPECT_EQ(firstBottom, 4u * 81);
  EXPECT_LT(firstBottom, newPage);
  EXPECT_LT(newPage, secondTop);
  EXPECT_NE(f.find(bottom, secondTop), std::string::npos);
  EXPECT_EQ(B().pageNumber, 2);
}

TEST_F(ReportHeader, NothingWithOutputOff) {
  ZOR().outputDest = 1;
  ZOR().reportStyle = 4;
  EXPECT_EQ(header({1, 2}, {.textValues = true}), 0);
  EXPECT_EQ(file(), "");
}
