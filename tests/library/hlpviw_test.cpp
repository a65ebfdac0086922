// The help viewer over small help files that the tests write.
#include "library/hlpviw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/szorqj.h"
#include "library/zorblk.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

namespace zor {
namespace {

using testing::TempDir;

// Help-file lines: 80 characters and CR LF each.
std::string helpLines(const std::vector<std::string>& lines) {
  std::string out;
  // A line may have at most 80 characters: for a longer one the unsigned 80 - l.size() wraps to a
  // huge count and the string constructor throws.
  for (const auto& l : lines) out += l + std::string(80 - l.size(), ' ') + "\r\n";
  return out;
}
std::vector<std::string> numbered(const char* prefix, int pages, int perPage = 24) {
  std::vector<std::string> lines;
  for (int p = 1; p <= pages; ++p)
    for (int l = 1; l <= perPage; ++l) {
      char text[32];
      std::snprintf(text, sizeof text, "%s%d line %02d", prefix, p, l);
      lines.push_back(text);
    }
  return lines;
}

class Help : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    std::memcpy(SZORQJ().PGMTAB[2], "ZOR_BAS", 7);
    ID_PRG() = 3;
    // The relative name puts the file into the current directory, which the TempDir member
    // provides before SetUp runs.
    TempDir::write("ZOR.HLP", helpLines(numbered("G", 6)));
  }
  void keys(const char* script) { testing::pushScript(console, script); }
  std::string row(std::size_t shot, int r) const {
    std::string t = console->shots.at(shot).row(r);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  testing::ScopedEnv zor_{"ZOR", std::nullopt};
  TempDir dir;
};

TEST_F(Help, GeneralHelpPagesAndKeys) {
  // Puts some text on the screen, so that the comparison at the end can tell a restored screen
  // from a blank one.
  CUPST(3, 1, 5, "under");
  std::string before = fullScreen();
  console->pushKeys({0x3D00, 0x4900, 0x4900, 0x4900, 0x4900, 0x4000, 0x5100, 0x011B});  // F3 PgUp x4 F6 PgDn Esc
  HLPVIW(0);
  ASSERT_EQ(console->shots.size(), 8u);
  // A screen is recorded before each key is taken, so entry 0 is the opening page and entry i the
  // result of key i. PgUp stays on page 1 and PgDn on page 6.
  const int pages[8] = {1, 3, 2, 1, 1, 1, 6, 6};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(row(i, 1), "G" + std::to_string(pages[i]) + " line 01") << i;
    EXPECT_EQ(row(i, 24), "G" + std::to_string(pages[i]) + " line 24") << i;
  }
  EXPECT_EQ(console->shots[0].row(25),
            " ZOR/HELP: F1,2,...6;  <PgUp>; <PgDn>;  <cr>-pgm/help;  F8-DOS;  <esc>-return");
  std::string reverse;
  for (int i = 0; i < 80; ++i) reverse += testing::hex(ATTRIB()[6]);
  // The attributes hold two hex digits for a cell and count rows from 0, so index 24 is row 25,
  // the key line.
  EXPECT_EQ(console->shots[0].attributes[24], reverse);
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
}

TEST_F(Help, ShortLinesAndTheEndOfTheFile) {
  // Page 2's first line is short; the file ends inside page 3.
  auto lines = numbered("G", 2);
  // Index 24 is the first line of page 2, after the 24 lines of page 1.
  lines[24] = "short";
  auto more = numbered("E", 1, 5);
  lines.insert(lines.end(), more.begin(), more.end());
  TempDir::write("ZOR.HLP", helpLines(lines));
  console->pushKeys({0x5100, 0x5100, 0x011B});
  HLPVIW(0);
  EXPECT_EQ(row(1, 1), "short");
  EXPECT_EQ(row(1, 2), "G2 line 02");
  EXPECT_EQ(row(2, 5), "E1 line 05");
  // The row past the end of the file must be blank, with nothing left over from page 2.
  EXPECT_EQ(row(2, 6), "");
}

TEST_F(Help, ModuleHelpPagesEndBeforeAHelpLine) {
  auto lines = numbered("M", 2);
  lines[9] = "HELP page two";
  TempDir::write("BAS.HLP", helpLines(lines));
  keys("<PgDn><PgDn><Esc>");
  HLPVIW(1);
  EXPECT_EQ(row(0, 9), "M1 line 09");
  EXPECT_EQ(row(0, 10), "");
  EXPECT_EQ(console->shots[0].row(25),
            " BAS/HELP:  Type page number, <PgUp>, <PgDn>, <cr>-zor/help, F8-DOS, <esc>-exit");
  EXPECT_EQ(row(1, 1), "HELP page two");
  EXPECT_EQ(row(1, 24), "M2 line 09");
  // Page 3 (the rest of the file) is cut short by the end: it is still a page.
  EXPECT_EQ(row(2, 1), "M2 line 10");
  EXPECT_EQ(row(2, 15), "M2 line 24");
}

