// The selection-conditions viewer on the headless screen, on *.sel files built byte by byte
// here: the layout by condition length and header, the include byte, and the errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "companions/sv/sv.h"
#include "library/zorblk.h"
#include "tests/support/headless.h"
#include "tests/support/tempdir.h"

namespace {

using zor::testing::TempDir;

void put32(std::string& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i) & 0xFF);
}
void put16(std::string& b, std::size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

struct SelFile {
  std::string header;
  std::string condition;
  int include = 1;
  int constants = 2, opcodes = 3, width = 4, kind = -9874;
  int spareByte = 0;  // the byte after the include byte
  std::string bytes() const {
    std::string b(512 + 10 + static_cast<std::size_t>(constants * width + opcodes * 2) + 152, '\0');
    b.replace(0, 4, "ZOR ");
    put32(b, 4, kind);
    put32(b, 8, 20);
    put32(b, 12, 5);
    put32(b, 16, width);
    put32(b, 20, 2);
    put16(b, 24, 20);
    put16(b, 26, 80);
    b.replace(48, 80, (header + std::string(80, ' ')).substr(0, 80));
    b[512 + 2] = static_cast<char>(include);
    b[512 + 3] = static_cast<char>(spareByte);
    put16(b, 512 + 4, 1001 + constants);
    put16(b, 512 + 6, 1 + opcodes);
    std::size_t text = 512 + 10 + static_cast<std::size_t>(constants * width + opcodes * 2);
    for (std::size_t i = 522; i < text; ++i) b[i] = static_cast<char>(0xEE);  // not text
    b.replace(text, 152, (condition + std::string(152, ' ')).substr(0, 152));
    return b;
  }
};

class SelectionViewer : public zor::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    zor::ZOR().screenLines = 0;
  }
  // The screen while the viewer waits for Esc (a key it ignores comes first).
  std::string view(const SelFile& file, const std::string& name = "cond.sel", const std::string& typed = "cond") {
    TempDir::write(name, file.bytes());
    screen->pushKeys({0x1E61});
    screen->keys.push_back(0);
    EXPECT_THROW(zor::sv::SvMain(typed), zor::platform::KeysExhausted);
    return screen->text();
  }
  TempDir dir;
};

std::string row(const std::string& screen, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) at = screen.find('\n', at) + 1;
  return screen.substr(at, screen.find('\n', at) - at);
}

// A row inside the frame: column 2 blank, the content over columns 3 to 79.
std::string framed(const std::string& content) { return "║ " + (content + std::string(77, ' ')).substr(0, 77) + "║"; }

std::string repeat(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

TEST_F(SelectionViewer, ShortConditionStandsOnTheLabelRowBelowTheHeader) {
  SelFile file{"Survey 1993, wave 2", std::string(64, 'c')};
  std::string s = view(file);
  EXPECT_EQ(row(s, 1), "╔" + repeat("═", 24) + " SELECTION CONDITIONS VIEWER " + repeat("═", 25) + "╗");
  EXPECT_EQ(row(s, 3), framed("File name: cond.sel"));
  EXPECT_EQ(row(s, 5), framed("Header: Survey 1993, wave 2"));
  EXPECT_EQ(row(s, 6), framed(""));
  EXPECT_EQ(row(s, 7), framed("INCLUDE IF: " + std::string(64, 'c')));
  EXPECT_EQ(row(s, 25), "╚" + repeat("═", 57) + " press <esc> to exit ╝");
  EXPECT_EQ(screen->attributes(7).substr(4, 24), repeat("70", 12));  // label in entry 1
  EXPECT_EQ(screen->attributes(7).substr(28, 2), "79");              // text in entry 2
  EXPECT_EQ(screen->attributes(1).substr(0, 2), "7F");               // frame in entry 4
}

TEST_F(SelectionViewer, LongConditionMovesToTheNextRowsAndEmptyHeaderIsLeftOut) {
  std::string text = "V1 > 5 AND " + std::string(130, 'x');
  SelFile file{"", text, 0};
  file.width = 8;
  std::string s = view(file);
  EXPECT_EQ(row(s, 5), framed("EXCLUDE IF:"));
  EXPECT_EQ(row(s, 6), framed(text.substr(0, 76)));
  EXPECT_EQ(row(s, 7), framed(text.substr(76)));

  s = view(SelFile{std::string(69, 'h'), std::string(65, 'y')});
  EXPECT_EQ(row(s, 5), framed("Header:"));
  EXPECT_EQ(row(s, 6), framed(std::string(69, 'h')));
  EXPECT_EQ(row(s, 8), framed("INCLUDE IF:"));
  EXPECT_EQ(row(s, 9), framed(std::string(65, 'y')));
}

TEST_F(SelectionViewer, IncludeIsTheIncludeByteAlone) {
  SelFile file{"", "V2 = 1", 0};
  file.spareByte = 1;
  EXPECT_NE(view(file).find("EXCLUDE IF: V2 = 1"), std::string::npos);
}

TEST_F(SelectionViewer, FaultsShowTheirMessageAndEnd) {
  SelFile data{"", "x"};
  data.kind = -9876;
  SelFile badCounts{"", "x"};
  badCounts.constants = -1;
  std::string notZor = SelFile{"", "x"}.bytes();
  notZor[3] = 'X';
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {data.bytes(), " This is not ZOR/3 data file. (press any key)"},
      {notZor, " This is not ZOR data file. (press any key)"},
      {SelFile{"", "x"}.bytes().substr(0, 600), " Cannot read from file - probably is corrupted. (press any key)"},
      {badCounts.bytes(), " Cannot read from file - probably is corrupted. (press any key)"},
  };
  for (const auto& c : cases) {
    TempDir::write("f.sel", c.bytes);
    EXPECT_THROW(zor::sv::SvMain("f"), zor::platform::KeysExhausted);
    EXPECT_EQ(row(screen->text(), 25), c.message);
    screen->keys.clear();
  }
  screen->keys.push_back(' ');
  EXPECT_EQ(zor::sv::SvMain("missing"), 0);
  EXPECT_EQ(screen->text(1, 1), "\n");
}

}  // namespace
