// Portable statistics files: a file PSPP exported imports to its values, missing data, variable
// labels and value labels; an export is read back by PSPP with the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "datamgmt/impexp.h"
#include "datamgmt/porfile.h"
#include "library/filmem.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/peer_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

constexpr std::uint16_t kEnter = 0x1C0D;


class PortableFile : public DataManagerTest {};

TEST_F(PortableFile, FileWrittenByPsppImports) {
  TempDir::write("survey.por", slurp(fixture("pspp.por")));
  keys({'s'});  // " Import from: " s, no options window
  type("survey.por");
  keys({kEnter, kEnter});
  ASSERT_EQ(ImportFile(), 0);
  const auto& f = DM().file;
  ASSERT_EQ(f.variables.size(), 3u);
  EXPECT_EQ(f.variables[0].name, "     AGE");
  EXPECT_EQ(f.variables[0].longLabel, "age in years");
  EXPECT_EQ(f.variables[1].decimals, 2);
  ASSERT_EQ(f.cases, 3);
  EXPECT_EQ(f.value(1, 2).toDouble(), 1200.5);
  EXPECT_EQ(f.value(2, 2), f.variables[1].missing);  // PSPP's user-missing -99
  EXPECT_EQ(f.value(3, 1).toDouble(), 33.0);
  const auto& texts = f.variables[2].textValues;
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].code.toDouble(), 1.0);
  EXPECT_EQ(texts[0].text, "CONTROL ");
  EXPECT_EQ(texts[1].text, "TREATED ");
  EXPECT_TRUE(std::filesystem::exists("survey.ZOR"));
}

TEST_F(PortableFile, ExportIsReadByPspp) {
  ZorFixture f;
  f.vars = {{.name = "     AGE", .columnWidth = 4, .decimals = 0, .longLabel = "age in years"},
            {.name = "   GROUP", .columnWidth = 2, .decimals = 0, .texts = {{1, "LOW"}, {2, "HIGH", std::string("high income")}}}};
  f.cases = {{"", {25.0, 1.0}}, {"", {-9999.0, 2.0}}, {"", {33.0, 2.0}}};
  TempDir::write("data.zor", f.build());
  ASSERT_TRUE(load("data.zor"));
  keys({'s', kEnter});  // " Export to: " s, the save box's offer
  ASSERT_EQ(ExportFile(), 0);
  ASSERT_TRUE(std::filesystem::exists("data.POR"));
  TempDir::write("read.sps", "IMPORT FILE='data.POR'.\nLIST.\nDISPLAY DICTIONARY.\n"
                             "FREQUENCIES VARIABLES=AGE.\n");
  const std::string out = run("pspp -O format=txt -o out.txt read.sps && cat out.txt");
  EXPECT_NE(out.find("age in years"), std::string::npos) << out;
  EXPECT_NE(out.find("high income"), std::string::npos) << out;
  EXPECT_NE(out.find("LOW"), std::string::npos) << out;
  // AGE's -9999 is declared missing: PSPP counts one missing case.
  EXPECT_NE(out.find("-9999"), std::string::npos) << out;
  EXPECT_NE(out.find("Missing"), std::string::npos) << out;
  // And back through our reader.
  ASSERT_EQ(ImportPor("data.POR", "back.zor"), 0);
  zorfil::DataFile back;
  ASSERT_FALSE(zorfil::readFile("back.zor", back));
  ASSERT_EQ(back.cases, 3);
  EXPECT_EQ(back.value(3, 1).toDouble(), 33.0);
  EXPECT_EQ(back.value(2, 1), back.variables[0].missing);
  EXPECT_EQ(back.variables[0].longLabel, "age in years");
  ASSERT_EQ(back.variables[1].textValues.size(), 2u);
}

TEST_F(PortableFile, DamagedFilesAreRefused) {
  const std::string good = slurp(fixture("pspp.por"));
  for (std::size_t n : {std::size_t{0}, std::size_t{40}, std::size_t{300}, good.size() / 2}) {
    TempDir::write("cut.por", good.substr(0, n));
    keys({0x011B});
    EXPECT_EQ(ImportPor("cut.por", "result.zor"), 1) << n;
    EXPECT_FALSE(std::filesystem::exists("result.zor"));
  }
  std::filesystem::create_directory("folder.por");  // read errors end the import with message 7
  keys({0x011B});
  EXPECT_EQ(ImportPor("folder.por", "result.zor"), 1);
  EXPECT_TRUE(shown(" Internal read error."));
  EXPECT_FALSE(std::filesystem::exists("result.zor"));
}

}  // namespace
}  // namespace zor::testing
