// The installer: install.dat, the copying of archives from the drives (multi-part names, a
// missing disk), the unpacking into the program directory, the AUTOEXEC.BAT lines, and a
// first installation driven by keys over installation drives built in a temp directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companions/install/install.h"
#include "library/szorx.h"
#include "platform/unpack.h"
#include "tests/library/screen_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace zor::install;
using zor::testing::ScopedEnv;
using zor::testing::TempDir;

// Checks the installer from its parts up to a whole run. The plain tests call the parser, the
// directory defaults, the size line, the unpacking and the AUTOEXEC.BAT lines directly; the screen
// tests map drives A: and C: into a temp directory, queue keys, and then read the captured screens
// and the files written. The installer's tables live in one shared state behind inst(), so
// resetInst() has to come before a test relies on them, and after ZOR is set, because it reads
// that variable. Archives are plain directories named like ZIP files, or are replaced by a
// recording extractor.
constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kSpace = 0x3920;

// The cast keeps a character above 127 from being sign-extended into a wrong key word.
std::uint16_t key(char c) { return zor::platform::keyWordOf(static_cast<unsigned char>(c)); }

// Creates the missing parents too, so a path such as BASE0.ZIP/zor.exe makes the directory that
// plays the archive. The default content serves tests that only need the file to exist.
void put(const fs::path& path, const std::string& bytes = "x") {
  fs::create_directories(path.parent_path());
  TempDir::write(path.string(), bytes);
}

TEST(InstallDat, RecordsFillTheTablesWithBounds) {
  const struct {
    const char* text;
    int result;
    // Counts module records only. The first row has three records but gives 2, because the one
    // with -1 in its second field goes to the base table. Rows that are refused do not have their
    // count checked.
    int items;
  } cases[] = {
      {"2, 1, 1, 612000, ZORBAS0.ZIP\r\n0, 0, 1091, 500000, ZORDAT0.ZIP\r\n1, -1, 1, 0, BASE0.ZIP\r\n", 0, 2},
      {"2,1,1,612000,ZORBAS0.ZIP", 0, 1},
      {"2, 1, 1, 612000\n", 1, 0},              // four fields
      {"30, 1, 1, 612000, ZORBAS0.ZIP\n", 1, 0},  // index past the table
      {"11, -1, 1, 0, BASE0.ZIP\n", 1, 0},        // past the base files
      {"2, 1, 1, 612000, ZORBASIC01234.ZIP\n", 1, 0},  // name of 17 characters
      {"2, 1, 1, 612000, ..\n", 1, 0},           // a path part
      {"2 , 1, 1, 612000, ZORBAS0.ZIP\n", 1, 0},  // blank before the comma
  };
  for (const auto& c : cases) {
    // Each row starts from empty tables, so that records of an earlier row cannot add to its
    // count.
    resetInst();
    EXPECT_EQ(parseInstallDat(c.text), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(inst().itemCount, c.items) << c.text;
    }
  }
  resetInst();
  ASSERT_EQ(parseInstallDat(cases[0].text), 0);
  EXPECT_EQ(inst().items[0].disks, 1091);
  EXPECT_EQ(inst().items[2].selected, 1);
  EXPECT_EQ(inst().base[1].archive, "BASE0.ZIP");
  // Index 1 occurs in the text only as a base record, so the module of the same index must stay
  // absent.
  EXPECT_EQ(inst().items[1].present, 0);
  // Read again: nothing doubles.
  ASSERT_EQ(parseInstallDat(cases[0].text), 0);
  EXPECT_EQ(inst().itemCount, 2);
}

TEST(InstallDat, ProgramDirectoryComesFromZor) {
  {
    // The inner block ends this setting before the variable is removed below. The closing
    // backslash is dropped, so the data directory does not get two in a row.
    ScopedEnv zor("ZOR", std::string("D:\\SUITE\\"));
    resetInst();
    EXPECT_FALSE(inst().firstInstallation);
    EXPECT_EQ(inst().programDir, "D:\\SUITE");
    EXPECT_EQ(inst().dataDir, "D:\\SUITE\\DATA");
  }
  ScopedEnv zor("ZOR", std::nullopt);
  resetInst();
  EXPECT_TRUE(inst().firstInstallation);
  EXPECT_EQ(inst().programDir, "C:\\ZOR");
  EXPECT_EQ(inst().examplesDir, "C:\\ZOR\\EXAMPLES");
}

