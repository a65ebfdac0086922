// conf_zor: the first start's file byte for byte, hand-written files read back through
// INPRI, the files of lines 7 and 8 reopened for writing, and writes that fail.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/conf.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/noecho.h"
#include "library/brkcap.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/windows.h"
#include "library/szorqj.h"
#include "library/szorx.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "tests/support/headless.h"
#include "tests/support/tempdir.h"

using namespace zor;
using zor::testing::TempDir;

namespace {

// conf_zor records written by the test itself: six (or more) lines of 79 columns.
struct ConfFile {
  std::vector<std::string> lines;
  ConfFile() : lines(6, std::string(79, ' ')) {
    // The first start's file: the defaults of every block.
    setInt(4, 58, 2, 8);
    set(4, 60, " 1 3 4 5 71624 2");
    const int words[14] = {1, 1, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 3, 0};
    for (int i = 0; i < 14; ++i) setInt(5, 1 + 5 * i, 5, words[i]);
    set(6, 11, " 112 121 116 127  23   7   7   79    1    1 3085    2   60 0 0 0");
  }
  ConfFile& set(int line, int column, const std::string& text) {
    if (static_cast<int>(lines.size()) < line) lines.resize(static_cast<std::size_t>(line), std::string(79, ' '));
    lines[static_cast<std::size_t>(line - 1)].replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return *this;
  }
  ConfFile& setInt(int line, int column, int width, long value) {
    std::string s = std::to_string(value);
    return set(line, column, std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s);
  }
  ConfFile& word(int k, long value) { return setInt(5, 1 + 5 * (k - 1), 5, value); }  // line 5, word k
  ConfFile& fileLine(int line, const std::string& name, long position) {
    set(line, 1, name + std::string(40 - name.size(), ' '));
    return setInt(line, 41, 10, position);
  }
  ConfFile& truncate(std::size_t n) {
    lines.resize(n);
    return *this;
  }
  std::string bytes() const {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }
  void save() const { TempDir::write("conf_zor", bytes()); }
};

std::string field(const char* f, std::size_t n) { return std::string(f, n); }
std::string padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// A program's blocks as they are before its start-up.
void freshBlocks() {
  for (int u = 1; u <= 9; ++u) ENDFIL(u);
  auto& z = ZOR();
  std::memset(&z, 0, sizeof z);
  std::memset(z.lowerModuleText, ' ', 24);
  std::memset(z.upperModuleText, ' ', 24);
  std::memset(BAKNAM().dataDirectory, ' ', 31);
  std::memset(BAKNAM().previousDataFile, ' ', 41);
  std::memset(PRNNAM().name, ' ', sizeof PRNNAM().name);
  B() = BBlock{};
  JULPRN() = JulprnBlock{};
  WGHT().on[0] = WGHT().on[1] = 0;
  WGHT().variable = 1;
  SZORQJ() = SzorqjBlock();
  NOECHC() = NoechcBlock{};
  std::memset(NOECHC().streamName, ' ', 41);
  for (int u = 1; u <= 9; ++u) DISK().setPosition(u, 0);
}

class Conf : public zor::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    freshBlocks();
  }
  void TearDown() override {
    for (int u = 1; u <= 9; ++u) ENDFIL(u);
    HeadlessTest::TearDown();
  }
  // Another terminal for the rest of the test.
  void useTerminal(int rows, bool mono) {
    auto backend = std::make_unique<platform::HeadlessConsole>(rows, 80, mono);
    screen = backend.get();
    platform::setConsole(std::move(backend));
  }
  std::string endProgram(std::int16_t status) {
    try {
      SZORX(status);
    } catch (const platform::ProgramExit& e) {
      EXPECT_EQ(e.code, 211);
    }
    return TempDir::read("conf_zor");
  }
  TempDir dir;
};

}  // namespace

