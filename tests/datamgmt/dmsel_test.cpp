// Case selection and weight: the *.sel file the data manager writes, loading one back, the
// width check, and the weight window.
#include <gtest/gtest.h>

#include <cstring>

#include "datamgmt/dmmain.h"
#include "datamgmt/dmsel.h"
#include "datamgmt/subset.h"
#include "library/expcmp.h"
#include "library/selrec.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

std::int32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

// The record's bytes as a selection file carries them.
std::string recordBytes(SELREC rec, int width) {
  std::string out;
  basic::WRSELF([&out](const std::uint8_t* from, std::size_t n) {
    out.append(reinterpret_cast<const char*>(from), n);
    return true;
  }, rec, width);
  return out;
}

SELREC compiled(const std::string& text, int nvars, int width) {
  SELREC rec;
  storeCompiled(compileCondition(text, nvars, width, {}), width, rec);
  std::memcpy(rec.text, text.data(), text.size());
  return rec;
}

class Selection : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    ZorFixture f;
    f.width = 4;
    f.vars = {{.name = "AGE"}, {.name = "INCOME"}, {.name = "W"}};
    for (int i = 0; i < 5; ++i) f.cases.push_back({"", {20.0 + i, 100.0 * i, 1.0}});
    TempDir::write("d.zor", f.build());
    ASSERT_TRUE(load("d.zor"));
    includ() = INCLUD{};
    datmgmt::selectionActive() = false;
    datmgmt::DM().selectionChanged = false;
    datmgmt::selectionText() = std::string(80, ' ');
    std::memset(ZOR().selectionFileName, 0, sizeof ZOR().selectionFileName);
    ZOR().weightVariable = -1;
  }
  // A selection file for a data file of the given width.
  void writeSel(const std::string& name, int width, const std::string& text) {
    ZorFixture s;
    s.kind = -9874;
    s.width = width;
    s.caseCount = 5;
    s.variableCount = 3;
    s.header = "Young ones";
    s.selectionRecord = recordBytes(compiled(text, 3, width), width);
    TempDir::write(name, s.build());
  }
};

TEST_F(Selection, SaveAsWritesTheWholeFile) {
  includ().rec = compiled("V1<22", 3, 4);
  ZOR().selectionState = 2;
  type("acond\r");       // save As, name
  type("Under 22\r ");   // description, the message
  type("\r");            // close the window
  datmgmt::SelectCases(8, 30);
  EXPECT_TRUE(shown(" Save select as: "));
  EXPECT_TRUE(shown(" O.K. File saved."));
  EXPECT_EQ(ZOR().selectionState, 3);
  EXPECT_FALSE(datmgmt::DM().selectionChanged);
  std::string b = TempDir::read("cond.SEL");
  ASSERT_GE(b.size(), 512u);
  EXPECT_EQ(b.substr(0, 4), "ZOR ");
  const std::int32_t head[] = {-9874, 5, 3, 4, 2};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(le32(b, 4 + 4 * i), head[i]) << i;
  EXPECT_EQ(le32(b, 24), 20 | 80 << 16);  // the two section sizes, 16 bits each
  EXPECT_EQ(b.substr(28, 20), std::string(20, '\0'));
  EXPECT_EQ(b.substr(48, 80), datmgmt::selectionText());
  EXPECT_EQ(b.substr(48, 8), "Under 22");
  EXPECT_EQ(b.substr(512), recordBytes(compiled("V1<22", 3, 4), 4));
}

TEST_F(Selection, LoadTakesTheRecordAndSwitchesItOn) {
  writeSel("young.sel", 4, "V1<=21");
  type("lyoung.sel\r");  // Load
  type("\r");
  datmgmt::SelectCases(8, 30);
  EXPECT_EQ(ZOR().selectionState, 3);
  EXPECT_TRUE(datmgmt::selectionActive());
  EXPECT_EQ(std::string(ZOR().selectionFileName), "young.sel");
  EXPECT_EQ(datmgmt::selectionText().substr(0, 10), "Young ones");
  EXPECT_EQ(recordBytes(includ().rec, 4), recordBytes(compiled("V1<=21", 3, 4), 4));
  // Case 2 (AGE 21) is used, case 3 (AGE 22) is not.
  std::uint8_t lead[16] = {};
  auto put = [&lead](int slot, float x) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, 4);
    for (int i = 0; i < 4; ++i) lead[4 * slot + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  };
  put(1, 21.0f);
  EXPECT_EQ(basic::SELEVL(includ().rec, 4, lead), 0);
  put(1, 22.0f);
  EXPECT_EQ(basic::SELEVL(includ().rec, 4, lead), 1);
}

