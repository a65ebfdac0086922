// The job's report header: nothing for screen output or report style 1; in style 2 on disk
// the header of a job with a selection and weighting, compared with a golden report file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "basicstats/modblk.h"
#include "basicstats/modrpt.h"
#include "library/coutprn.h"
#include "library/expcmp.h"
#include "library/filmem.h"
#include "library/prtlin.h"
#include "library/zorblk.h"
#include "tests/basicstats/datafile_support.h"

namespace zor::basic::test {
namespace {

// Opens a small data file and a style 2 disk report, then leaves RPTHDR to the tests. It takes its
// input from global blocks, so a test changes the fields it is about, calls it and reads the
// report through report().
class RpthdrTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    ZorFixture f;
    f.header = "Household survey 2026, wave 2";
    // Variables are numbered from 1 in this order: the condition V1 is AGE, weighting variable 2
    // is WEIGHT, and the list entries 1 and 3 are AGE and INCOME.
    f.vars = {FixVar{.name = "AGE", .missing = 99.0}, FixVar{.name = "WEIGHT", .decimals = 0, .missing = -1.0},
              FixVar{.name = "INCOME", .decimals = 1, .missing = -9999.0}};
    // AGE runs from 20 to 31, so V1>25 holds for the six cases from 26 on.
    for (int c = 0; c < 12; ++c) f.cases.push_back(FixCase{.values = {20.0 + c, 1.0, 1000.0 * c}});
    ASSERT_EQ(open(f, "survey.zor"), 0);
    auto& z = ZOR();
    setField(z.programTitle, "ZOR/3:  BASIC STATISTICS", 50);
    z.programTitleLength = 24;
    setField(z.jobHeader, "Income by age", 80);
    // Leaving both out keeps the golden comparison independent of the clock.
    z.headerOptions = 3;  // no date, no time
    z.reportStyle = 2;
    z.outputDest = kOutDisk;
    auto& b = B();
    b.lineWidth = 79;
    b.linesUsed = 1;
    b.pageNumber = 1;
    b.linesPerPage = 60;
    b.charStyle = 1;
    b.outputUnit = 6;
    PRNDSK();
    resetEject();
    char name[40];
    setField(name, "report.d", 40);
    CREATF(6, name);
    ASSERT_NE(DISK().handle(6), -1);
    JOBOPT() = JoboptBlock{kListSquare, 2, 0};
    WRKBLK().list1[0] = 1;
    WRKBLK().list1[1] = 3;
    BAS().sdDivisor = 1;
  }
  std::string report() {
    ENDFIL(6);
    return TempDir::read("report.d");
  }
};

TEST_F(RpthdrTest, NothingForTheScreenOrBriefStyle) {
  ZOR().outputDest = kOutNone;
  RPTHDR();
  // The two conditions are tried one at a time: first style 2 without a destination, then the disk
  // with style 1.
  ZOR().outputDest = kOutDisk;
  ZOR().reportStyle = 1;
  RPTHDR();
  EXPECT_EQ(report(), "");
}

TEST_F(RpthdrTest, StyleTwoMatchesTheGoldenReport) {
  auto c = compileCondition("V1>25", 3, 4, nullptr);
  ASSERT_EQ(c.error, kExprOk);
  includ().rec = SELREC();
  storeCompiled(c, 4, includ().rec);
  std::memcpy(includ().rec.text, "V1>25", 5);
  includ().rec.include = 0;
  includ().rec.changed = 0;
  BAS().selectionSwitch = 1;
  setField(ZOR().selectionFileName, "survey.s");
  WGHT().on[0] = WGHT().on[1] = 1;
  WGHT().variable = 2;
  std::memcpy(WGHT().name, "WEIGHT  ", 8);
  RPTHDR();
  // The switch is global and is put back at once, so later tests do not run with a selection.
  BAS().selectionSwitch = 0;
  // The golden file is found through the path of this source file.
  const auto golden = std::filesystem::path(__FILE__).parent_path() / "data" / "rpthdr_style2.txt";
  EXPECT_EQ(report(), TempDir::read(golden.string()));
  EXPECT_EQ(row(BAS().bottomRow), "");  // the wait text is gone
}

TEST_F(RpthdrTest, LongNameMovesTheCountAndEditedConditionHasNoFile) {
  includ().rec = SELREC();
  includ().rec.changed = 1;
  BAS().selectionSwitch = 1;
  // The name is 36 + 4 = 40 characters long, which pushes the count of cases and variables onto a
  // line of its own.
  setField(ZOR().dataFileName, std::string(36, 'd') + ".zor");
  BAS().sdDivisor = 0;
  RPTHDR();
  BAS().selectionSwitch = 0;
  const std::string r = report();
  EXPECT_NE(r.find("data file: " + std::string(36, 'd') + ".zor\r\n           [ 12 cases with   3 variables ]"),
            std::string::npos);
  // The line end belongs to the search text: it proves that no file name follows the colon for a
  // condition marked as changed.
  EXPECT_NE(r.find("CASE SELECTION CONDITION:\r\n"), std::string::npos);
  EXPECT_NE(r.find("SD = SQRT (SUM (d**2)/n)\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zor::basic::test
