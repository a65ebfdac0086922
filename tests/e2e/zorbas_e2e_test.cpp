// The statistics module in a real terminal: a data file chosen on the strip, a square
// correlation job with a list of variables, its results, and the way back through the menu.
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/e2e/zorbas_steps.h"
#include "tests/support/tmux.h"
#include "tests/support/zorfil_fixture.h"

using zor::testing::TempDir;
using zor::testing::Tmux;
using zor::testing::chooseFile;
using zor::testing::squareJobOfAll;

namespace {

// Three variables: B = 2A, C = -A + noise, so r(A,B) = 1.
void writeSurvey(const std::string& dir) {
  zor::testing::ZorFixture f;
  f.vars = {{.name = "A"}, {.name = "B"}, {.name = "C"}};
  f.cases = {{"", {1.0, 2.0, 3.0}}, {"", {2.0, 4.0, 1.0}}, {"", {3.0, 6.0, 2.0}},
             {"", {4.0, 8.0, 0.0}}};
  TempDir::write(dir + "/survey.zor", f.build());
}

void chooseFileAndCorrelate(const Tmux& tmux) {
  chooseFile(tmux);
  squareJobOfAll(tmux);
  ASSERT_TRUE(tmux.waitFor("Square Correlation Matrix"));
  EXPECT_TRUE(tmux.waitFor("No. of valid cases:        4"));
  tmux.send("c");
  EXPECT_TRUE(tmux.waitFor("1.000000"));
  std::string s = tmux.screen();
  EXPECT_NE(s.find("-.800000"), std::string::npos) << s;  // r(A, C)
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("m - Mean and st.dev."));
  tmux.send("Escape");  // back to the job menu, the file checked again
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  EXPECT_TRUE(tmux.waitFor("survey.zor"));
}

}  // namespace

TEST(ZorBasInTmux, ChoosesAFileRunsSquareCorrelationsAndEnds) {
  TempDir dir;
  writeSurvey(dir.path());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path());
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("First define input file"));
  chooseFileAndCorrelate(tmux);
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
  std::string conf = TempDir::read(dir.path() + "/conf_zor");
  ASSERT_GE(conf.size(), 5u * 81);
  EXPECT_EQ(conf.substr(4 * 81 + 60, 5), "    3");  // the module's item for the menu
}