TEST_F(Conf, FirstStartWritesTheGoldenFile) {
  EXPECT_EQ(INPRI(), 1);
  std::string written = endProgram(3);
  const std::string golden =
      std::string(79, ' ') + "\r\n" +
      std::string(79, ' ') + "\r\n" +
      std::string(79, ' ') + "\r\n" +
      std::string(57, ' ') + " 8 1 3 4 5 71624 2    \r\n" +
      "    1    1    1    2    0    1    0    0    0    0  555 6425    3    0         \r\n" +
      "           112 121 116 127  23   7   7   79    1    1 3085    2   60 0 0 0     \r\n";
  EXPECT_EQ(written, golden);
  EXPECT_EQ(written, ConfFile().bytes());
  EXPECT_FALSE(std::filesystem::exists("conf_zor.tmp"));
}

TEST_F(Conf, HandWrittenFilesGiveTheResults) {
  struct Case {
    const char* what;
    ConfFile file;
    int rows;
    bool mono;
    int result;
    std::function<void()> check;
  };
  auto& z = ZOR();
  std::vector<Case> cases;
  cases.push_back({"50 lines on a 50-row terminal", ConfFile().word(12, 50 | 50 << 8), 50, false, 0,
                   [&] { EXPECT_EQ(z.screenLines, 43); EXPECT_EQ(z.screenLines2, 43); }});
  cases.push_back({"50 lines on a 25-row terminal", ConfFile().word(12, 50 | 50 << 8), 25, false, 0,
                   [&] { EXPECT_EQ(z.screenLines, 25); EXPECT_EQ(z.screenLines2, 25); }});
  cases.push_back({"tuning 550: the bell silent", ConfFile().word(11, 550), 25, false, 0,
                   [&] { EXPECT_FLOAT_EQ(BELLC(), 0.0f); EXPECT_EQ(MOUSE().doubleClickWait, 5000); }});
  cases.push_back({"tuning 907", ConfFile().word(11, 907), 25, false, 0, [&] {
                     EXPECT_FLOAT_EQ(BELLC(), 7.0f / 9.0f);
                     EXPECT_EQ(MOUSE().doubleClickWait, 1000);
                     EXPECT_EQ(MOUSE().horizontalDivisor, 9);
                     EXPECT_EQ(MOUSE().verticalDivisor, 9);
                   }});
  cases.push_back({"monochrome remap", ConfFile().set(6, 11, " 112  23 112   7  23   5   9"), 25, true, 0, [&] {
                     const std::uint8_t want[8] = {0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x70, 0x0F, 0x07};
                     EXPECT_EQ(std::memcmp(ATTRIB().entry, want, 8), 0);
                   }});
  cases.push_back({"colour attributes as stored", ConfFile().set(6, 11, "  31  23 112   7  23   5   9"), 25, false, 0, [&] {
                     const std::uint8_t want[8] = {0x1F, 0x17, 0x70, 0x07, 0x17, 0x05, 0x09, 0x07};
                     EXPECT_EQ(std::memcmp(ATTRIB().entry, want, 8), 0);
                   }});
  cases.push_back({"a short file gives the defaults",
                   ConfFile().word(11, 907).word(13, 7).word(12, 50 | 50 << 8).set(1, 1, "HEADER").truncate(5), 25, false, 1, [&] {
                     EXPECT_EQ(z.tuningDigits, 555);
                     EXPECT_EQ(z.exitStatus, 0);
                     EXPECT_EQ(z.screenLines, 25);
                     EXPECT_EQ(field(z.jobHeader, 79), std::string(79, ' '));
                   }});
  cases.push_back({"six lines with destination 2", ConfFile().word(2, 2), 25, false, 0,
                   [&] { EXPECT_EQ(z.outputDest, 1); EXPECT_EQ(DISK().handle(6), -1); }});
  cases.push_back({"user-menu count 11 keeps the default", ConfFile().setInt(4, 58, 2, 11).set(4, 60, " 9 9 9"), 25, false, 0,
                   [&] { EXPECT_EQ(SZORQJ().userCount, 8); EXPECT_EQ(SZORQJ().userItems[0], 1); }});
  cases.push_back({"user-menu count 0 keeps the default", ConfFile().setInt(4, 58, 2, 0).set(4, 60, " 9 9 9"), 25, false, 0,
                   [&] { EXPECT_EQ(SZORQJ().userCount, 8); EXPECT_EQ(SZORQJ().userItems[1], 3); }});
  cases.push_back({"user-menu items clamped", ConfFile().set(4, 58, " 340 0 5"), 25, false, 0, [&] {
                     EXPECT_EQ(SZORQJ().userCount, 3);
                     EXPECT_EQ(SZORQJ().userItems[0], 32);
                     EXPECT_EQ(SZORQJ().userItems[1], 1);
                     EXPECT_EQ(SZORQJ().userItems[2], 5);
                   }});
  cases.push_back({"clamps", ConfFile().word(1, 7).word(2, -4).word(6, 9).word(10, 1).set(6, 39, "  300").set(6, 54, " 2573"), 25, false, 0, [&] {
                     EXPECT_EQ(z.workDirMode, 1);  // no work directory
                     EXPECT_EQ(z.outputDest, 1);
                     EXPECT_EQ(z.reportStyle, 4);
                     EXPECT_EQ(z.keepScreen, 1);
                     EXPECT_EQ(B().lineWidth, 220);
                     EXPECT_EQ(B().pageEject, 0x0A0D);
                   }});
  cases.push_back({"weight variable and exit status", ConfFile().word(5, 4).word(13, 3).word(8, 1), 25, false, 0, [&] {
                     EXPECT_EQ(WGHT().on[0], 1);
                     EXPECT_EQ(WGHT().variable, 4);
                     EXPECT_EQ(z.exitStatus, 3);
                     EXPECT_EQ(z.zclFlags, 1);
                   }});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshBlocks();
    useTerminal(c.rows, c.mono);
    c.file.save();
    EXPECT_EQ(INPRI(), c.result);
    c.check();
    EXPECT_EQ(DISK().handle(8), -1);
  }
}

