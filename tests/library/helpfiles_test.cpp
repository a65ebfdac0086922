// The help files that ship with the suite: their layout, and the pages that the programs'
// help words open, read through the help viewer from the program directory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/hlpviw.h"
#include "library/szorqj.h"
#include "library/zorblk.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

namespace zor {
namespace {

// Binary mode keeps the CR LF pairs that the layout tests look at. A file that cannot be opened
// gives an empty string and no error, so a missing help file shows up as missing content.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string shipped(const char* name) { return readAll(std::string(ZOR_BIN_DIR) + "/" + name); }

// Lines without their blank padding and CR LF.
std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines;
  // Steps through whole records of 82 bytes, 80 characters and CR LF. An incomplete record at the
  // end is dropped.
  for (std::size_t at = 0; at + 82 <= file.size(); at += 82) {
    std::string text = file.substr(at, 80);
    // On a blank line the search gives npos, and npos + 1 wraps to 0, so the line becomes an empty
    // string.
    lines.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return lines;
}

// The first line of each page as the viewer finds the pages: 24 lines, or up to a "HELP" line.
std::vector<std::string> pageHeads(const std::vector<std::string>& lines) {
  std::vector<std::string> heads;
  for (std::size_t i = 0; i < lines.size();) {
    heads.push_back(lines[i]);
    // The count starts at 1 so that the page's own "HELP" line does not end it at once and the
    // outer loop moves on. With "HELP" at indexes 0 and 9, the first page has 9 lines and the
    // second begins at index 9.
    std::size_t n = 1;
    while (n < 24 && i + n < lines.size() && lines[i + n].compare(0, 4, "HELP") != 0) ++n;
    i += n;
  }
  return heads;
}

TEST(HelpFiles, EveryLineIsEightyCharactersAndCrLf) {
  for (const char* name : {"ZOR.HLP", "BAS.HLP", "DAT.HLP"}) {
    std::string file = shipped(name);
    ASSERT_FALSE(file.empty()) << name;
    // Whole records are required before the loop, which indexes up to at + 81 without checking the
    // size again.
    ASSERT_EQ(file.size() % 82, 0u) << name;
    for (std::size_t at = 0; at < file.size(); at += 82) {
      EXPECT_EQ(file.substr(at + 80, 2), "\r\n") << name << " line " << at / 82 + 1;
      for (std::size_t k = at; k < at + 80; ++k) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
        unsigned char c = static_cast<unsigned char>(file[k]);
        ASSERT_TRUE(c >= 0x20 && c < 0x7F) << name << " line " << at / 82 + 1;
      }
    }
  }
}

TEST(HelpFiles, GeneralHelpIsSixFixedPages) {
  std::string file = shipped("ZOR.HLP");
  // A page is 24 lines of 82 bytes, 1968 in all, so page n begins at byte (n - 1) * 1968 and needs
  // no search for "HELP" lines.
  ASSERT_EQ(file.size(), 6u * 1968);
  for (int page = 0; page < 6; ++page) {
    std::string head = file.substr(static_cast<std::size_t>(page) * 1968, 80);
    EXPECT_EQ(head.compare(0, 4, "HELP"), 0) << head;
    EXPECT_NE(head.find("general help " + std::to_string(page + 1)), std::string::npos) << head;
  }
}

// The pages that the job panel and the data manager's sheets open begin with their subject.
TEST(HelpFiles, ModulePagesStandWhereTheHelpWordsOpenThem) {
  struct Case {
    const char* file;
    std::size_t page;
    const char* subject;
  };
  const Case cases[] = {
      {"BAS.HLP", 1, "THE JOB MENU"},
      {"BAS.HLP", 3, "DESCRIPTIVE STATISTICS"},
      {"BAS.HLP", 4, "BREAKDOWNS AND ONE-WAY ANALYSIS OF VARIANCE"},
      {"BAS.HLP", 5, "CORRELATIONS"},
      {"BAS.HLP", 6, "T-TESTS FOR DEPENDENT SAMPLES"},
      {"BAS.HLP", 7, "T-TEST FOR INDEPENDENT SAMPLES"},
      {"DAT.HLP", 1, "DATA MANAGEMENT"},
      {"DAT.HLP", 4, "THE DATA SHEET"},
      {"DAT.HLP", 7, "THE SPECIFICATIONS SHEET"},
      {"DAT.HLP", 8, "TEXT VALUES AND CASE NAMES"},
  };
  for (const auto& c : cases) {
    auto heads = pageHeads(linesOf(shipped(c.file)));
    // Stops the case here if the file has too few pages, since the index below is not checked.
    ASSERT_GE(heads.size(), c.page) << c.file;
    const std::string& head = heads[c.page - 1];
    EXPECT_EQ(head.compare(0, 4, "HELP"), 0) << c.file << " page " << c.page << ": " << head;
    EXPECT_NE(head.find(c.subject), std::string::npos) << c.file << " page " << c.page << ": " << head;
    EXPECT_NE(head.find("page " + std::to_string(c.page)), std::string::npos) << head;
  }
}

// The first line of page n of a help source, as written.
std::string sourcePageHead(const char* source, int page) {
  std::istringstream in(readAll(std::string(ZOR_SOURCE_DIR) + "/help/" + source));
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.compare(0, 4, "HELP") == 0 && ++n == page) return line;
  return "";
}