TEST_F(Help, TheHelpWordChoosesThePage) {
  TempDir::write("BAS.HLP", helpLines(numbered("M", 2)));
  struct Case {
    int word;
    int page;
  };
  // The file has two pages: word 5 is held to the last page, and -4 opens the first.
  for (const Case c : {Case{5, 2}, Case{2, 2}, Case{1, 1}, Case{-4, 1}}) {
    console->shots.clear();
    keys("<Esc>");
    HLPVIW(c.word);
    EXPECT_EQ(row(0, 1), "M" + std::to_string(c.page) + " line 01") << c.word;
  }
  // Page keys count on past "9": ":" is page 10.
  TempDir::write("BAS.HLP", helpLines(numbered("M", 10)));
  console->shots.clear();
  // The page is the key's distance from "0" in the character set, so ":" right after "9" gives 10.
  // "3" asks for the page already shown.
  keys("3:0<Esc>");
  HLPVIW(3);
  EXPECT_EQ(row(0, 1), "M3 line 01");
  EXPECT_EQ(row(1, 1), "M3 line 01");
  EXPECT_EQ(row(2, 1), "M10 line 01");
  EXPECT_EQ(row(3, 1), "M10 line 01");  // "0" is no page
}

TEST_F(Help, EnterSwitchesBetweenTheHelps) {
  TempDir::write("BAS.HLP", helpLines(numbered("M", 2)));
  keys("<Enter><Enter><Esc>");
  // Opens on page 2 rather than 1, so that the last check proves that the way back through the
  // general help keeps the page.
  HLPVIW(2);
  EXPECT_EQ(row(0, 1), "M2 line 01");
  EXPECT_EQ(row(1, 1), "G1 line 01");
  EXPECT_EQ(row(2, 1), "M2 line 01");
  // Help word 0: no module help to go to.
  console->shots.clear();
  // The "x" answers the message that Enter brings up; the general help then returns for Esc to
  // close.
  keys("<Enter>x<Esc>");
  HLPVIW(0);
  EXPECT_EQ(console->shots[1].row(25).find(" No program selected "), 0u);
  EXPECT_EQ(row(2, 1), "G1 line 01");
  // A negative word: Enter does nothing in the general help.
  console->shots.clear();
  // Unlike word 0, no message waits for a key here, so both Enters reach the viewer itself.
  keys("<Enter><Enter><Esc>");
  HLPVIW(-1);
  EXPECT_EQ(row(1, 1), "G1 line 01");
  EXPECT_EQ(row(2, 1), "G1 line 01");
}

TEST_F(Help, TheModuleFileIsFoundInTheSuiteDirectory) {
  std::string home = dir.path() + "/a-suite-directory-with-a-rather-long-name";
  std::filesystem::create_directory(home);
  // The name is in lower case while the other tests write "BAS.HLP", so the search must accept
  // either.
  TempDir::write(home + "/bas.hlp", helpLines(numbered("H", 1)));
  // Hides the fixture's own setting of ZOR until the end of this test.
  testing::ScopedEnv zor("ZOR", home);
  keys("<Esc>");
  HLPVIW(1);
  EXPECT_EQ(row(0, 1), "H1 line 01");
}

TEST_F(Help, AMissingFileAndTheDosLine) {
  std::string before = fullScreen();
  keys("x");
  HLPVIW(1);  // no BAS.HLP
  ASSERT_EQ(console->shots.size(), 1u);
  EXPECT_EQ(console->shots[0].row(25).find(" Help file not found     "), 0u);
  // The way out after a failure has to give the screen back as well.
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  // F8 offers the DOS-command line over a blank screen; Esc gives the page back.
  console->shots.clear();
  console->pushKeys({0x4200});
  // The first Esc leaves the command line and the second leaves the help, which makes three
  // recorded screens with the one before F8.
  keys("<Esc><Esc>");
  HLPVIW(0);
  EXPECT_EQ(row(1, 1), "");
  EXPECT_EQ(row(1, 23), "     Type DOS command:");
  EXPECT_EQ(row(1, 24), "   >");
  EXPECT_EQ(row(2, 1), "G1 line 01");
}

}  // namespace
}  // namespace zor