TEST_F(Selection, OtherWidthIsRefusedAndNothingChanges) {
  writeSel("wide.sel", 8, "V1<=21");
  includ().rec = compiled("V2>0", 3, 4);
  ZOR().selectionState = 3;
  datmgmt::selectionActive() = true;
  std::string before = recordBytes(includ().rec, 4);
  type(" ");
  EXPECT_EQ(datmgmt::LoadSelection("wide.sel"), 1);
  EXPECT_TRUE(shown(" Selection condition saved with"));
  EXPECT_TRUE(shown("different global representation."));
  EXPECT_EQ(recordBytes(includ().rec, 4), before);
  EXPECT_EQ(ZOR().selectionState, 3);
  EXPECT_TRUE(datmgmt::selectionActive());
}

TEST_F(Selection, TheActiveFileAgainDoesNothing) {
  writeSel("young.sel", 4, "V1<=21");
  ASSERT_EQ(datmgmt::LoadSelection("young.sel"), 0);
  includ().rec = compiled("V2>0", 3, 4);  // would be replaced by a real load
  console->shots.clear();
  EXPECT_EQ(datmgmt::LoadSelection("young.sel"), 0);
  EXPECT_EQ(recordBytes(includ().rec, 4), recordBytes(compiled("V2>0", 3, 4), 4));
  EXPECT_FALSE(shown("SAVE?"));
}

TEST_F(Selection, UnsavedConditionIsOfferedBeforeLoading) {
  writeSel("young.sel", 4, "V1<=21");
  includ().rec = compiled("V2>0", 3, 4);
  ZOR().selectionState = 2;
  datmgmt::DM().selectionChanged = true;
  std::strcpy(ZOR().selectionFileName, "mine.sel");
  type("y ");
  EXPECT_EQ(datmgmt::LoadSelection("young.sel"), 0);
  EXPECT_TRUE(shown(" Selection conditions not saved. SAVE?"));
  EXPECT_EQ(TempDir::read("mine.sel").substr(512), recordBytes(compiled("V2>0", 3, 4), 4));
  EXPECT_EQ(std::string(ZOR().selectionFileName), "young.sel");
}

TEST_F(Selection, NeverSavedOverTheDataFile) {
  includ().rec = compiled("V1<22", 3, 4);
  std::string data = TempDir::read("d.zor");
  type("ad.zor\r ");   // the data file: refused, the name box again
  type("\x1b\r");      // Esc, close
  datmgmt::SelectCases(8, 30);
  EXPECT_TRUE(shown(" Cannot create file."));
  EXPECT_EQ(TempDir::read("d.zor"), data);
}

TEST_F(Selection, PendingFileAtStart) {
  struct Case {
    int width;
    int result;
    bool active;
  };
  for (const Case c : {Case{4, 0, true}, Case{8, 1, false}}) {
    writeSel("p.sel", c.width, "V1<=21");
    std::strcpy(ZOR().selectionFileName, "p.sel");
    ZOR().selectionState = 3;
    EXPECT_EQ(datmgmt::PendingSelection(), c.result) << c.width;
    EXPECT_EQ(datmgmt::selectionActive(), c.active);
    EXPECT_EQ(ZOR().selectionState, c.active ? 3 : 1);
    EXPECT_FALSE(shown("different global representation."));  // dropped without a message
  }
}

TEST_F(Selection, PendingNameWithItsPaddingOpensAndAnEmptyConditionIsNeverSaved) {
  writeSel("sel1.SEL", 4, "V1<=21");
  std::memset(ZOR().selectionFileName, ' ', sizeof ZOR().selectionFileName - 1);
  std::memcpy(ZOR().selectionFileName, "sel1.SEL", 8);
  ZOR().selectionState = 3;
  EXPECT_EQ(datmgmt::PendingSelection(), 0);
  EXPECT_TRUE(datmgmt::selectionActive());

  // No condition in memory: save As over the file asks, then refuses to write.
  const std::string before = TempDir::read("sel1.SEL");
  includ() = INCLUD{};
  type("asel1\ry");     // save As, the name, " File exists. Overwrite?" yes
  type("\r ");          // the description, the message
  type("\r");           // close the window
  datmgmt::SelectCases(8, 30);
  EXPECT_TRUE(shown(" Nothing to save - select not defined."));
  EXPECT_EQ(TempDir::read("sel1.SEL"), before);
}

TEST_F(Selection, EnterSaveEditCycle) {
  type("eV1<22\ry");  // a condition entered: changed, applied
  type("ac\r\r ");    // saved, the description kept
  type("eV2>0\ry");   // edited again
  type("\r");
  datmgmt::SelectCases(8, 30);
  EXPECT_EQ(ZOR().selectionState, 2);
  EXPECT_TRUE(datmgmt::DM().selectionChanged);
  EXPECT_TRUE(datmgmt::selectionActive());
  EXPECT_EQ(std::string(includ().rec.text, 5), "V2>0 ");
  EXPECT_EQ(TempDir::read("c.SEL").substr(512), recordBytes(compiled("V1<22", 3, 4), 4));
}