// With nothing selected the line still reports 307K, so the figure has a fixed share. Of the two
// records only the one with 1 in its second field counts; the 90,000 bytes of the other are left
// out. 912,824 / 1,024 is 891.4, cut to 891.
TEST(InstallDat, SizeLineCountsTheSelectedModules) {
  resetInst();
  EXPECT_EQ(SizeLine(), " Selected modules will occupy about 307K of disk space ");
  ASSERT_EQ(parseInstallDat("2, 1, 1, 612000, ZORBAS0.ZIP\n3, 0, 1, 90000, ZORNON0.ZIP\n"), 0);
  // 912,824 bytes: 891 + 44.
  EXPECT_EQ(SizeLine(), " Selected modules will occupy about 935K of disk space ");
}

// The relative names used here work because the temp directory is the current directory while it
// exists.
TEST(Unpack, CopiesMatchingFilesAndRefusesEscapes) {
  TempDir dir;
  put(fs::path(dir.path()) / "arc/ZOR_BAS.EXE", "bas");
  put(fs::path(dir.path()) / "arc/bas.hlp", "help");
  put(fs::path(dir.path()) / "arc/other.txt", "no");
  fs::create_directory(fs::path(dir.path()) / "dest");
  // Masks match without regard to case: zor_bas.exe finds ZOR_BAS.EXE, which keeps its own
  // spelling in the destination.
  EXPECT_EQ(zor::platform::unpack("arc", "dest", {"zor_bas.exe", "*.hlp"}), 0);
  EXPECT_EQ(TempDir::read("dest/ZOR_BAS.EXE"), "bas");
  EXPECT_EQ(TempDir::read("dest/bas.hlp"), "help");
  EXPECT_FALSE(fs::exists("dest/other.txt"));

  // Each refusal names the member (or archive) and the reason.
  put(fs::path(dir.path()) / "outside.txt", "keep");
  fs::create_symlink(fs::path(dir.path()) / "outside.txt", "arc/link.txt");
  fs::create_directory(fs::path(dir.path()) / "elsewhere");
  put(fs::path(dir.path()) / "elsewhere/zor_bas.exe", "foreign");
  fs::create_directory_symlink(fs::path(dir.path()) / "elsewhere", "linked");
  const struct {
    const char* archive;
    const char* mask;
    const char* fault;
  } refusals[] = {
      {"arc", "../*.*", "../*.*: names a path"},
      {"arc", "/etc/passwd", "/etc/passwd: names a path"},
      {"missing", "*.*", "missing: no such archive"},
      {"arc/bas.hlp", "*.*", "arc/bas.hlp: no such archive"},
      {"arc", "link.txt", "link.txt: is a link"},
      {"linked", "*.*", "linked: the archive is a link"},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(zor::platform::unpack(r.archive, "dest", {r.mask}), 1) << r.fault;
    // The fault text belongs to the latest call, so it is read before the next row unpacks
    // anything.
    EXPECT_EQ(zor::platform::unpackFault(), r.fault);
  }
  // The lower-case file exists only behind the linked directory, so finding it would mean the link
  // was followed. The check relies on a file system that tells case apart, since ZOR_BAS.EXE is
  // already in the destination.
  EXPECT_FALSE(fs::exists("dest/zor_bas.exe"));
  fs::remove("arc/link.txt");

  // Dots inside a name and a name as long as the host allows are plain members.
  const std::string longName = std::string(250, 'm') + ".zor";
  put(fs::path(dir.path()) / "arc/x..zor", "dots");
  put(fs::path(dir.path()) / "arc" / longName, "long");
  // The first name matches both masks, and matching twice must not make the call fail.
  EXPECT_EQ(zor::platform::unpack("arc", "dest", {"x..zor", "*.zor"}), 0) << zor::platform::unpackFault();
  // A successful call also clears the fault left by the last refusal.
  EXPECT_EQ(zor::platform::unpackFault(), "");
  EXPECT_EQ(TempDir::read("dest/x..zor"), "dots");
  EXPECT_EQ(TempDir::read("dest/" + longName), "long");

  // A link in the destination is replaced, never written through.
  fs::create_symlink(fs::path(dir.path()) / "outside.txt", "dest/other.txt");
  EXPECT_EQ(zor::platform::unpack("arc", "dest", {"other.txt"}), 0);
  // Written through the link, this file would now hold "no", the content of the archive's
  // other.txt.
  EXPECT_EQ(TempDir::read("outside.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink("dest/other.txt"));
}

// Screens over the headless console, with drive A: and C: in the temp directory.
class InstallScreen : public zor::testing::ScriptedTest {
 protected:
  // The order matters: ZOR is removed and the drives are mapped before resetInst(), which takes
  // its directories and the first-installation flag from the environment.
  void SetUp() override {
    ScriptedTest::SetUp();
    zor_.emplace("ZOR", std::nullopt);
    driveA_.emplace("ZOR_DRIVE_A", dir_.path() + "/a");
    driveC_.emplace("ZOR_DRIVE_C", dir_.path() + "/c");
    fs::create_directories(dir_.path() + "/a");
    fs::create_directories(dir_.path() + "/c");
    resetInst();
    // setExtractor returns the one it replaces, so setting an empty one is the way to learn the
    // current extractor; the next line puts it back at once.
    original_ = setExtractor(nullptr);
    setExtractor(original_);
  }
  // The extractor set by record() holds a pointer to this fixture, so it must be replaced before
  // the fixture is destroyed. The end hook is cleared as well, so that none stays set for the next
  // test.
  void TearDown() override {
    setExtractor(original_);
    zor::setEndHook(nullptr);
    ScriptedTest::TearDown();
  }
  void keys(std::initializer_list<std::uint16_t> words) { console->pushKeys(words); }
  fs::path a() const { return dir_.path() + "/a"; }
  fs::path c() const { return dir_.path() + "/c"; }

  struct Call {
    std::string archive, destination;
    std::vector<std::string> specs;
  };
  std::vector<Call> calls;
  // Replaces the unpacking with a stand that notes its arguments and reports success with 0. No
  // file is written, so tests using it check the calls, not the destination.
  void record() {
    setExtractor([this](const std::string& arc, const std::string& dest, const std::vector<std::string>& s) {
      calls.push_back({arc, dest, s});
      return 0;
    });
  }

  // Declared before the environment settings below: members are destroyed in reverse order, so the
  // drive variables are restored before the directory they point to goes.
  TempDir dir_;

 private:
  std::optional<ScopedEnv> zor_, driveA_, driveC_;
  Extractor original_;
};

TEST_F(InstallScreen, MultiPartArchivesChangeTheFifthLastCharacter) {
  record();
  for (const char* name : {"ZORBAS0.ZIP", "ZORBAS1.ZIP", "ZORBAS2.ZIP"}) put(a() / name);
  // 1091 is 3 + 2 * 32 + 1 * 1024: the disk numbers are packed in groups of five bits, the first
  // part in the lowest group. The digit in the archive name counts up from 0 on its own, whatever
  // the disk number.
  ASSERT_EQ(parseInstallDat("2, 1, 1091, 612000, ZORBAS0.ZIP\n"), 0);  // disks 3, 2 and 1
  EXPECT_EQ(PgmCopy(2), 0);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].archive, "A:ZORBAS0.ZIP");
  EXPECT_EQ(calls[1].archive, "A:ZORBAS1.ZIP");
  EXPECT_EQ(calls[2].archive, "A:ZORBAS2.ZIP");
  EXPECT_EQ(calls[0].destination, "C:\\ZOR");
  EXPECT_EQ(calls[0].specs, (std::vector<std::string>{"zor_bas.exe", "bas.hlp"}));
}