TEST_F(Conf, NamesAndDirectoriesAreChecked) {
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory("wk");
  auto& z = ZOR();
  struct Case {
    const char* what;
    ConfFile file;
    std::function<void()> check;
  };
  std::vector<Case> cases;
  cases.push_back({"existing data and work directories",
                   ConfFile().set(3, 1, "data.zor").set(3, 41, "sub/").set(6, 1, "wk").word(1, 2).word(3, 2), [&] {
                     EXPECT_EQ(field(BAKNAM().dataDirectory, 31), padded("sub/", 31));
                     EXPECT_EQ(field(z.workDirectory, 10), padded("wk", 10));
                     EXPECT_EQ(z.workDirMode, 2);
                     EXPECT_EQ(field(z.dataFileName, 41), padded("data.zor", 41));
                     EXPECT_EQ(z.dataFileState, 2);
                   }});
  cases.push_back({"missing directories become blank",
                   ConfFile().set(3, 41, "nodir").set(6, 1, "nowk").word(1, 2), [&] {
                     EXPECT_EQ(field(BAKNAM().dataDirectory, 31), std::string(31, ' '));
                     EXPECT_EQ(field(z.workDirectory, 10), std::string(10, ' '));
                     EXPECT_EQ(z.workDirMode, 1);
                   }});
  cases.push_back({"a bad data-file name becomes the data directory",
                   ConfFile().set(3, 1, "bad~name.zor").set(3, 41, "sub/").word(3, 2), [&] {
                     EXPECT_EQ(z.dataFileState, 1);
                     EXPECT_EQ(field(z.dataFileName, 41), padded("sub/", 41));
                   }});
  cases.push_back({"a blank selection name in use becomes the data directory",
                   ConfFile().set(3, 41, "sub").word(4, 3), [&] {
                     EXPECT_EQ(z.selectionState, 1);
                     EXPECT_EQ(field(z.selectionFileName, 41), padded("sub", 41));
                   }});
  cases.push_back({"a good selection name stays", ConfFile().set(4, 1, "cond.sel").word(4, 3), [&] {
                     EXPECT_EQ(z.selectionState, 3);
                     EXPECT_EQ(field(z.selectionFileName, 41), padded("cond.sel", 41));
                   }});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshBlocks();
    c.file.save();
    EXPECT_EQ(INPRI(), 0);
    c.check();
  }
}

