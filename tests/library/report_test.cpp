#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/prtlin.h"
#include "library/zorblk.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "tests/support/headless.h"
#include "tests/support/tempdir.h"

using namespace zor;
using zor::testing::TempDir;

namespace {

class Report : public zor::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    previousClock_ = platform::setClockSource([] {
      platform::ClockReading r;
      r.year = 2026, r.month = 12, r.day = 6, r.hour = 9, r.minute = 5, r.second = 7;
      return r;
    });
    auto& z = ZOR();
    std::memset(z.programTitle, ' ', 50);
    std::memcpy(z.programTitle, "ZOR/3:  BASIC STATISTICS", 24);
    z.programTitleLength = 24;
    std::memset(z.jobHeader, ' ', sizeof z.jobHeader);
    std::memcpy(z.jobHeader, "Quarterly sales", 15);
    z.headerOptions = 0;
    z.outputDest = 2;
    auto& b = B();
    b.lineWidth = 79;
    b.linesUsed = 1;
    b.pageNumber = 1;
    b.pageEject = 0x0C0D;
    b.linesPerPage = 8;
    b.outputUnit = 6;
    resetEject();
    char name[40];
    std::memset(name, ' ', 40);
    std::memcpy(name, "report.d", 8);
    CREATF(6, name);
    ASSERT_NE(DISK().handle(6), -1);
  }
  void TearDown() override {
    ENDFIL(6);
    platform::setClockSource(previousClock_);
    HeadlessTest::TearDown();
  }
  void print(const std::string& text) {
    CLRBUF();
    std::memcpy(B1().line, text.data(), text.size());
    PRTLIN();
  }
  std::string file() {
    ENDFIL(6);
    return TempDir::read("report.d");
  }
  static std::string padded(const std::string& s) { return s + std::string(79 - s.size(), ' '); }
  // A 79-column line with texts at 1-based positions.
  static std::string columns(std::initializer_list<std::pair<int, std::string>> texts) {
    std::string line(79, ' ');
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
  EXPECT_EQ(B().pageNumber, 3);
}

TEST_F(Report, StyleOneHasBlankLinesNoTitleAndPlainAscii) {
  ZOR().reportStyle = 1;
  B().charStyle = 1;
  PRNDSK();
  NEWPAG();
  print("caf\x82 \xDA\xC4\xBF");
  EXPECT_EQ(file(), "\r\x0C\r\n\r\n\r\n\r\ncafe +-+\r\n");
}

TEST_F(Report, HeaderOptionsAndPageWrap) {
  ZOR().reportStyle = 3;
  ZOR().headerOptions = 3;
  B().pageNumber = 999;
  NEWPAG();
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
  COLRUL(7, 3, 2);
  EXPECT_EQ(file(), "\xDA\xC4\xC4\xC2\xC4\xC4\xBF\r\n");
}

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
  JULPRN().printer = 1;
  ZOR().outputDest = 3;
  ZOR().reportStyle = 1;
  B().charStyle = 2;
  B().outputUnit = 7;
  ENDOPN(7, "lpt2                                    ");
  EXPECT_NE(DISK().handle(7), -1);
  print("to the printer");
  platform::printer::closeAll();
  EXPECT_EQ(TempDir::read(target), "to the printer\r\n");
  ENDFIL(7);
  ::unsetenv("ZOR_LPT2");
  JULPRN().printer = 0;
  EXPECT_FALSE(StatOK(PRN_ST(3)));  // LPT4 has no setting: not ready
}