TEST_F(InstallScreen, MissingArchiveAsksForItsDiskAndMaySkip) {
  record();
  ASSERT_EQ(parseInstallDat("2, 1, 2, 612000, ZORBAS0.ZIP\n"), 0);
  // Esc at the disk prompt brings the skip question, and "y" there skips the archive. A skipped
  // archive is no failure: PgmCopy returns 0 and the extractor is not called.
  keys({kEsc, key('y')});
  EXPECT_EQ(PgmCopy(2), 0);
  EXPECT_TRUE(calls.empty());
  ASSERT_GE(console->shots.size(), 2u);
  EXPECT_NE(console->shots[0].text.find("Insert disk 2 in drive A:"), std::string::npos);
  EXPECT_NE(console->shots[0].text.find("Press any key when ready."), std::string::npos);
  EXPECT_NE(console->shots[1].text.find(" Skip file? (<esc> - exit installation)"), std::string::npos);

  // Any other key asks again.
  console->shots.clear();
  keys({key('x'), kEsc, key('y')});
  EXPECT_EQ(PgmCopy(2), 0);
  // One shot for the first prompt, one for the prompt repeated after "x", and one for the skip
  // question after Esc.
  ASSERT_EQ(console->shots.size(), 3u);
  EXPECT_NE(console->shots[1].text.find("Insert disk 2 in drive A:"), std::string::npos);
}

