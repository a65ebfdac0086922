// Whole-file writes and work files under faults: a kill at each step of the write, a full
// disk, links and files of the user's at every temporary and work-file name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dos.h"
#include "platform/signals.h"
#include "tests/support/tempdir.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

namespace dos = platform::dos;
namespace fs = std::filesystem;

std::set<std::string> namesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(directory)) names.insert(e.path().filename().string());
  return names;
}

// Runs `body` in a child process and returns its wait status.
template <class Body>
int inChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

struct Versions {
  std::string older = sampleSurvey(4).build();  // the backup before the save
  std::string old = sampleSurvey(8).build();    // the user's file before the save
  std::string fresh;                            // what the save writes
  Versions() {
    ZorFixture f = sampleSurvey(8);
    f.header = "saved again";
    fresh = f.build();
  }
};

TEST(SafeWrite, AKillAtEveryStepLeavesTheOldOrTheNewFileWhole) {
  struct Case {
    const char* step;
    int signal;
    bool newInPlace, backupMade;
  } cases[] = {
      {"created", SIGKILL, false, false},   {"written", SIGKILL, false, false},
      {"synced", SIGKILL, false, false},    {"linked", SIGKILL, false, false},
      {"renamed", SIGKILL, true, false},    {"backed-up", SIGKILL, true, true},
      // A hang-up or a kill request before the renames removes the temporary file; during them
      // it waits until the new file and its backup are in place.
      {"created", SIGHUP, false, false},    {"written", SIGTERM, false, false},
      {"written", SIGQUIT, false, false},   {"synced", SIGHUP, true, true},
      {"linked", SIGTERM, true, true},      {"renamed", SIGHUP, true, true},
      {"backed-up", SIGTERM, true, true},
  };
  const Versions v;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " signal " + std::to_string(c.signal));
    TempDir dir;
    TempDir::write("data.zor", v.old);
    TempDir::write("data.BAK", v.older);
    ::chmod("data.zor", 0640);
    int status = inChild([&] {
      platform::installEndSignals(nullptr);
      ::setenv("ZOR_FAULT_STEP", c.step, 1);
      ::setenv("ZOR_FAULT_SIGNAL", std::to_string(c.signal).c_str(), 1);
      dos::writeWhole("data.zor", v.fresh.data(), v.fresh.size(), "data.BAK");
    });
    if (c.signal == SIGKILL) {
      ASSERT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
      EXPECT_EQ(namesIn("."), (std::set<std::string>{"data.zor", "data.BAK"}));  // no temporary left
    }
    EXPECT_EQ(TempDir::read("data.zor"), c.newInPlace ? v.fresh : v.old);
    EXPECT_EQ(TempDir::read("data.BAK"), c.backupMade ? v.old : v.older);
    struct stat st {};
    ::stat("data.zor", &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
}

TEST(SafeWrite, AFullDiskLeavesTheFileAndItsBackupAsTheyWere) {
  const Versions v;
  TempDir dir;
  fs::create_directory("disk");
  int status = inChild([&] {
    // A small file system of its own where one can be mounted, else a file-size limit.
    bool mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", "disk", "tmpfs", 0, "size=64k") == 0;
    ::chdir("disk");
    TempDir::write("data.zor", v.old);
    TempDir::write("data.BAK", v.older);
    std::string big(mounted ? 200000 : 4000, 'x');
    if (!mounted) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit small{3000, 3000};
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    int error = dos::writeWhole("data.zor", big.data(), big.size(), "data.BAK");
    bool intact = TempDir::read("data.zor") == v.old && TempDir::read("data.BAK") == v.older &&
                  namesIn(".") == std::set<std::string>{"data.zor", "data.BAK"};
    ::_exit(error != 0 && intact ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SafeWrite, KeepsPermissionsRefusesReadOnlyFilesAndReplacesLinksNotTheirTargets) {
  TempDir dir;
  TempDir::write("theirs", "outside");
  fs::create_symlink("theirs", "link.zor");
  ASSERT_EQ(dos::writeWhole("link.zor", "new", 3), 0);
  EXPECT_EQ(TempDir::read("theirs"), "outside");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("link.zor")));

  TempDir::write("locked.zor", "locked");
  ::chmod("locked.zor", 0444);
  EXPECT_TRUE(dos::readOnly("locked.zor"));
  EXPECT_EQ(dos::writeWhole("locked.zor", "new", 3), dos::kAccessDenied);
  EXPECT_EQ(TempDir::read("locked.zor"), "locked");

  // A discarded file never takes the name; an existing file is found whatever its case.
  TempDir::write("Mixed.Zor", "before");
  int error = 0;
  int h = dos::create("MIXED.ZOR", error);
  ASSERT_GE(h, 0);
  dos::write(h, "after", 5, error);
  dos::discard(h);
  EXPECT_EQ(TempDir::read("Mixed.Zor"), "before");
  EXPECT_EQ(dos::writeWhole("MIXED.ZOR", "after", 5, "MIXED.BAK"), 0);
  EXPECT_EQ(namesIn("."), (std::set<std::string>{"theirs", "link.zor", "locked.zor", "Mixed.Zor", "MIXED.BAK"}));
}

TEST(ExclusiveWorkFiles, TakenNamesAreLeftAloneAndASignalRemovesOnlyScratch) {
  TempDir dir;
  TempDir::write("~ZOR.3", "the user's own");
  TempDir::write("target", "outside");
  fs::create_symlink("target", "~ZOR1.3");
  int status = inChild([] {
    platform::installEndSignals(nullptr);
    int error = 0;
    std::string work = "~ZOR.3", scratch = "~zor.2";
    int w = dos::createWork(work, true, error);
    int s = dos::createWork(scratch, false, error);
    int t = dos::create("report.zor", error);
    if (w < 0 || s < 0 || t < 0 || work != "~ZOR2.3" || scratch != "~zor.2") ::_exit(1);
    dos::write(w, "edits", 5, error);
    ::raise(SIGTERM);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(TempDir::read("~ZOR.3"), "the user's own");
  EXPECT_EQ(TempDir::read("target"), "outside");
  EXPECT_EQ(TempDir::read("~ZOR2.3"), "edits");  // the unsaved work is kept
  EXPECT_EQ(namesIn("."), (std::set<std::string>{"~ZOR.3", "target", "~ZOR1.3", "~ZOR2.3"}));
}

}  // namespace
}  // namespace zor::testing
