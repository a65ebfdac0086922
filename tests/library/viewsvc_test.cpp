// The viewers' common services: colours from conf_zor line 6, positioned reads, the default
// extension and the one-line field editor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "library/viewsvc.h"
#include "tests/support/headless.h"
#include "tests/support/tempdir.h"

namespace {

using zor::testing::TempDir;

// A conf_zor whose line 6 holds `attributes` from column 11.
std::string confWithLine6(const std::string& attributes) {
  std::string conf;
  for (int i = 0; i < 5; ++i) conf += std::string(79, ' ') + "\r\n";
  conf += ("          " + attributes + std::string(79, ' ')).substr(0, 79) + "\r\n";
  return conf;
}

class ViewerColours : public zor::testing::HeadlessTest {};
class MonoViewerColours : public zor::testing::HeadlessTest {
  bool mono() const override { return true; }
};

std::string colours() {
  std::string out;
  for (int e = 1; e <= 7; ++e) out += std::to_string(zor::ToolColour(e)) + " ";
  return out;
}

TEST_F(ViewerColours, LineSixOrTheAdaptersDefaults) {
  struct Case {
    const char* conf;  // nullptr: no conf_zor
    const char* want;
  } cases[] = {
      {nullptr, "112 121 116 127 23 7 7 "},
      {"  31  30  29  28  27  26  25", "31 30 29 28 27 26 25 "},
      {"  31  30  29  28  27  26    ", "112 121 116 127 23 7 7 "},  // the seventh is missing
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.conf) TempDir::write("conf_zor", confWithLine6(c.conf));
    zor::ToolLoadColours();
    EXPECT_EQ(colours(), c.want) << (c.conf ? c.conf : "none");
  }
  TempDir dir;
  TempDir::write("conf_zor", confWithLine6("  31").substr(0, 420));  // too short
  zor::ToolLoadColours();
  EXPECT_EQ(colours(), "112 121 116 127 23 7 7 ");
}

TEST_F(MonoViewerColours, MonochromeDefaults) {
  TempDir dir;
  zor::ToolLoadColours();
  EXPECT_EQ(colours(), "7 15 15 7 112 112 7 ");
}

TEST(ViewerFiles, PositionedReadsAndWrites) {
  TempDir dir;
  TempDir::write("f", "0123456789");
  int handle = -1;
  ASSERT_EQ(zor::ToolOpenFile(handle, "f"), 0);
  char got[4] = {'?', '?', '?', '?'};
  EXPECT_EQ(zor::ToolReadAt(handle, got, 6, 4), 0);
  EXPECT_EQ(std::string(got, 4), "6789");
  EXPECT_EQ(zor::ToolReadAt(handle, got, 8, 4), zor::kToolRead);  // fewer bytes come
  EXPECT_EQ(zor::ToolReadAt(handle, nullptr, 999, 0), 0);          // nothing to do
  EXPECT_EQ(zor::ToolWriteAt(handle, "ab", 2, 2), 0);
  EXPECT_EQ(zor::ToolFileLength(handle), 10);
  zor::ToolCloseFile(handle);
  EXPECT_EQ(TempDir::read("f"), "01ab456789");
  EXPECT_EQ(zor::ToolOpenFile(handle, "none"), zor::kToolOpen);
}

// A FIFO opens without waiting for a writer and, like a device or a directory, is refused.
TEST(ViewerFiles, OnlyOrdinaryFilesOpen) {
  TempDir dir;
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  std::filesystem::create_directory("sub");
  for (const char* name : {"pipe", "sub", "/dev/null", "nul"}) {
    int handle = 7;
    EXPECT_EQ(zor::ToolOpenFile(handle, name), zor::kToolOpen) << name;
    EXPECT_EQ(handle, -1) << name;
  }
}

TEST(ViewerNames, DefaultExtensionOnlyWhenTheNameHasNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"cond", "cond.sel"},         {"cond.txt", "cond.txt"},     {"dir.v2/cond", "dir.v2/cond.sel"},
      {"C:\\A.B\\X", "C:\\A.B\\X.sel"}, {"x.", "x.sel"},           {"my file;$1", "my file;$1.sel"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(zor::ToolDefaultExt(in, ".sel"), want) << in;
}

class ViewerEditor : public zor::testing::HeadlessTest {};

TEST_F(ViewerEditor, KeysEditTheFieldAndUnusedExtendedKeysComeBackPositive) {
  struct Case {
    bool fresh;
    std::string text;
    std::vector<std::uint16_t> keys;
    int result;
    std::string want;
  } cases[] = {
      {true, "old  ", {0x1E61, 0x1C0D}, 13, "a    "},                       // fresh: typing clears
      {false, "old  ", {0x1E61, 0x1C0D}, 13, "olda "},                      // appends at the end
      {false, "abc  ", {0x4700, 0x5300, 0x4D00, 0x0E08, 0x1C0D}, 13, "c    "},  // Home Del Right BS
      {false, "abc  ", {0x4B00, 0x2D78, 0x011B}, 27, "abxc "},              // insert before c
      {false, "abcde", {0x1F7A, 0x1C0D}, 13, "abcde"},                      // full: nothing inserted
      {false, "abc  ", {0x0E7F, 0x1C0D}, 13, "     "},                      // 127 clears
      {false, "abc  ", {0x3D00}, 61, "abc  "},                              // F3
      {true, "old  ", {0x1E61, 0x3920, 0x3062, 0x1C0D}, 13, "a b  "},       // a typed blank stays
      {false, "ab   ", {0x3920, 0x3920, 0x4B00, 0x2E63, 0x1C0D}, 13, "ab c "},  // and can be moved over
      {false, "ab   ", {0x3920, 0x0E08, 0x2E63, 0x1C0D}, 13, "abc  "},     // Backspace takes it back
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    screen->keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(zor::ToolEditLine(c.fresh, 5, 10, 5, text), c.result) << c.text;
    EXPECT_EQ(text, c.want) << c.text;
  }
  EXPECT_EQ(screen->text(5, 5), std::string(9, ' ') + "abc  \u25C4\n");
}

}  // namespace