// The archive is present, so no disk is asked for, and the extractor's 1 must come back as the
// result of PgmCopy.
TEST_F(InstallScreen, AFailingExtractorIsAFailure) {
  setExtractor([](const std::string&, const std::string&, const std::vector<std::string>&) { return 1; });
  put(a() / "ZORBAS0.ZIP");
  ASSERT_EQ(parseInstallDat("2, 1, 1, 612000, ZORBAS0.ZIP\n"), 0);
  EXPECT_EQ(PgmCopy(2), 1);
}

// AUTOEXEC.BAT lines, with P = C:\ZOR and F = C:\ZOR\FONTS.
TEST(Autoexec, NewLinesOnTopOldOnesFiltered) {
  const std::string p = "C:\\ZOR", f = "C:\\ZOR\\FONTS";
  const std::vector<std::string> top = {"SET ZOR=C:\\ZOR", "SET CGIPATH=C:\\ZOR", "SET FONTS=C:\\ZOR\\FONTS",
                                        "C:\\ZOR\\DRIVERS"};
  const std::string atLimit = "PATH C:\\" + std::string(127 - 6 - 1 - 8, 'X');  // 120 with the line end
  // The line has 8 + 112 = 120 characters, 121 with one for its end, which is 127 - 6. Adding
  // ";C:\ZOR" brings it to 127 characters and is still allowed; one character more and the line
  // must stay as it was.
  ASSERT_EQ(atLimit.size() + 1, 127 - p.size());
  const struct {
    const char* name;
    std::vector<std::string> old;
    // With 1 in the options the SET ZOR line is written and PATH lines are extended. The row with
    // 2 gets neither, yet its old SET ZOR line is still removed.
    unsigned options;
    // New lines come first, then the old ones that survive in their old order. PATH is recognised
    // in any case and after SET, but only as a whole word, so PATHFIX.EXE passes unchanged.
    std::vector<std::string> want;
    // How often the callback for an overlong PATH line must run; such a line is kept, not cut.
    int tooLong;
  } cases[] = {
      {"second run",
       {"SET ZOR=C:\\ZOR", "SET CGIPATH=C:\\ZOR", "SET FONTS=C:\\OLD", "c:\\zor\\drivers", "C:\\ZOR\\DRIVERS",
        "PATH C:\\DOS;C:\\ZOR", "drivers /x", "ECHO hi"},
       3,
       {"SET ZOR=C:\\ZOR", "SET CGIPATH=C:\\ZOR", "SET FONTS=C:\\ZOR\\FONTS", "C:\\ZOR\\DRIVERS", "SET FONTS=C:\\OLD",
        "c:\\zor\\drivers", "PATH C:\\DOS;C:\\ZOR;C:\\ZOR", "ECHO hi"},
       0},
      {"option off",
       {"SET ZOR=C:\\ZOR", "PATH C:\\DOS"},
       2,
       {"SET CGIPATH=C:\\ZOR", "SET FONTS=C:\\ZOR\\FONTS", "C:\\ZOR\\DRIVERS", "PATH C:\\DOS"},
       0},
      {"set path and PATHFIX", {"set path=C:\\DOS", "PATHFIX.EXE /A", "PATH=C:\\"}, 3,
       {"SET ZOR=C:\\ZOR", "SET CGIPATH=C:\\ZOR", "SET FONTS=C:\\ZOR\\FONTS", "C:\\ZOR\\DRIVERS",
        "set path=C:\\DOS;C:\\ZOR", "PATHFIX.EXE /A", "PATH=C:\\;C:\\ZOR"},
       0},
      {"at the limit", {atLimit}, 3, {top[0], top[1], top[2], top[3], atLimit + ";C:\\ZOR"}, 0},
      {"one past it", {atLimit + "Y"}, 3, {top[0], top[1], top[2], top[3], atLimit + "Y"}, 1},
  };
  for (const auto& c : cases) {
    int tooLong = 0;
    auto got = autoexecLines(&c.old, p, f, c.options, [&] { ++tooLong; });
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(tooLong, c.tooLong) << c.name;
  }
  // A null pointer means there is no old file. With no PATH line to extend, a SET PATH line is
  // added as the second one. The backslash appended to the directory must not show in the result.
  auto fresh = autoexecLines(nullptr, p + "\\", f, 3, [] {});
  EXPECT_EQ(fresh, (std::vector<std::string>{"SET ZOR=C:\\ZOR", "SET PATH=C:\\ZOR", "SET CGIPATH=C:\\ZOR",
                                             "SET FONTS=C:\\ZOR\\FONTS", "C:\\ZOR\\DRIVERS"}));
}