class ShippedHelp : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    // Copies the seven characters without the terminating null. The tests select this entry with
    // ID_PRG 1 and entry 2 with ID_PRG 3, so the program number is one more than the index.
    std::memcpy(SZORQJ().PGMTAB[0], "ZOR_DAT", 7);
    std::memcpy(SZORQJ().PGMTAB[2], "ZOR_BAS", 7);
  }
  void TearDown() override {
    ID_PRG() = program_;
    ScriptedTest::TearDown();
  }
  std::string row(std::size_t shot, int r) const {
    std::string t = console->shots.at(shot).row(r);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  // Read while the fixture is constructed, before a test changes the program number, so that
  // TearDown can put the old one back.
  std::int16_t program_ = ID_PRG();
  testing::TempDir dir;  // an empty current directory: the files come from ZOR
  testing::ScopedEnv zor_{"ZOR", std::string(ZOR_BIN_DIR)};
  testing::ScopedEnv path_{"PATH", std::string("/nonexistent")};
};

TEST_F(ShippedHelp, CorrelationsPageOpensTheModuleHelpAndEnterSwitchesToGeneralHelp) {
  ID_PRG() = 3;
  console->pushKeys({0x1C0D, 0x1C0D, 0x011B});  // Enter, Enter, Esc
  HLPVIW(5);
  ASSERT_EQ(console->shots.size(), 3u);
  const std::string correlations = sourcePageHead("BAS.txt", 5);
  // An empty head would match an empty screen row below, so the source line is checked first.
  ASSERT_NE(correlations.find("CORRELATIONS"), std::string::npos);
  EXPECT_EQ(row(0, 1), correlations);
  EXPECT_EQ(row(0, 25), " BAS/HELP:  Type page number, <PgUp>, <PgDn>, <cr>-zor/help, F8-DOS, <esc>-exit");
  EXPECT_EQ(row(1, 1), sourcePageHead("ZOR.txt", 1));
  // The second Enter comes back to page 5, where the module help was left, and not to its first
  // page.
  EXPECT_EQ(row(2, 1), correlations);
}

TEST_F(ShippedHelp, DataManagerHelpOpensAtTheSheetPage) {
  ID_PRG() = 1;
  console->pushKeys({0x011B});
  HLPVIW(4);
  ASSERT_EQ(console->shots.size(), 1u);
  EXPECT_EQ(row(0, 1), sourcePageHead("DAT.txt", 4));
}

}  // namespace
}  // namespace zor