TEST_F(Selection, ReachedFromTheOtherPullDown) {
  type("o");                 // Other
  type("ss\r");              // Select: status on, close
  keys({0x3C00});            // F2: the weight window
  type("\r");
  keys({kEsc, kEsc});        // out of the pull-down, way out
  datmgmt::MenuBar();
  EXPECT_TRUE(shown(" SELECT CASES: "));
  EXPECT_TRUE(shown(" Define weight: "));
  EXPECT_TRUE(shown("NONE"));
  EXPECT_TRUE(datmgmt::selectionActive());
}

TEST_F(Selection, UnnamedConditionAsksForItsNameBeforeLoading) {
  writeSel("young.sel", 4, "V1<=21");
  includ().rec = compiled("V2>0", 3, 4);
  ZOR().selectionState = 2;
  datmgmt::DM().selectionChanged = true;
  type("ymine\r\r ");  // save: name, description, O.K.
  EXPECT_EQ(datmgmt::LoadSelection("young.sel"), 0);
  EXPECT_EQ(TempDir::read("mine.SEL").substr(512), recordBytes(compiled("V2>0", 3, 4), 4));
  ZOR().selectionState = 2;
  datmgmt::DM().selectionChanged = true;
  std::memset(ZOR().selectionFileName, 0, sizeof ZOR().selectionFileName);
  type("y\x1b");         // Esc at the name: nothing loaded
  EXPECT_EQ(datmgmt::LoadSelection("young.sel"), -1);
  EXPECT_EQ(ZOR().selectionState, 2);
  EXPECT_EQ(std::string(ZOR().selectionFileName), "");
}

TEST_F(Selection, StatusToggles) {
  type("ss\r");
  datmgmt::SelectCases(8, 30);
  EXPECT_TRUE(shown("s - Status: ON "));
  EXPECT_TRUE(shown("s - Status: OFF"));
  EXPECT_FALSE(datmgmt::selectionActive());
}

TEST_F(Selection, WeightOffAndOnOffersTheSameVariable) {
  type("v3\r");    // off: variable 1 offered in the picker, 3 typed over it
  type("v");     // off again, kept negated
  type("\r");
  datmgmt::DefineWeight(8, 30);
  EXPECT_EQ(ZOR().weightVariable, -3);
  EXPECT_TRUE(shown("3 - W"));
  console->shots.clear();
  type("v\r\r");  // the number offered is 3 again
  datmgmt::DefineWeight(8, 30);
  EXPECT_EQ(ZOR().weightVariable, 3);
}

TEST_F(Selection, WeightBeyondTheVariablesFallsBackToOneOff) {
  for (std::int16_t w : {std::int16_t{7}, std::int16_t{-7}, std::int16_t{0}}) {
    ZOR().weightVariable = w;
    datmgmt::CheckWeight(3);
    EXPECT_EQ(ZOR().weightVariable, -1) << w;
  }
  ZOR().weightVariable = 2;
  datmgmt::CheckWeight(3);
  EXPECT_EQ(ZOR().weightVariable, 2);
}

// The start-up leaves the state at 2 when no selection file travels: no condition is held,
// loading one asks nothing, and "selected" keeps every case.
TEST_F(Selection, AFreshStartWithStateTwoHoldsNoCondition) {
  ZOR().selectionState = 2;
  EXPECT_EQ(datmgmt::PendingSelection(), 1);
  EXPECT_FALSE(datmgmt::SelectionInForce());
  EXPECT_EQ(datmgmt::SelectedCases(datmgmt::DM().file), std::vector<bool>(5, true));
  writeSel("young.sel", 4, "V1<=21");
  EXPECT_EQ(datmgmt::LoadSelection("young.sel"), 0);
  EXPECT_FALSE(shown(" Selection conditions not saved. SAVE?"));
  EXPECT_EQ(ZOR().selectionState, 3);
  EXPECT_EQ(datmgmt::SelectedCases(datmgmt::DM().file), (std::vector<bool>{true, true, false, false, false}));
}

// Subset and standardize take "selected" through the condition; switched off, every case.
TEST_F(Selection, SubsetAndStandardizeUseTheCondition) {
  includ().rec = compiled("V1<=21", 3, 4);
  datmgmt::selectionActive() = true;
  type("c");  // selected
  keys({kEnter});
  type("y");
  EXPECT_EQ(datmgmt::SubsetFile(), 1);
  EXPECT_EQ(datmgmt::DM().file.cases, 2);
  EXPECT_FALSE(shown(" This option is not available now."));
  // Standardize over the two kept cases with the selection off: both standardized.
  datmgmt::selectionActive() = false;
  type("c");
  keys({kEnter});
  type("y   ");
  EXPECT_EQ(datmgmt::StandardizeFile(2), 1);
  EXPECT_NEAR(datmgmt::DM().file.value(1, 1).toDouble(), -0.7071, 1e-4);
  EXPECT_NEAR(datmgmt::DM().file.value(2, 1).toDouble(), 0.7071, 1e-4);
}

}  // namespace
}  // namespace zor::testing
