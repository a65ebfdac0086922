// The launcher: finding programs by their DOS names, running them, and the loop over the
// hand-over exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "library/szorqj.h"
#include "platform/launch.h"
#include "tests/support/tempdir.h"

namespace {

using zor::platform::ChildEnd;
using zor::platform::findProgram;
using zor::testing::TempDir;

// Sets an environment variable for the scope and gives the old value back.
class ScopedEnv {
 public:
  // An empty optional removes the variable for the scope. Only the name pointer is stored, so the
  // name must outlive the object; the tests pass string literals.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string before the setenv, which may invalidate the pointer
    // getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The default is a script that exits 0 at once. Missing parent directories are made first, so a
// test can name "/p1/zor_tv" straight away.
void makeFile(const std::string& path, const std::string& text = "#!/bin/sh\nexit 0\n", int mode = 0755) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  TempDir::write(path, text);
  ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

TEST(LauncherSteps, ExitCodesNameTheNextProgram) {
  using K = zor::platform::LaunchStep;
  // Codes 212 to 240 stand for items 1 to 29, that is code - 211: 214 gives 3 and 240 gives 29.
  // 211 itself is the menu, and 210 and 241, just outside the range, are faults.
  const struct {
    int code;
    K::Kind kind;
    int item;
  } cases[] = {{0, K::Stop, 0},    {211, K::Menu, 0},  {212, K::Item, 1}, {214, K::Item, 3},
               {240, K::Item, 29}, {241, K::Fault, 0}, {210, K::Fault, 0}, {1, K::Fault, 0},
               {255, K::Fault, 0}, {zor::platform::kRefusedToStart, K::Refused, 0}};
  for (const auto& c : cases) {
    auto step = zor::platform::nextStep(c.code);
    EXPECT_EQ(step.kind, c.kind) << c.code;
    // The item counts only for an Item step; the zeros in the other rows are filler.
    if (c.kind == K::Item) {
      EXPECT_EQ(step.item, c.item) << c.code;
    }
  }
}

TEST(LauncherFind, CurrentDirectoryThenZorThenPathWhateverTheCase) {
  TempDir dir;
  const std::string d = dir.path();
  makeFile(d + "/ZOR_BAS");                  // current directory, upper case
  makeFile(d + "/zor_qdat.txt");             // not the name
  makeFile(d + "/zor_sv", "data", 0644);     // not executable
  makeFile(d + "/home/zor_dat.exe");         // in $ZOR, with the DOS extension
  makeFile(d + "/home/view");                // a module of the suite in $ZOR
  makeFile(d + "/p1/zor_tv");
  makeFile(d + "/p2/zor_tv");
  makeFile(d + "/p2/vq");                    // a system program of a module's name on PATH
  makeFile(d + "/p2/zor_cus");
  // The trailing backslash must be taken as a directory separator: the result wanted below is d +
  // "/home/zor_dat.exe", without it.
  ScopedEnv zor("ZOR", d + "/home\\");
  // Empty entries and a directory that does not exist must not stop the search. p1 stands before
  // p2, so its zor_tv wins.
  ScopedEnv path("PATH", "::" + d + "/missing:" + d + "/p1:" + d + "/p2");
  // An empty string means not found. vq lies on PATH but is refused, while zor_cus is accepted
  // from the same directory; view is accepted because it is in $ZOR. A name with a directory part
  // is refused even where the file name itself would match.
  const std::pair<const char*, std::string> cases[] = {
      {"zor_bas.exe", "./ZOR_BAS"},           {"ZOR_BAS.EXE", "./ZOR_BAS"},
      {"zor_dat.exe", d + "/home/zor_dat.exe"}, {"view.exe", d + "/home/view"},
      {"zor_tv.exe", d + "/p1/zor_tv"},       {"zor_cus.exe", d + "/p2/zor_cus"},
      {"vq.exe", ""},                         {"zor_sv.exe", ""},
      {"zor_qdat.exe", ""},                   {"../zor_bas.exe", ""},
      {"", ""}};
  for (const auto& [name, want] : cases) EXPECT_EQ(findProgram(name), want) << name;
}

TEST(LauncherFind, ExactStemBeforeOtherSpellings) {
  TempDir dir;
  makeFile(dir.path() + "/ZOR_REG.EXE");
  makeFile(dir.path() + "/zor_reg.exe");
  // With both spellings present the one written as asked wins; once the bare stem exists it goes
  // before either.
  EXPECT_EQ(findProgram("zor_reg.exe"), "./zor_reg.exe");
  makeFile(dir.path() + "/zor_reg");
  EXPECT_EQ(findProgram("zor_reg.exe"), "./zor_reg");
}

TEST(LauncherEnvironment, ZorAndPathGetTheLauncherDirectory) {
  ScopedEnv zor("ZOR", std::nullopt);
  ScopedEnv path("PATH", "/usr/bin:/bin");
  // This changes the environment of the whole process, so both variables are held by a ScopedEnv
  // first.
  zor::platform::prepareEnvironment("/opt/zor/bin");
  EXPECT_STREQ(std::getenv("ZOR"), "/opt/zor/bin");
  EXPECT_STREQ(std::getenv("PATH"), "/usr/bin:/bin:/opt/zor/bin");
  // The same directory with a trailing slash must be recognised and not appended to PATH a second
  // time.
  zor::platform::prepareEnvironment("/opt/zor/bin/");
  EXPECT_STREQ(std::getenv("PATH"), "/usr/bin:/bin:/opt/zor/bin");
  // A ZOR that is already set is kept. This scope ends before the outer one, so the outer one
  // still has the last word on ZOR.
  ScopedEnv set("ZOR", "/elsewhere");
  zor::platform::prepareEnvironment("/opt/zor/bin");
  EXPECT_STREQ(std::getenv("ZOR"), "/elsewhere");
}

TEST(LauncherRun, ExitCodeSignalAndFailureToStart) {
  TempDir dir;
  makeFile(dir.path() + "/seven", "#!/bin/sh\nexit 7\n");
  // The shell kills itself, so the end is a signal and code holds the signal number, 9, in place
  // of an exit code.
  makeFile(dir.path() + "/killed", "#!/bin/sh\nkill -9 $$\n");
  makeFile(dir.path() + "/args", "#!/bin/sh\necho \"$#\" > args.out\nexit 0\n");
  // The file is executable but its interpreter does not exist, so the exec fails and started stays
  // false.
  makeFile(dir.path() + "/broken", "#!/nonexistent/interpreter\n");
  ChildEnd e = zor::platform::runProgram("./seven");
  EXPECT_TRUE(e.started);
  EXPECT_FALSE(e.signalled);
  EXPECT_EQ(e.code, 7);
  e = zor::platform::runProgram("./killed");
  EXPECT_TRUE(e.signalled);
  EXPECT_EQ(e.code, 9);
  e = zor::platform::runProgram("./args");
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(TempDir::read("args.out"), "0\n");
  e = zor::platform::runProgram("./broken");
  EXPECT_FALSE(e.started);
}

// Runs the suite over programs that end with the given codes in turn; gives the names run.
struct Scripted {
  // Ends still to come for each program, taken from the front. A script must hold one for each
  // run, since front() needs a queue that is not empty.
  std::map<std::string, std::vector<ChildEnd>> ends;
  std::vector<std::string> ran;
  ChildEnd operator()(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    std::string name = path.substr(path.rfind('/') + 1);
    ran.push_back(name);
    auto& queue = ends[name];
    ChildEnd e = queue.front();
    queue.erase(queue.begin());
    return e;
  }
};

ChildEnd code(int c) { return {true, false, c, 0}; }

TEST(LauncherSuite, RunsMenuAndModulesUntilAStop) {
  TempDir dir;
  for (const char* n : {"zor_zor", "zor_dat", "zor_bas", "zor_cus"}) makeFile(dir.path() + "/" + n);
  // Second row traced: the menu ends with 214, item 3, zor_bas; that ends with 211, back to the
  // menu; 212 runs item 1, zor_dat; 211 again, and the menu's 0 stops the suite. In the row with
  // 215 no file was made for item 4, so nothing runs after the menu.
  const struct {
    std::vector<ChildEnd> menu, dat, bas;
    std::vector<std::string> ran;
    int exit;
    const char* message;  // part of the stderr line
  } cases[] = {
      {{code(0)}, {}, {}, {"zor_zor"}, 0, ""},
      {{code(214), code(212), code(0)}, {code(211)}, {code(211)}, {"zor_zor", "zor_bas", "zor_zor", "zor_dat", "zor_zor"}, 0, ""},
      {{code(214)}, {}, {code(0)}, {"zor_zor", "zor_bas"}, 0, ""},
      {{code(3)}, {}, {}, {"zor_zor"}, 1, "zor_zor.exe ended with exit code 3, which names no program"},
      {{code(214)}, {}, {code(1)}, {"zor_zor", "zor_bas"}, 1, "zor_bas.exe ended with exit code 1"},
      {{code(214)}, {}, {{true, true, 11, 0}}, {"zor_zor", "zor_bas"}, 1, "killed by signal 11"},
      {{code(215)}, {}, {}, {"zor_zor"}, 1, "program zor_non.exe not found"},
      {{code(240), code(0)}, {}, {}, {"zor_zor", "zor_cus", "zor_zor"}, 0, ""},
      // A program that refused to start has said why: the suite stops quietly with its code.
      {{code(zor::platform::kRefusedToStart)}, {}, {}, {"zor_zor"}, zor::platform::kRefusedToStart, ""},
      {{code(214)}, {}, {code(zor::platform::kRefusedToStart)}, {"zor_zor", "zor_bas"}, zor::platform::kRefusedToStart, ""},
  };
  for (const auto& c : cases) {
    Scripted s;
    s.ends["zor_zor"] = c.menu;
    s.ends["zor_dat"] = c.dat;
    s.ends["zor_bas"] = c.bas;
    s.ends["zor_cus"] = {code(211)};
    // Passed by reference, so that the runs are recorded in this s and not in a copy.
    auto end = zor::platform::runSuite("zor_zor.exe", [](int item) { return std::string(zor::ProgramFile(item)); },
                                       std::ref(s));
    EXPECT_EQ(s.ran, c.ran);
    EXPECT_EQ(end.code, c.exit);
    EXPECT_NE(end.message.find(c.message), std::string::npos) << end.message;
    // An empty text is found in any string, so the check above proves nothing for the quiet rows;
    // these need the message itself to be empty.
    if (c.message[0] == '\0') {
      EXPECT_EQ(end.message, "");
    }
  }
}

}  // namespace