TEST_F(InstallScreen, ChangeAutoKeepsTheOldFileAndWritesCrLf) {
  // ChangeAuto does not create the program directory and fails without it.
  fs::create_directories(c() / "ZOR");
  inst().finalOptions = 1;
  EXPECT_EQ(ChangeAuto(), 0);
  const std::string first =
      "SET ZOR=C:\\ZOR\r\nSET PATH=C:\\ZOR\r\nSET CGIPATH=C:\\ZOR\r\nSET FONTS=C:\\ZOR\\FONTS\r\nC:\\ZOR\\DRIVERS\r\n";
  EXPECT_EQ(TempDir::read((c() / "ZOR/AUTOEXEC.BAT").string()), first);
  // A backup is made only when there was an old file to keep.
  EXPECT_FALSE(fs::exists(c() / "ZOR/AUTOEXEC.BAK"));

  // An old file in CR LF whose last PATH line has no line end.
  TempDir::write((c() / "ZOR/AUTOEXEC.BAT").string(), "ECHO OFF\r\nPATH C:\\DOS");
  EXPECT_EQ(ChangeAuto(), 0);
  // The backup holds the old bytes exactly, still without a line end at the close, while the new
  // file ends its last line with CR LF. The old PATH line is extended, so no SET PATH line is
  // added this time.
  EXPECT_EQ(TempDir::read((c() / "ZOR/AUTOEXEC.BAK").string()), "ECHO OFF\r\nPATH C:\\DOS");
  EXPECT_EQ(TempDir::read((c() / "ZOR/AUTOEXEC.BAT").string()),
            "SET ZOR=C:\\ZOR\r\nSET CGIPATH=C:\\ZOR\r\nSET FONTS=C:\\ZOR\\FONTS\r\nC:\\ZOR\\DRIVERS\r\n"
            "ECHO OFF\r\nPATH C:\\DOS;C:\\ZOR\r\n");
  EXPECT_FALSE(fs::exists(c() / "ZOR/AUTO$$$$.TMP"));
}

