// The Quick VQL window and the formula recalculation on a loaded work file: entering and
// running a program, the compiler and run-time messages, loading and saving program files,
// the options, and V and L on the specifications sheet.
#include "datamgmt/qvqlwin.h"

#include <gtest/gtest.h>

#include "datamgmt/dmmain.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/dmsort_support.h"

namespace zor::testing {
namespace {

constexpr double kMd = -9999.0;

class QuickVqlWindow : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    datmgmt::qvqlSession() = {};
    datmgmt::qvqlSession().options.seed = 7;
    ZorFixture f;
    f.width = 4;
    f.vars = {{.name = "A"}, {.name = "B"}, {.name = "MEAN", .longLabel = "=(v1+v2)/2 ; the mean"}, {.name = "C"}};
    f.cases = {{"", {1.0, 3.0, kMd, 0.0}}, {"", {2.0, 0.0, kMd, 0.0}}, {"", {kMd, 5.0, kMd, 0.0}}};
    TempDir::write("d.zor", f.build());
    ASSERT_TRUE(load("d.zor"));
    original_ = TempDir::read(datmgmt::DM().workName);
  }
  std::vector<double> values(int j) const { return column(datmgmt::DM().file, j); }
  std::string original_;
};

TEST_F(QuickVqlWindow, EnterAndExecuteReplacesTheWorkFile) {
  type("x ");                                 // eXecute without a program: message 55
  type("e");                                  // the editor
  type("{ double }\rC := A * 2;\rIF B = 0 THEN DELETE");
  keys({kEsc});
  type("x");                                  // compiled and run
  keys({kEsc});
  type("n");                                  // " Program not saved. SAVE?"
  EXPECT_EQ(datmgmt::QuickVql(), 1);
  EXPECT_TRUE(shown(" First load or enter program."));
  EXPECT_TRUE(shown(" Quick VQL program "));
  EXPECT_TRUE(shown(" Program not saved. SAVE?"));
  EXPECT_FALSE(datmgmt::DM().saved);
  EXPECT_EQ(values(4), (std::vector<double>{2, kMd}));
  EXPECT_EQ(values(1), (std::vector<double>{1, kMd}));
  EXPECT_EQ(datmgmt::DM().file.cases, 2);
  EXPECT_EQ(TempDir::read(datmgmt::DM().workName).size() < original_.size(), true);
}

TEST_F(QuickVqlWindow, MessagesOfTheCompilerAndTheRun) {
  auto& s = datmgmt::qvqlSession();
  s.loaded = true;
  s.text = "  \r\n";
  type("x ");                                 // message 68
  keys({kEsc});
  EXPECT_EQ(datmgmt::QuickVql() , 0);
  EXPECT_TRUE(shown(" Nothing to do - program empty."));
}

TEST_F(QuickVqlWindow, SyntaxErrorOpensTheEditorAtTheFault) {
  auto& s = datmgmt::qvqlSession();
  s.loaded = true;
  s.text = "C := 1;\r\nC := A + q";
  type("x ");                                 // the message, then the editor
  keys({kEsc, kEsc});
  EXPECT_EQ(datmgmt::QuickVql(), 0);
  EXPECT_TRUE(shown(" Quick VQL Compiler 1A. Syntax error:   "));
  EXPECT_TRUE(shown(" Unknown identifier."));
  EXPECT_TRUE(shown(" 2:10 "));                // line 2, column 10: the q
  EXPECT_EQ(TempDir::read(datmgmt::DM().workName), original_);
}

TEST_F(QuickVqlWindow, RunTimeErrorNamesTheCaseAndKeepsTheWorkFile) {
  auto& s = datmgmt::qvqlSession();
  s.loaded = true;
  s.text = "C := A / B";
  type("x ");
  keys({kEsc});
  EXPECT_EQ(datmgmt::QuickVql(), 0);
  EXPECT_TRUE(shown(" QVQL run time error. Case no: 2.       "));
  EXPECT_TRUE(shown("Division by zero."));
  EXPECT_EQ(TempDir::read(datmgmt::DM().workName), original_);
  EXPECT_TRUE(datmgmt::DM().saved);
  EXPECT_EQ(datmgmt::RunTimeText(14, 123456789), " QVQL run time error. Case no: 123456789.JUMP to nonexistent case.");
  // With "set MD" the failing result is missing and the run goes on.
  type("oo\r");                               // Options: on math error "set MD"
  type("x");
  keys({kEsc});
  EXPECT_EQ(datmgmt::QuickVql(), 1);
  EXPECT_TRUE(shown("set MD"));
  EXPECT_EQ(values(4), (std::vector<double>{static_cast<double>(1.0f / 3.0f), kMd, kMd}));
}

TEST_F(QuickVqlWindow, SaveAsKeepsTheOldVersionAndLoadRefusesBadFiles) {
  TempDir::write("p.QVL", "C := 1");
  TempDir::write("bin.QVL", std::string("C\0\1\2 := 1", 10));
  TempDir::write("big.QVL", std::string(1 << 20, ' '));
  type("lbin\r ");                            // not text: message 51, the box again
  type("big\r ");                             // too large: message 10
  type("p\r");                                // loaded
  type("e");
  keys({0x4F00});                             // End
  type("0");
  keys({kEsc});
  type("ap\ry ");                             // save As over p: asked, message 66
  keys({kEsc});
  EXPECT_EQ(datmgmt::QuickVql(), 0);
  EXPECT_TRUE(shown(" Probably non text file."));
  EXPECT_TRUE(shown(" Memory allocation problem."));
  EXPECT_TRUE(shown(" File exists. Overwrite?"));
  EXPECT_TRUE(shown(" O.K. Program saved."));
  EXPECT_EQ(TempDir::read("p.QVL"), "C := 10");
  EXPECT_EQ(TempDir::read("p.BAK"), "C := 1");
  EXPECT_TRUE(datmgmt::qvqlSession().saved);
}

TEST_F(QuickVqlWindow, FormulaRecalculationFromTheSpecsSheet) {
  using datmgmt::gridView;
  gridView().currentVariable = 2;
  type("vy");                                 // recalculate MEAN
  keys({kDown});
  type("v ");                                 // C has no formula: message 43
  type("ln");                                 // all: answered no
  type("\r");
  EXPECT_EQ(datmgmt::BrowseSpecs(), 0);
  EXPECT_TRUE(shown(" Recalculate variable?"));
  EXPECT_TRUE(shown(" No formula for this variable;"));
  EXPECT_TRUE(shown(" Recalculate all variables?"));
  EXPECT_EQ(values(3), (std::vector<double>{2, 1, kMd}));
  EXPECT_FALSE(datmgmt::DM().saved);
  // A formula that no longer compiles: message 36, nothing written.
  datmgmt::DM().file.variables[2].longLabel = "=v1+v9";
  std::string before = TempDir::read(datmgmt::DM().workName);
  type("y ");
  EXPECT_EQ(datmgmt::Recalculate(2, true), 0);
  EXPECT_TRUE(shown(" Error in expression (file changed ?)."));
  EXPECT_EQ(TempDir::read(datmgmt::DM().workName), before);
  type(" ");
  EXPECT_EQ(datmgmt::CheckFormula("=v1 +", 2), 1);
  EXPECT_TRUE(shown(" Unexpected end of expression."));
}

}  // namespace
}  // namespace zor::testing