TEST_F(Conf, DataFileCarriedAsOpenedIsCheckedByKind) {
  auto header = [](std::int32_t kind) {
    std::string h = "ZOR ";
    for (std::int32_t v : {kind, 10, 3, 4, 5})
      for (int i = 0; i < 4; ++i) h += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return h;
  };
  TempDir::write("raw.zor", header(-9876));
  TempDir::write("mat.zor", header(-9875));
  struct Case {
    const char* name;
    const char* dataType;
    int state;
    int want;
  };
  const Case cases[] = {
      {"raw.zor", "basic   ", 3, 2}, {"mat.zor", "basic   ", 3, 1}, {"mat.zor", "matrix  ", 3, 2},
      {"mat.zor", "multidim", 3, 2}, {"raw.zor", "matrix  ", 3, 1}, {"gone.zor", "basic   ", 3, 1},
      {"mat.zor", "basic   ", 2, 2},  // only a file carried as opened is checked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.dataType);
    freshBlocks();
    std::memcpy(ZOR().lowerModuleText + 8, c.dataType, 8);
    ConfFile().set(3, 1, c.name).word(3, c.state).save();
    EXPECT_EQ(INPRI(), 0);
    EXPECT_EQ(ZOR().dataFileState, c.want);
  }
}

TEST_F(Conf, ReportFileOfLine7ReopensForWritingAtItsPosition) {
  TempDir::write("report.txt", "0123456789");
  ConfFile().word(2, 2).fileLine(7, "report.txt", 10).save();
  EXPECT_EQ(INPRI(), 0);
  EXPECT_EQ(ZOR().outputDest, 2);
  EXPECT_EQ(B().outputUnit, 6);
  ASSERT_NE(DISK().handle(6), -1);
  EXPECT_EQ(DISK().position(6), 10);
  EXPECT_EQ(field(PRNNAM().name, 42), padded("report.txt", 42));
  DISK().setCount(4);
  EXPECT_EQ(WRTXXX(6, "more"), 0);
  ENDFIL(6);
  EXPECT_EQ(TempDir::read("report.txt"), "0123456789more");
}

