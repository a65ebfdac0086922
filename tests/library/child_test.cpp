#include "library/child.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "library/zorblk.h"
#include "platform/arena.h"
#include "tests/support/headless.h"
#include "tests/support/tempdir.h"

using namespace zor;
using zor::testing::TempDir;

namespace {

class ChildPrograms : public zor::testing::HeadlessTest {
 protected:
  // A stub program that records its arguments, one a line, and ends with `code`.
  void stub(const std::string& name, int code) {
    TempDir::write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + name + ".args\nexit " +
                             std::to_string(code) + "\n");
    ::chmod(name.c_str(), 0755);
  }
  static std::string field41(const std::string& s) {
    std::string f = s;
    f.resize(41, ' ');
    return f;
  }
  TempDir dir;
};

}  // namespace

TEST_F(ChildPrograms, ViewerChosenByExtensionGetsTheNameUnchanged) {
  stub("zor_tv", 0);
  stub("zor_sv", 0);
  stub("zor_qdat", 0);
  const std::pair<const char*, const char*> cases[] = {
      {"my report; $HOME.txt", "zor_tv"}, {"DATA.SEL", "zor_sv"}, {"survey.zor", "zor_qdat"}, {"proj.v2/notes", "zor_tv"}};
  for (const auto& [name, viewer] : cases) {
    EXPECT_EQ(RunViewer(field41(name).c_str()), 0) << name;
    EXPECT_EQ(TempDir::read(std::string(viewer) + ".args"), std::string(name) + "\n") << name;
  }
}

TEST_F(ChildPrograms, ExitCodeOneIsNotProgramNotFound) {
  stub("zor_tv", 1);
  EXPECT_EQ(RunChild("ZOR_TV.EXE", "x"), 1);
  EXPECT_EQ(RunChild("ZOR_NONE.EXE", "x"), kChildNotFound);
  // A system program that shares a DOS name is never taken along PATH.
  EXPECT_EQ(RunChild("SH.EXE", "x"), kChildNotFound);
}

TEST_F(ChildPrograms, DosCommandRunsThroughTheShell) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  std::string text = "echo hi > out.txt; exit 3";
  std::uint8_t record[90] = {};
  record[0] = static_cast<std::uint8_t>(text.size() + 4);
  std::memcpy(record + 4, text.data(), text.size());
  EXPECT_EQ(RunDosCmd(record), 3);
  EXPECT_EQ(TempDir::read("out.txt"), "hi\n");
  ::unsetenv("COMSPEC");
}

TEST_F(ChildPrograms, SwapListAndMemoryRule) {
  auto& z = ZOR();
  std::memcpy(z.workDirectory, "D:\\TMP    ", 10);
  z.workDirMode = 2;
  EXPECT_EQ(SetSwapDir(), "D:\\TMP;.");
  z.workDirMode = 1;
  EXPECT_EQ(SetSwapDir(), "");
  auto& a = platform::arena();
  a.limitFree(200000);
  EXPECT_EQ(EnoughMem(), 1);
  a.limitFree(100000);
  EXPECT_EQ(EnoughMem(), 0);
  a.limitFree(platform::kHeapEnd - platform::kHeapBase);
}
