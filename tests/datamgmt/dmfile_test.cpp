// Work files, load and save: names, block transfers, the open check's messages, Save with
// its ".BAK" copy and Save as.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <vector>

#include "library/filmem.h"
#include "platform/dos.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

// `differs` is 1 when the name already has another extension, and letter case does not count. Such
// an extension is replaced only with `force`. A dot in a directory name is not taken for an
// extension, with either kind of slash.
TEST(DataFileNames, SetExtension) {
  struct Case {
    const char* name;
    const char* ext;
    int force;
    const char* result;
    int differs;
  };
  const Case cases[] = {
      {"data", ".ZOR", 0, "data.ZOR", 0},         {"data.zor", ".ZOR", 0, "data.zor", 0},
      {"data.dbf", ".ZOR", 0, "data.dbf", 1},     {"data.dbf", ".BAK", 1, "data.BAK", 1},
      {"dir.x/data", ".ZOR", 0, "dir.x/data.ZOR", 0}, {"a\\b.c\\d.e", ".BAK", 1, "a\\b.c\\d.BAK", 1},
  };
  for (const auto& c : cases) {
    std::string result;
    EXPECT_EQ(SetExtension(c.name, c.ext, result, c.force), c.differs) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

// Leading blanks go, letters become capitals, an inner blank becomes "_", and the result is cut or
// filled to 8 characters. A null result marks a text that is refused: empty, blank, or with a
// character not allowed where it stands.
TEST(DataFileNames, NameFromText) {
  const std::pair<const char*, const char*> cases[] = {
      {"  income", "INCOME  "}, {"a b", "A_B     "}, {"verylongname", "VERYLONG"}, {"x\xE0", "X\xE0      "},
      {"", nullptr},           {"   ", nullptr},    {"1st", nullptr},          {".x", nullptr},
      {"a-b", nullptr},        {"a\"b", nullptr},   {"a~", nullptr},
  };
  for (auto [text, want] : cases) {
    std::string got;
    int refused = NameFromText(text, got);
    EXPECT_EQ(refused, want ? 0 : 1) << text;
    if (want) {
      EXPECT_EQ(got, want) << text;
    }
  }
}

class WorkFiles : public DataManagerTest {};

// Mode 1 puts work files beside the data file, 2 into workDirectory and 3 into the current
// directory. The slot number is a single character, with letters from 10 on: 10 gives A and 12
// gives C.
TEST_F(WorkFiles, SlotNamesByPlacement) {
  std::string name;
  ZOR().workDirMode = 1;
  setCurrentName("C:\\DATA\\survey.zor");
  WorkFileName(3, name);
  EXPECT_EQ(name, "C:\\DATA\\~ZOR.3");
  WorkFileName(12, name);
  EXPECT_EQ(name, "C:\\DATA\\~ZOR.C");
  ZOR().workDirMode = 2;
  // The field is 10 bytes filled with blanks and has no terminating zero, so the whole width is
  // written. The blanks do not appear in the name made from it.
  std::memcpy(ZOR().workDirectory, "tmp/      ", 10);
  WorkFileName(10, name);
  EXPECT_EQ(name, "tmp/~ZOR.A");
  ZOR().workDirMode = 3;
  WorkFileName(0, name);
  EXPECT_EQ(name, "~ZOR.0");
}

int openRw(const std::string& name) {
  int error = 0;
  // Access mode 2 opens for reading and writing, which MoveRange needs on one handle.
  return platform::dos::open(name, 2, error);
}

TEST_F(WorkFiles, BlocksAndRangesRoundTrip) {
  std::vector<std::uint8_t> data(40000);
  // The counter wraps, so byte i holds i modulo 256. The moves below shift by 4900 bytes, which is
  // 36 modulo 256, so a piece copied to the wrong place cannot match by chance.
  std::iota(data.begin(), data.end(), std::uint8_t{0});
  int h = YCREAT("blk");
  ASSERT_GE(h, 0);
  // 40000 bytes are more than a signed 16-bit count can hold.
  ASSERT_EQ(WriteBlock(h, data.data(), 0, 40000), 0);
  std::vector<std::uint8_t> back(40000);
  ASSERT_EQ(ReadBlock(h, back.data(), 0, 40000), 0);
  EXPECT_EQ(back, data);
  type(" ");
  // 39000 + 2000 passes the end by 1000 bytes. Getting only part of the bytes counts as a failure,
  // and the blank queued above answers its message.
  EXPECT_EQ(ReadBlock(h, back.data(), 39000, 2000), 1);  // short read
  EXPECT_TRUE(shown(" Internal read error."));
  FCLOSE(h);

  // Overlapping moves in both directions, larger than one piece.
  for (auto [from, to] : {std::pair<std::int64_t, std::int64_t>{100, 5000}, {5000, 100}}) {
    TempDir::write("mv", std::string(data.begin(), data.end()));
    int m = openRw("mv");
    ASSERT_EQ(MoveRange(m, from, to, 20000), 0);
    FCLOSE(m);
    std::string got = TempDir::read("mv");
    std::string want(data.begin(), data.end());
    // The expected text takes the moved bytes from the untouched data. The rest, including the
    // part of the source outside the target, must stay as it was.
    want.replace(static_cast<std::size_t>(to), 20000, std::string(data.begin() + from, data.begin() + from + 20000));
    EXPECT_EQ(got, want) << from << " -> " << to;
  }
}

TEST_F(WorkFiles, OpenCheckMessages) {
  TempDir::write("text.zor", "not a data file at all");
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {{"missing.zor", " Cannot find file."}, {"text.zor", " This is not a ZOR data file."},
                        {"nodir/x.zor", " Invalid pathname."}};
  for (const auto& c : cases) {
    // Screens of the case before are dropped, so a message found belongs to this file.
    console->shots.clear();
    type(" ");
    int h = -1;
    EXPECT_EQ(OpenCheck(h, c.name, zorfil::Kind::RAWDAT), 1);
    EXPECT_TRUE(shown(c.message)) << c.name;
  }
}

class SaveAndLoad : public DataManagerTest {
 protected:
  // The tests start with survey.zor loaded, its copy in ~ZOR.3 and no backup on the disk.
  void SetUp() override {
    DataManagerTest::SetUp();
    TempDir::write("survey.zor", sampleSurvey(8).build());
    ASSERT_TRUE(load("survey.zor"));
  }
};

TEST_F(SaveAndLoad, LoadWorksOnACopyAndSaveKeepsTheOldVersion) {
  EXPECT_EQ(TempDir::read("~ZOR.3"), TempDir::read("survey.zor"));
  EXPECT_EQ(DM().file.cases, 3);
  DM().file.headerText = zorfil::padded("Changed", 80);
  // Only the work file gets the new header; the user's file changes at Save.
  ASSERT_EQ(RewriteHeaderText(), 0);
  EXPECT_EQ(TempDir::read("survey.zor"), sampleSurvey(8).build());  // never edited in place
  type(" ");
  ASSERT_EQ(SaveFile(), 0);
  EXPECT_TRUE(DM().saved);
  EXPECT_EQ(TempDir::read("survey.BAK"), sampleSurvey(8).build());
  // After a Save the user's file and the work file are the same again.
  EXPECT_EQ(TempDir::read("survey.zor"), TempDir::read("~ZOR.3"));
  EXPECT_NE(TempDir::read("survey.zor").find("Changed"), std::string::npos);
  EXPECT_TRUE(shown(" O.K. File saved."));
  EXPECT_EQ(screen->bells, 0);  // a note
}

TEST_F(SaveAndLoad, SavingABakFileMakesNoSecondCopy) {
  std::filesystem::copy_file("survey.zor", "old.BAK");
  CloseWorkFile();
  ASSERT_TRUE(load("old.BAK"));
  type(" ");
  // The backup name of old.BAK would be old.BAK itself, so Save writes the file without making
  // one.
  ASSERT_EQ(SaveFile(), 0);
  EXPECT_EQ(TempDir::read("old.BAK"), sampleSurvey(8).build());
  EXPECT_FALSE(std::filesystem::exists("old.BAK.BAK"));
  int files = 0;
  // The comparison adds 1 for a name that does not begin with "~", which leaves the work file out
  // of the count.
  for (const auto& e : std::filesystem::directory_iterator(".")) files += e.path().filename().string()[0] != '~';
  EXPECT_EQ(files, 2);  // survey.zor and old.BAK
}

TEST_F(SaveAndLoad, SaveAsTheSameNameIsSave) {
  keys({kEnter});  // the box holds the current name
  type(" ");
  ASSERT_EQ(SaveFileAs(), 0);
  // The backup shows that the ordinary Save ran: the file's own name brings no question about
  // overwriting.
  EXPECT_TRUE(std::filesystem::exists("survey.BAK"));
  EXPECT_TRUE(shown(" Save file as: "));
}

TEST_F(SaveAndLoad, SaveAsOverAnExistingFileAsksAndKeepsItsBak) {
  TempDir::write("other.zor", "other");
  // End comes first because a letter typed at once would replace the name, and because the
  // backspaces work from the end. Twelve are enough for the 10 letters of either name used here.
  auto enterName = [&](const char* name) {
    keys({0x4F00});  // End
    for (int i = 0; i < 12; ++i) keys({0x0E08});
    type(name);
    keys({kEnter});
  };
  enterName("other.zor");
  type("n");  // File exists. Overwrite? no: the box again
  keys({kEsc});
  // 1 means not saved. The refusal led back to the name box, where Esc gave up.
  EXPECT_EQ(SaveFileAs(), 1);
  EXPECT_EQ(TempDir::read("other.zor"), "other");
  enterName("other.zor");
  type("y ");
  ASSERT_EQ(SaveFileAs(), 0);
  EXPECT_EQ(TempDir::read("other.BAK"), "other");
  EXPECT_EQ(TempDir::read("other.zor"), sampleSurvey(8).build());
  // After Save as, the data belongs to the new name, so a later Save goes there.
  EXPECT_EQ(currentName(), "other.zor");
}

TEST_F(SaveAndLoad, LoadThroughTheBoxReplacesTheWorkFile) {
  ZorFixture small;
  small.vars = {{.name = "       X"}};
  small.cases = {{"", {1.0}}};
  TempDir::write("small.zor", small.build());
  keys({0x4F00});
  for (int i = 0; i < 12; ++i) keys({0x0E08});
  type("nothere\r");  // message 1, the box again with the name kept
  type(" small\r");  // the first key typed replaces the name
  ASSERT_EQ(LoadFile(), 0);
  EXPECT_TRUE(shown(" Cannot find file."));
  EXPECT_TRUE(shown(" Enter file name: "));
  EXPECT_TRUE(shown(" F1:review files "));
  EXPECT_EQ(currentName(), "small.ZOR");
  EXPECT_EQ(DM().file.variables.size(), 1u);
  // The new file takes over the work-file name of the one before it, and its copy is exact.
  EXPECT_EQ(TempDir::read("~ZOR.3"), small.build());
}

TEST_F(SaveAndLoad, ForeignFileThatCannotBeOpenedIsReportedAsADataFile) {
  keys({0x4F00});
  for (int i = 0; i < 12; ++i) keys({0x0E08});
  // The blank answers the message, and Esc then leaves the box that comes up again.
  type("absent.dbf\r ");
  keys({kEsc});
  // LoadFile returns -1 when the user gives up, and the loaded file is then untouched.
  EXPECT_EQ(LoadFile(), -1);
  EXPECT_TRUE(shown(" Cannot find file."));
  EXPECT_EQ(currentName(), "survey.zor");  // the loaded file stays
  EXPECT_EQ(ZOR().dataFileState, 3);
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST_F(SaveAndLoad, APatternInTheLoadBoxOpensTheFileList) {
  ZorFixture small;
  small.vars = {{.name = "       X"}};
  small.cases = {{"", {1.0}}};
  // Named so that it comes before survey.zor in the list, where Enter takes the first entry.
  TempDir::write("aaa.zor", small.build());
  type("*\r");  // the first key replaces the name; Enter lists the files
  type("\r");   // the first one listed
  ASSERT_EQ(LoadFile(), 0);
  EXPECT_EQ(currentName(), "aaa.zor");
  EXPECT_EQ(DM().file.variables.size(), 1u);
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST_F(SaveAndLoad, TextValuesAndLabelsByCode) {
  // The functions return 2 when a text or label is found, 0 when there is none for the code and 1
  // when there is no such variable, as for 9. Code 1 of variable 2 has a text but no label, so the
  // two results can differ.
  struct Case {
    int variable;
    float code;
    int text;
    const char* want;
    int label;
    const char* wantLabel;
  };
  const Case cases[] = {
      {2, 2.0f, 2, "FEMALE  ", 2, "women"}, {2, 1.0f, 2, "MALE    ", 0, ""}, {3, 9.0f, 2, "UNKNOWN ", 2, "not stated"},
      {2, 5.0f, 0, "", 0, ""},              {1, 1.0f, 0, "", 0, ""},         {9, 1.0f, 1, "", 1, ""},
  };
  for (const auto& c : cases) {
    std::string text, label;
    auto code = zorfil::Value::ofFloat(c.code);
    EXPECT_EQ(TextOfValue(c.variable, code, text), c.text) << c.variable << " " << c.code;
    EXPECT_EQ(LabelOfValue(c.variable, code, label), c.label) << c.variable << " " << c.code;
    // The strings are compared only where something was found.
    if (c.text == 2) {
      EXPECT_EQ(text, c.want);
    }
    if (c.label == 2) {
      EXPECT_EQ(label, c.wantLabel);
    }
  }
}

TEST_F(SaveAndLoad, AdoptFileMakesABuiltFileTheWorkFile) {
  ZorFixture built;
  built.vars = {{.name = "       Y"}, {.name = "       Z"}};
  built.cases = {{"", {1.0, 2.0}}};
  TempDir::write("~ZOR.2", built.build());
  // The built file becomes the work file and its old name disappears. The data counts as not saved
  // but keeps the current name, so the user's file stays as it was until Save.
  ASSERT_EQ(AdoptFile(-1, "~ZOR.2"), 0);
  EXPECT_FALSE(std::filesystem::exists("~ZOR.2"));
  EXPECT_EQ(TempDir::read("~ZOR.3"), built.build());
  EXPECT_EQ(DM().file.variables.size(), 2u);
  EXPECT_FALSE(DM().saved);
  EXPECT_EQ(currentName(), "survey.zor");
  EXPECT_EQ(TempDir::read("survey.zor"), sampleSurvey(8).build());
}

TEST_F(SaveAndLoad, SaveAsRefusesTheWorkFileItself) {
  keys({0x4F00});
  for (int i = 0; i < 12; ++i) keys({0x0E08});
  // The work file is the source of the copy, so it is refused as the target.
  type("~ZOR.3\r ");  // message 70, the box again
  keys({kEsc});
  EXPECT_EQ(SaveFileAs(), 1);
  EXPECT_TRUE(shown(" Cannot overwrite main data file."));
  EXPECT_EQ(TempDir::read("~ZOR.3"), sampleSurvey(8).build());
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

TEST_F(WorkFiles, AConfirmedBreakFailsATransferWithoutAMessage) {
  TempDir::write("blk", std::string(100, 'x'));
  int h = YOPEN("blk");
  ASSERT_GE(h, 0);
  std::vector<std::uint8_t> buffer(100);
  keys({0x0000});  // Ctrl-Break waiting
  console->typedAhead = 1;
  type("y");       // " Interrupt reading/writing?"
  // The break makes the read fail, but the user asked for it, so the usual read error is not
  // shown.
  EXPECT_EQ(ReadBlock(h, buffer.data(), 0, 100), 1);
  EXPECT_TRUE(shown(" Interrupt reading/writing?"));
  EXPECT_FALSE(shown(" Internal read error."));
  keys({0x0000});
  console->typedAhead = 1;
  type("n");
  // Answering n carries on with the transfer, and the last byte shows that it was completed.
  EXPECT_EQ(ReadBlock(h, buffer.data(), 0, 100), 0);
  EXPECT_EQ(buffer[99], 'x');
  FCLOSE(h);
}

}  // namespace
}  // namespace zor::testing

namespace zor::testing {
namespace {

// Reads a file written by the code under test back through the tests' own expectations.
zorfil::DataFile roundTrip(const zorfil::DataFile& f) {
  // Passing through bytes makes the checks cover the offsets and table references written to the
  // file, not only the structure in memory.
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(zorfil::write(f, bytes));
  zorfil::DataFile back;
  EXPECT_FALSE(zorfil::read(bytes, back));
  return back;
}

TEST(CopyWithVariables, RecordsSqueezedAndTablesKept) {
  std::string bytes = sampleSurvey(8).build();
  zorfil::DataFile survey;
  ASSERT_FALSE(zorfil::read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), survey));
  // Drop SEX: SEXFAT borrowed its table and keeps a copy; MEAN keeps its formula label.
  auto out = roundTrip(datmgmt::CopyWithVariables(survey, {true, false, true, true}));
  ASSERT_EQ(out.variables.size(), 3u);
  EXPECT_EQ(out.variables[1].name, "  SEXFAT");
  // 0 means a table of its own. SEXFAT used the table of SEX, which is gone, so the three texts
  // were copied to it.
  EXPECT_EQ(out.variables[1].sharedTable, 0);
  ASSERT_EQ(out.variables[1].textValues.size(), 3u);
  // The formula is kept as plain text, still naming v2 although that variable was dropped.
  EXPECT_EQ(out.variables[2].longLabel, "=(v1+v2)/2");
  EXPECT_EQ(out.variables[0].longLabel, "Age in years");
  ASSERT_EQ(out.cases, 3);
  EXPECT_EQ(out.caseName(1), "ann   ");
  EXPECT_EQ(out.value(1, 1).toDouble(), 31.0);
  // With SEX removed, the later values of a record move one place to the left, so number 2 is now
  // SEXFAT and number 3 MEAN.
  EXPECT_EQ(out.value(1, 2).toDouble(), 1.0);
  EXPECT_EQ(out.value(1, 3).toDouble(), 16.5);
  // A special value keeps its code through the copy instead of turning into an ordinary number.
  EXPECT_EQ(out.value(2, 1).specialCode(), 3);
  // The 6 characters of the case name and three 8-byte values: 30 bytes.
  EXPECT_EQ(out.recordLength(), 6 + 3 * 8);
  // Keeping SEX keeps the borrowing, renumbered.
  auto both = roundTrip(datmgmt::CopyWithVariables(survey, {false, true, true, false}));
  ASSERT_EQ(both.variables.size(), 2u);
  // Variables count from 1 here. SEX was number 2 and is now number 1, so the reference had to
  // follow it.
  EXPECT_EQ(both.variables[1].sharedTable, 1);
  EXPECT_EQ(both.value(3, 1).toDouble(), 9.0);
}

}  // namespace
}  // namespace zor::testing