TEST_F(InstallScreen, ChangeAutoFailsWithoutTheDirectory) {
  // SetUp makes the C: directory but not ZOR inside it. The key answers the failure message.
  keys({key('x')});
  EXPECT_EQ(ChangeAuto(), 1);
  EXPECT_NE(console->shots.back().text.find(" Changing autoexec.bat failed"), std::string::npos);
}

TEST_F(InstallScreen, ModuleListShowsFifteenInTheFirstColumn) {
  std::string dat;
  // Sixteen records with 0 in the second field: fifteen fill rows 9 to 23 of the first column and
  // the last opens the second at column 47. As none is selected, their sizes do not raise the
  // 307K.
  for (int i = 0; i < 16; ++i) dat += std::to_string(i) + ", 0, 1, 1024, M" + std::to_string(i) + ".ZIP\n";
  put(a() / "install.dat", dat);
  keys({kEsc, key('y')});
  EXPECT_EQ(SelectItems(), 1);
  const auto& shot = console->shots[0];
  EXPECT_EQ(zor::testing::cells(shot.row(9), 6, 15), "Data Management");
  EXPECT_EQ(zor::testing::cells(shot.row(23), 6, 25), "Reliability/Item Analysis");
  EXPECT_EQ(zor::testing::cells(shot.row(9), 47, 20), "General ANOVA/MANOVA");
  EXPECT_NE(shot.row(7).find(" Selected modules will occupy about 307K of disk space "), std::string::npos);
}

TEST_F(InstallScreen, OptionsCycleTheDriveAndEditTheProgramDirectory) {
  // Two presses of "s" take the source drive from A: to C:, and "c" opens the program directory
  // for editing.
  keys({key('s'), key('s'), key('c')});
  // The typed text replaces the old directory instead of being added to it, and its closing
  // backslash is dropped on Enter.
  for (char ch : std::string("D:\\SUITE\\")) keys({key(ch)});
  keys({kEnter, kEsc, key('y')});
  // SetUp leaves this flag true because ZOR is not set; it is cleared so that the line for the
  // data directory is not shown.
  inst().firstInstallation = false;
  // Leaving with Esc and "y" returns 1, but the drive and directory already entered stay changed.
  EXPECT_EQ(SetZOROpt(), 1);
  EXPECT_EQ(inst().sourceDrive, 'C');
  EXPECT_EQ(inst().programDir, "D:\\SUITE");
  // The last shot belongs to the question after Esc, so the menu with the edited values is looked
  // up one earlier.
  const auto& shot = console->shots[console->shots.size() - 2];
  EXPECT_EQ(zor::testing::cells(shot.row(20), 4, 32), "s - Source drive:             C:");
  EXPECT_EQ(zor::testing::cells(shot.row(21), 34, 9), "D:\\SUITE ");
  EXPECT_EQ(shot.row(22).find("d - Data directory:"), std::string::npos);  // not a first installation
}

TEST_F(InstallScreen, EscAtTheTopMenuEndsWithoutMakingTheProgramDirectory) {
  keys({kEsc, key('y')});
  // The program ends by throwing ProgramExit. The -1 stays if InstallMain simply returns, which
  // then fails the check below.
  int code = -1;
  try {
    InstallMain();
  } catch (const zor::platform::ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 211);
  EXPECT_FALSE(fs::exists(c() / "ZOR"));
}

