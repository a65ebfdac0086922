// The data manager never loses the user's data: Save on a full disk or over a read-only file,
// a damaged file at Load, files of the user's at work-file names, the save question answered
// and then abandoned, an earlier run's work file, the weight after the variables change,
// long labels kept on a rewrite.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "datamgmt/dmmain.h"
#include "datamgmt/sort.h"
#include "platform/dos.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;
namespace fs = std::filesystem;

// Comparing the whole set of names shows a leftover temporary file as well as a lost one.
std::set<std::string> names() {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(".")) out.insert(e.path().filename().string());
  return out;
}

class DataSafety : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    TempDir::write("survey.zor", original);
    ASSERT_TRUE(load("survey.zor"));
  }
  // An edit in the work file only.
  void edit() {
    // WriteWorkFile leaves the data marked as not saved, which later makes WayOut ask about
    // saving.
    DM().file.headerText = zorfil::padded("Edited", 80);
    ASSERT_EQ(WriteWorkFile(), 0);
  }
  void clearName() {
    keys({0x4F00});  // End
    // 14 backspaces are more than the 10 letters of "survey.zor" need.
    for (int i = 0; i < 14; ++i) keys({0x0E08});
  }
  const std::string original = sampleSurvey(8).build();
};

TEST_F(DataSafety, SaveOnAFullDiskKeepsTheFileTheBackupAndTheEdits) {
  // The backup gets contents of its own, so that its replacement by a failed Save would be seen.
  TempDir::write("survey.BAK", "older");
  edit();
  const std::string work = TempDir::read("~ZOR.3");
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process when a write passes the size limit. Ignored, the write
  // fails with an error instead, much as on a full disk.
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again below.
  small.rlim_cur = 300;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // One key for the error message of each of the two tries.
  type("  ");
  int first = SaveFile(), second = SaveFile();  // the second try must not lose the backup
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and handler are put back before the checks, so that a failed one does not leave them in
  // force for later tests.
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(shown(" Internal write error."));
  EXPECT_FALSE(DM().saved);
  EXPECT_EQ(TempDir::read("survey.zor"), original);
  EXPECT_EQ(TempDir::read("survey.BAK"), "older");
  EXPECT_EQ(TempDir::read("~ZOR.3"), work);
  // The partly written output must be gone too, not just the three known files intact.
  EXPECT_EQ(names(), (std::set<std::string>{"survey.zor", "survey.BAK", "~ZOR.3"}));
  type(" ");
  // With the limit lifted the same edits can still be saved, and now the former file takes the
  // place of the old backup.
  ASSERT_EQ(SaveFile(), 0);
  EXPECT_EQ(TempDir::read("survey.zor"), work);
  EXPECT_EQ(TempDir::read("survey.BAK"), original);
}

TEST_F(DataSafety, AReadOnlyFileIsRefusedForSaveAndSaveAsStillWorks) {
  ::chmod("survey.zor", 0444);
  edit();
  type(" ");
  EXPECT_EQ(SaveFile(), 1);
  EXPECT_TRUE(shown(" Access denied (read-only file)."));
  EXPECT_EQ(TempDir::read("survey.zor"), original);
  // The refusal comes before a backup is made, so nothing new appears beside the file.
  EXPECT_FALSE(fs::exists("survey.BAK"));
  struct stat st {};
  ::stat("survey.zor", &st);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  clearName();
  type("copy.zor\r ");
  ASSERT_EQ(SaveFileAs(), 0);
  EXPECT_EQ(TempDir::read("copy.zor"), TempDir::read("~ZOR.3"));
}

TEST_F(DataSafety, SaveKeepsTheLetterCaseOfTheFileOnTheDisk) {
  ZorFixture small;
  small.vars = {{.name = "X"}};
  small.cases = {{"", {1.0}}};
  TempDir::write("small.zor", small.build());
  clearName();
  type("small\r");
  ASSERT_EQ(LoadFile(), 0);
  // The typed name gets ".ZOR" while the disk has "small.zor". On a file system that tells the
  // cases apart, saving under the name as held would make a second file.
  EXPECT_EQ(currentName(), "small.ZOR");
  edit();
  type(" ");
  ASSERT_EQ(SaveFile(), 0);
  EXPECT_EQ(names(), (std::set<std::string>{"survey.zor", "small.zor", "small.BAK", "~ZOR.3"}));
  EXPECT_EQ(TempDir::read("small.BAK"), small.build());
}