TEST_F(Conf, StreamOfLine8ReopensAtItsPosition) {
  TempDir::write("keys.mac", "abcdef");
  struct Case {
    const char* what;
    ConfFile file;
    int handle9;  // 1 open, 0 closed
    int playing, recording, streamMode, dest;
  };
  const Case cases[] = {
      {"played macro", ConfFile().word(14, 1).fileLine(7, "keys.mac", 3), 1, 1, 0, 1, 1},
      {"recording", ConfFile().word(14, 2).fileLine(7, "keys.mac", 3), 1, 0, 1, 2, 1},
      {"gone stream clears the mode", ConfFile().word(14, 3).fileLine(7, "nokeys.mac", 3), 0, 0, 0, 0, 1},
      {"after the report file of line 7",
       ConfFile().word(2, 2).word(14, 1).fileLine(7, "keys.mac", 0).fileLine(8, "keys.mac", 3), 1, 1, 0, 1, 2},
      {"line 7 failing with destination 2 skips line 8",
       ConfFile().word(2, 2).word(14, 1).fileLine(7, "gone.txt", 0).fileLine(8, "keys.mac", 3), 0, 0, 0, 1, 1},
      {"line 7 failing with destination 3 reads line 8",
       ConfFile().word(2, 3).word(14, 1).fileLine(7, "gone.txt", 0).fileLine(8, "keys.mac", 3), 1, 1, 0, 1, 3},
      {"a negative position fails", ConfFile().word(14, 1).fileLine(7, "keys.mac", -3), 0, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshBlocks();
    NOECHC().playing = 1;
    c.file.save();
    EXPECT_EQ(INPRI(), 0);
    EXPECT_EQ(DISK().handle(9) != -1, c.handle9 == 1);
    EXPECT_EQ(NOECHC().playing, c.playing);
    EXPECT_EQ(NOECHC().recording, c.recording);
    EXPECT_EQ(ZOR().streamMode, c.streamMode);
    EXPECT_EQ(ZOR().outputDest, c.dest);
    if (c.handle9) {
      EXPECT_EQ(DISK().position(9), 3);
      EXPECT_EQ(field(NOECHC().streamName, 41), padded("keys.mac", 41));
    }
  }
  // The recording goes on where it stood.
  freshBlocks();
  ConfFile().word(14, 2).fileLine(7, "keys.mac", 3).save();
  INPRI();
  DISK().setCount(1);
  EXPECT_EQ(WRTXXX(9, "X"), 0);
  ENDFIL(9);
  EXPECT_EQ(TempDir::read("keys.mac"), "abcXef");
}

TEST_F(Conf, StreamThatCanOnlyBeReadFallsBackToReading) {
  // A file the program may not write (as root, a kernel file no one may write).
  std::string name = "ro.mac";
  if (::geteuid() == 0) {
    name = "/sys/kernel/notes";
  } else {
    TempDir::write(name, "abc");
    ::chmod(name.c_str(), 0444);
  }
  ConfFile().word(14, 1).fileLine(7, name, 1).save();
  EXPECT_EQ(INPRI(), 0);
  ASSERT_NE(DISK().handle(9), -1);
  EXPECT_EQ(NOECHC().playing, 1);
  char byte = 0;
  EXPECT_EQ(freadHost(DISK().handle(9), 0, &byte, 1), 1u);
  EXPECT_NE(fwriteHost(DISK().handle(9), 0, "x", 1), 1u);
  FERROR() = 0;
}

TEST_F(Conf, WrittenStateComesBack) {
  auto& z = ZOR();
  INPRI();
  std::memcpy(z.jobHeader, "Job of the week", 15);
  std::memcpy(z.dataFileName, "survey.zor", 10);
  std::memcpy(z.selectionFileName, "men.sel", 7);
  std::memcpy(BAKNAM().previousDataFile, "old.zor", 7);
  z.dataFileState = 2;
  z.selectionState = 3;
  z.tuningDigits = 373;
  z.headerOptions = 4;
  z.keyReaderOption = 2;
  WGHT().on[0] = WGHT().on[1] = 1;
  WGHT().variable = 6;
  B().linesUsed = 4;
  B().linesPerPage = 66;
  JULPRN().spawnMode = 2;
  const int menu[3] = {2, 17, 29};
  setUserMenu(3, menu);
  OUT498();
  std::string written = TempDir::read("conf_zor");
  EXPECT_EQ(written.substr(4 * 81 + 20, 5), "    6");  // the weight variable
  EXPECT_EQ(written.substr(5 * 81 + 43, 5), "    5");  // lines used 4 written as 5

  freshBlocks();
  EXPECT_EQ(INPRI(), 0);
  EXPECT_EQ(field(z.jobHeader, 79), padded("Job of the week", 79));
  EXPECT_EQ(field(z.dataFileName, 41), padded("survey.zor", 41));
  EXPECT_EQ(field(z.selectionFileName, 41), padded("men.sel", 41));
  EXPECT_EQ(field(BAKNAM().previousDataFile, 41), padded("old.zor", 41));
  EXPECT_EQ(z.dataFileState, 2);
  EXPECT_EQ(z.selectionState, 3);
  EXPECT_EQ(z.tuningDigits, 373);
  EXPECT_EQ(z.headerOptions, 4);
  EXPECT_EQ(z.keyReaderOption, 2);
  EXPECT_EQ(WGHT().variable, 6);
  EXPECT_EQ(B().linesUsed, 5);
  EXPECT_EQ(B().linesPerPage, 66);
  EXPECT_EQ(JULPRN().spawnMode, 2);
  EXPECT_EQ(SZORQJ().userCount, 3);
  EXPECT_EQ(SZORQJ().userItems[1], 17);
  EXPECT_EQ(TempDir::read("conf_zor"), written);
  OUT498();
  EXPECT_EQ(TempDir::read("conf_zor"), written);
}

TEST_F(Conf, LargeFileManagerExchangesTheNames) {
  auto& z = ZOR();
  INPRI();
  std::memcpy(z.upperModuleText + 8, "VQD     ", 8);
  std::memcpy(z.dataFileName, "big.vqd", 7);
  std::memcpy(BAKNAM().previousDataFile, "old.zor", 7);
  z.dataFileState = 2;
  OUT498();
  std::string written = TempDir::read("conf_zor");
  EXPECT_EQ(written.substr(81, 41), padded("big.vqd", 41));
  EXPECT_EQ(written.substr(2 * 81, 40), padded("old.zor", 40));
  std::memset(z.dataFileName, ' ', 41);
  std::memset(BAKNAM().previousDataFile, ' ', 41);
  EXPECT_EQ(INPRI(), 0);
  EXPECT_EQ(field(z.dataFileName, 40), padded("big.vqd", 40));
  EXPECT_EQ(field(BAKNAM().previousDataFile, 40), padded("old.zor", 40));
}

TEST_F(Conf, OutputFileAndStreamAreWrittenWithTheirPositions) {
  auto& z = ZOR();
  INPRI();
  TempDir::write("zorterm.mac", "");
  TempDir::write("out.txt", "");
  z.outputDest = 2;
  std::memcpy(PRNNAM().name, "out.txt", 7);
  CREATF(6, padded("out.txt", 40).c_str());
  DISK().setPosition(6, 1234);
  CREATF(9, padded("zorterm.mac", 40).c_str());
  DISK().setPosition(9, 5);
  NOECHC().recording = 1;
  std::memcpy(NOECHC().streamName, "zorterm.mac", 11);
  z.streamMode = 0;
  OUT498();
  std::string written = TempDir::read("conf_zor");
  ASSERT_EQ(written.size(), 8u * 81);
  EXPECT_EQ(written.substr(4 * 81 + 65, 5), "    2");  // stream mode: recording
  EXPECT_EQ(written.substr(6 * 81, 50), padded("out.txt", 40) + "      1234");
  EXPECT_EQ(written.substr(7 * 81, 50), padded("zorterm.mac", 40) + "         5");
  EXPECT_EQ(DISK().handle(9), -1);  // closed before its line
  EXPECT_NE(DISK().handle(6), -1);

  // Not playing nor recording: the stream bits are cleared and line 8 left out.
  ENDFIL(6);
  z.outputDest = 1;
  NOECHC().recording = 0;
  z.streamMode = 3;
  OUT498();
  written = TempDir::read("conf_zor");
  EXPECT_EQ(written.size(), 6u * 81);
  EXPECT_EQ(written.substr(4 * 81 + 65, 5), "    0");
}

TEST_F(Conf, InstallerCopyHasNoUserMenuAndStatus1) {
  std::filesystem::create_directory("prog");
  INPRI();
  writeConfiguration("prog/conf_zor", true);
  std::string written = TempDir::read("prog/conf_zor");
  ASSERT_EQ(written.size(), 6u * 81);
  EXPECT_EQ(written.substr(3 * 81 + 57, 22), " 0" + std::string(20, ' '));
  EXPECT_EQ(written.substr(4 * 81 + 60, 5), "    1");
  EXPECT_FALSE(std::filesystem::exists("conf_zor"));
}

TEST_F(Conf, FailedWriteKeepsThePreviousFile) {
  const std::string previous = ConfFile().set(1, 1, "KEEP ME").word(13, 4).bytes();
  INPRI();
  // A link at the old temporary name is never written through.
  TempDir::write("conf_zor", previous);
  TempDir::write("target", "theirs");
  std::filesystem::create_symlink("target", "conf_zor.tmp");
  OUT498();
  EXPECT_EQ(TempDir::read("target"), "theirs");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("conf_zor")));
  EXPECT_EQ(FERROR(), 0);
  EXPECT_EQ(DISK().handle(8), -1);
  TempDir::write("conf_zor", previous);

  // The disk fills after two records.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 200;
  ::setrlimit(RLIMIT_FSIZE, &small);
  OUT498();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(TempDir::read("conf_zor"), previous);
  for (const auto& entry : std::filesystem::directory_iterator("."))  // no temporary left
    EXPECT_TRUE(entry.path().filename() == "conf_zor" || entry.path().filename() == "target" ||
                entry.path().filename() == "conf_zor.tmp")
        << entry.path();
  EXPECT_EQ(FERROR(), 0);
  EXPECT_EQ(DISK().handle(8), -1);

  // Over an existing file when everything went.
  OUT498();
  EXPECT_EQ(TempDir::read("conf_zor").size(), 6u * 81);
  EXPECT_NE(TempDir::read("conf_zor"), previous);
}