// A whole first installation from drive A: into C:\ZOR.
TEST_F(InstallScreen, FirstInstallationCopiesAndWritesConfZor) {
  ScopedEnv zor("ZOR", std::nullopt);
  // Two modules and two base records, both base files coming from the same archive. Module 0 has 0
  // in its second field and is not selected, module 2 is.
  put(a() / "install.dat",
      "0, 0, 1, 500000, ZORDAT0.ZIP\n2, 1, 1, 612000, ZORBAS0.ZIP\n0, -1, 1, 0, BASE0.ZIP\n"
      "1, -1, 1, 0, BASE0.ZIP\n");
  put(a() / "pkz.exe", "extractor");
  put(a() / "examples.dat/EX1.ZOR", "example");
  put(a() / "BASE0.ZIP/zor.exe", "launcher");
  put(a() / "BASE0.ZIP/zor_zor.exe", "menu");
  put(a() / "ZORDAT0.ZIP/zor_dat.exe", "dat");
  put(a() / "ZORBAS0.ZIP/zor_bas.exe", "bas");
  put(a() / "ZORBAS0.ZIP/bas.hlp", "help");
  // The order of the keys follows the order of the screens; an added or dropped question shifts
  // the answers after it.
  keys({key('f'), kEnter,          // top menu, options accepted
        kEnter, key('y'),          // module list, O.K.?
        kEnter, key('y'),          // final note, O.K.?
        kSpace});                  // " Installation successfully completed."
  int code = -1;
  try {
    InstallMain();
  } catch (const zor::platform::ProgramExit& e) {
    code = e.code;
  } catch (const zor::platform::KeysExhausted&) {
    // Without this handler a missing key would end the test with no hint of the screen that was
    // waiting.
    ADD_FAILURE() << "keys ran out at:\n" << console->shots.back().text;
  }
  // Leaving the top menu with Esc gives the same code, so the files below, not the code, show that
  // the installation was done.
  EXPECT_EQ(code, 211);
  const fs::path p = c() / "ZOR";
  EXPECT_EQ(TempDir::read((p / "zor.exe").string()), "launcher");
  EXPECT_EQ(TempDir::read((p / "zor_zor.exe").string()), "menu");
  EXPECT_EQ(TempDir::read((p / "zor_bas.exe").string()), "bas");
  EXPECT_EQ(TempDir::read((p / "bas.hlp").string()), "help");
  // The archive is on the drive, so the file is missing only because its module was not selected.
  EXPECT_FALSE(fs::exists(p / "zor_dat.exe"));
  EXPECT_FALSE(fs::exists(p / "pkunzip.exe"));
  EXPECT_TRUE(fs::is_directory(p / "DATA"));
  EXPECT_EQ(TempDir::read((p / "EXAMPLES/EX1.ZOR").string()), "example");
  // "SET ZOR=C:\ZOR" has 14 characters, 16 with CR LF.
  EXPECT_EQ(TempDir::read((p / "AUTOEXEC.BAT").string()).substr(0, 16), "SET ZOR=C:\\ZOR\r\n");
  // The configuration belongs in the program directory, not in the directory the installer was run
  // from.
  EXPECT_FALSE(fs::exists(fs::path(dir_.path()) / "conf_zor"));

  const std::string conf = TempDir::read((p / "conf_zor").string());
  // Lines are 80 characters and a line end, 81 bytes each. The check stops the test before the
  // offsets below can run past a short file.
  ASSERT_GE(conf.size(), 5u * 81);
  // Third line, from column 41: the 11 characters of the directory padded with blanks to 30.
  EXPECT_EQ(conf.substr(2 * 81 + 40, 30), "C:\\ZOR\\DATA                   ");
  // Fifth line, sixth field of 12 characters; stoi skips the blanks in front of the number.
  EXPECT_EQ(std::stoi(conf.substr(4 * 81 + 5 * 12, 5)), 1);  // exit status
  bool sawSize = false, sawNote = false;
  // Searches the shots as a whole, so a further screen in between does not break the check.
  for (const auto& shot : console->shots) {
    sawSize |= shot.text.find(" Selected modules will occupy about 935K of disk space ") != std::string::npos;
    sawNote |= shot.row(11).find("SET ZOR=C:\\ZOR") != std::string::npos;
  }
  EXPECT_TRUE(sawSize);
  EXPECT_TRUE(sawNote);
  EXPECT_NE(console->shots.back().text.find(" Installation successfully completed."), std::string::npos);
}

}  // namespace