TEST_F(DataSafety, ADamagedFileIsRefusedBeforeTheWorkFileIsTouched) {
  edit();
  const std::string work = TempDir::read("~ZOR.3");
  struct Case {
    const char* field;
    std::int64_t value;
    const char* message;
  } cases[] = {{"count[2]", 4, " This is not a ZOR data file."}, {"vlofs[2]", 1 << 20, " This is not a ZOR data file."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    ZorFixture fx = sampleSurvey(8);
    std::string bytes = fx.build();
    fx.corrupt(bytes, c.field, c.value);
    TempDir::write("bad.zor", bytes);
    // Both cases expect the same text, so screens of the first must not count for the second.
    console->shots.clear();
    clearName();
    type("bad\r ");
    keys({kEsc});  // the box again: given up
    EXPECT_EQ(LoadFile(), -1);
    EXPECT_TRUE(shown(c.message));
    EXPECT_EQ(TempDir::read("~ZOR.3"), work);
    EXPECT_EQ(currentName(), "survey.zor");
    EXPECT_FALSE(DM().saved);
  }
}

TEST_F(DataSafety, FilesAndLinksAtTheWorkFileNameAreLeftAlone) {
  // SetUp has taken ~ZOR.3. Closing removes that work file and frees the name for the user's file.
  CloseWorkFile();
  TempDir::write("~ZOR.3", "the user's own");
  TempDir::write("target", "outside");
  // Writing through the link would overwrite "target", so a link counts as a name in use.
  fs::create_symlink("target", "~ZOR1.3");
  ASSERT_TRUE(load("survey.zor"));
  // ~ZOR.3 and ~ZOR1.3 are taken, so the third name tried is used.
  EXPECT_EQ(DM().workName, "~ZOR2.3");
  TempDir::write("~ZOR.2", "also the user's");  // a feature's scratch name
  ASSERT_EQ(ReplaceWorkFile(DM().file), 0);
  EXPECT_EQ(TempDir::read("~ZOR.2"), "also the user's");
  edit();
  type(" ");
  ASSERT_EQ(SaveFile(), 0);
  CloseWorkFile();
  EXPECT_EQ(TempDir::read("~ZOR.3"), "the user's own");
  EXPECT_EQ(TempDir::read("target"), "outside");
  // ~ZOR2.3 is missing from the set: closing removes the data manager's own work file and leaves
  // the names it did not create.
  EXPECT_EQ(names(), (std::set<std::string>{"survey.zor", "survey.BAK", "~ZOR.3", "~ZOR1.3", "~ZOR.2", "target"}));
}

TEST_F(DataSafety, YesToSaveThenEscInTheNameBoxKeepsTheProgramAndTheChanges) {
  edit();
  type("y");
  keys({kEsc});
  // False means the program goes on. The answer y alone is no permission to leave, as nothing has
  // been saved yet.
  EXPECT_FALSE(WayOut());
  EXPECT_TRUE(shown(" File not saved. SAVE?"));
  EXPECT_TRUE(shown(" Save file as: "));
  EXPECT_FALSE(DM().saved);
  EXPECT_GE(DM().workHandle, 0);
  EXPECT_NE(TempDir::read("~ZOR.3").find("Edited"), std::string::npos);
}

TEST_F(DataSafety, AnEarlierRunsWorkFileIsOfferedBack) {
  edit();
  const std::string work = TempDir::read("~ZOR.3");
  // The run ended without closing its work file (killed); its name stays on the disk.
  int ignored = 0;
  // The handle is closed underneath the data manager and forgotten, so that CloseWorkFile has
  // nothing to remove and the file stays as after a killed run.
  platform::dos::close(DM().workHandle, ignored);
  DM().workHandle = -1;
  CloseWorkFile();
  setCurrentName("");
  type("n");  // not taken: kept, and a new work file goes beside it
  // 1 means that nothing was taken over, 0 that the work was loaded.
  EXPECT_EQ(RecoverWorkFile(), 1);
  EXPECT_TRUE(shown(" Unsaved work of an earlier run is in ~ZOR.3. Load it?"));
  ASSERT_TRUE(load("survey.zor"));
  EXPECT_EQ(DM().workName, "~ZOR1.3");
  CloseWorkFile();
  EXPECT_EQ(TempDir::read("~ZOR.3"), work);

  type("y");
  ASSERT_EQ(RecoverWorkFile(), 0);
  EXPECT_EQ(DM().file.headerText, zorfil::padded("Edited", 80));
  EXPECT_FALSE(DM().saved);
  // The recovered work has no file name, so Save has to ask for one instead of writing over some
  // file.
  EXPECT_EQ(currentName(), "");
  type("rescued\r ");  // Save asks for a name
  ASSERT_EQ(SaveFile(), 0);
  EXPECT_EQ(TempDir::read("rescued.ZOR"), work);

  // A file that is no data file is not offered.
  CloseWorkFile();
  TempDir::write("~ZOR.3", "not ours");
  // No key is queued, as no question is expected.
  EXPECT_EQ(RecoverWorkFile(), 1);
}

TEST_F(DataSafety, TheWeightFallsBackWhenTheVariablesChange) {
  ZOR().weightVariable = 3;
  DM().file = CopyWithVariables(DM().file, {true, true, false});
  ASSERT_EQ(WriteWorkFile(), 0);
  // The weight is held as a variable number, so it must not outlive the variable it pointed to.
  // Here variable 3 is dropped.
  EXPECT_EQ(ZOR().weightVariable, -1);  // variable 1, weighting off
  ZOR().weightVariable = 2;
  ASSERT_EQ(RereadHeader(), 0);
  EXPECT_EQ(ZOR().weightVariable, 2);
}

TEST_F(DataSafety, LongLabelsTheUserDidNotEditAreSavedWhole) {
  ZorFixture fx;
  fx.vars = {{.name = "A", .longLabel = std::string(147, 'l'),
              .texts = {{1, "ONE", std::string(120, 'x')}, {2, "TWO", std::string(147, 'y')}}},
             {.name = "B", .texts = {{1, "YES"}}}};
  fx.cases = {{"", {1.0, 1.0}}};
  TempDir::write("labels.zor", fx.build());
  CloseWorkFile();
  ASSERT_TRUE(load("labels.zor"));
  // The new text goes to B, which forces the tables to be written again while the labels of A, up
  // to 147 characters, are left unedited.
  ASSERT_FALSE(zorfil::addTextValue(DM().file.variables[1], zorfil::Value::ofFloat(2), "NO"));
  ASSERT_EQ(WriteWorkFile(), 0);
  type(" ");
  ASSERT_EQ(SaveFile(), 0);
  // The same text is added to the fixture, so the comparison covers the whole file and not only
  // the labels.
  fx.vars[1].texts.push_back({2, "NO"});
  EXPECT_EQ(TempDir::read("labels.zor"), fx.build());
}

}  // namespace
}  // namespace zor::testing