TEST(ZorBasInTmux, FromTheMenuShellAndBackOnItsItem) {
  TempDir dir;
  writeSurvey(dir.path());
  const std::string bin = ZOR_BIN_DIR;
  Tmux tmux(bin + "/zor", dir.path(), 80, 25, "ZOR=" + bin + " PATH=/usr/bin:/bin");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("B");  // item 3
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  chooseFileAndCorrelate(tmux);
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  // The menu's cursor stands on item 3: Enter starts the module again, with its data file.
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  EXPECT_TRUE(tmux.waitFor("survey.zor"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST(ZorBasInTmux, CorrelationMatrixPrintedToAReportFile) {
  TempDir dir;
  writeSurvey(dir.path());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path());
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  chooseFile(tmux);
  tmux.send("F4");  // output: OFF -> DISK
  ASSERT_TRUE(tmux.waitFor("printer: DISK"));
  squareJobOfAll(tmux);
  ASSERT_TRUE(tmux.waitFor("Enter name of output for PRINTER"));
  EXPECT_TRUE(tmux.waitFor("survey.d"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Enter file header for survey.d"));
  tmux.send("Test job", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Square Correlation Matrix"));
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("-.800000"));
  tmux.send("p");
  ASSERT_TRUE(tmux.waitFor("PRINT:"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("p-Print"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("m - Mean and st.dev."));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
  // The report holds the matrix the screen showed, row by row; r = -.8 with 4 cases is not
  // significant at .05, so the printed table leaves it out and says so.
  std::string report = TempDir::read(dir.path() + "/survey.d");
  const char* rows[] = {"\xB3 A        \xB3       1.000000      \xB3       1.000000      \xB3                     \xB3",
                        "\xB3 C        \xB3                     \xB3                     \xB3       1.000000      \xB3",
                        "Only significant coefficients are printed; p<.050"};
  for (const char* row : rows) EXPECT_NE(report.find(row), std::string::npos) << row << "\n" << report;
}

TEST(ZorBasInTmux, IndependentTTestAndTwoListMatrixFromThePanel) {
  TempDir dir;
  zor::testing::ZorFixture f;
  f.vars = {{.name = "GROUP", .texts = {{1, "ALPHA"}, {2, "BETA"}}}, {.name = "SCORE"}, {.name = "AGE"}};
  const double g[] = {1, 1, 1, 2, 2, 2, 2}, s[] = {10, 12, 11, 15, 14, 17, 16}, a[] = {30, 40, 35, 50, 45, 52, 48};
  for (int i = 0; i < 7; ++i) f.cases.push_back({"", {g[i], s[i], a[i]}});
  TempDir::write(dir.path() + "/groups.zor", f.build());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path());
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  chooseFile(tmux, "groups.zor", "7 cases");
  tmux.send("i");
  ASSERT_TRUE(tmux.waitFor("T-Test for independent samples"));
  const std::pair<const char*, const char*> fields[] = {{"i", "1"}, {"a", "1"}};
  for (const auto& [key, value] : fields) {
    tmux.send(key);
    tmux.send(value, true);
    tmux.send("Enter");
  }
  ASSERT_TRUE(tmux.waitFor("i - independent variable no.:   1    - GROUP"));
  // The second code picked from the value review of GROUP (F1 in the code's field).
  tmux.send("b");
  tmux.send("F1");
  ASSERT_TRUE(tmux.waitFor("<cr>-select"));
  tmux.send("Down");
  tmux.send("Enter");
  tmux.send("q");
  tmux.send("2-3", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("q - dependent variables: 2"));
  EXPECT_NE(tmux.screen().find("b - 2-nd indep. var. code:"), std::string::npos);
  tmux.send("Enter");
  // R: t.test(var.equal = TRUE) gives t = -4.9796 (p = .0042) for SCORE, -4.595 for AGE.
  ASSERT_TRUE(tmux.waitFor("-4.980"));
  EXPECT_TRUE(tmux.waitFor("-4.595"));
  // The codes' text labels head the table.
  EXPECT_TRUE(tmux.waitFor("[1 gr.= ALPHA] [2 gr.= BETA]"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  // Two lists: SCORE and AGE against GROUP.
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("c - Correlation matrix (two var.lists)"));
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("Enter COLUMN VARIABLES list"));
  tmux.send("1", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Enter ROW VARIABLES list"));
  tmux.send("2-3", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("[1*2]"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Correlation Matrix"));
  tmux.send("c");
  // R: cor(SCORE, GROUP) = .9122455, cor(AGE, GROUP) = .8991859.
  ASSERT_TRUE(tmux.waitFor(".912245"));
  EXPECT_TRUE(tmux.waitFor(".899186"));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("m - Mean and st.dev."));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
}

namespace {

// F9, F10 reviews the data file's variables; before a file is chosen it is not available.
TEST(ZorBasInTmux, HotKeyWindowReviewsTheDataFilesVariables) {
  TempDir dir;
  writeSurvey(dir.path());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path());
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("F10 - review data specs"));
  tmux.send("F10");
  ASSERT_TRUE(tmux.waitFor(" This option not available now "));
  tmux.send("Escape");
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  chooseFile(tmux);
  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("F10 - review data specs"));
  tmux.send("F10");
  ASSERT_TRUE(tmux.waitFor("V A R I A B L E  L I S T"));
  EXPECT_TRUE(tmux.waitFor("│  1-A          2-B          3-C "));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("F10 - review data specs"));
  EXPECT_EQ(tmux.screen().find("V A R I A B L E"), std::string::npos);
}

}  // namespace

// A large matrix (55 variables): End twice goes to the last block, which stands over the
// results panel with nothing of the first block around it.
TEST(ZorBasInTmux, LargeMatrixBlockOverTheResultsPanel) {
  TempDir dir;
  zor::testing::ZorFixture f;
  for (int v = 1; v <= 55; ++v) f.vars.push_back({.name = "V" + std::to_string(v)});
  for (int c = 1; c <= 12; ++c) {
    std::vector<zor::testing::FixValue> row;
    for (int v = 1; v <= 55; ++v) row.push_back((c * c * (v % 5 + 1) + c * 7 + v * 13) % 17);
    f.cases.push_back({"", row});
  }
  TempDir::write(dir.path() + "/big.zor", f.build());
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor_bas", dir.path());
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  chooseFile(tmux, "big.zor", "12 cases");
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("q - sQuare correlation matrix (one var.list)"));
  tmux.send("q");
  ASSERT_TRUE(tmux.waitFor("Enter variable list"));
  tmux.send("'*'", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(": [55*55]"));
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor("Large Correlation Matrix"));
  tmux.send("c");
  ASSERT_TRUE(tmux.waitFor("block 1"));
  tmux.send("End");
  tmux.send("End");
  ASSERT_TRUE(tmux.waitFor("block 4"));
  const std::string s = tmux.screen();
  EXPECT_EQ(s.find("block 1"), std::string::npos) << s;
  EXPECT_NE(s.find("Large Correlation Matrix"), std::string::npos) << s;  // the panel under it
  EXPECT_EQ(s.rfind("\u2554", 0), 0u) << s;                                  // its top line whole
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("m - Mean and st.dev."));
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor("d - Descriptive statistics"));
  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 211);
}
