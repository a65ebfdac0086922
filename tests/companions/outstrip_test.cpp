// The report-file cleaner: line cleaning in both modes as a table, the exponent rewrite,
// the error texts, and whole dialogues on the headless screen against golden outputs.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "companions/outstrip/outstrip.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "tests/support/tempdir.h"

namespace {

using zor::outstrip::CleanLine;
using zor::testing::TempDir;

TEST(OutstripClean, LinesInBothModes) {
  struct Case {
    std::string in;
    bool numbersOnly;
    bool keep;
    std::string out;
  } cases[] = {
      {"-------------", false, true, std::string(13, ' ')},
      {"+-----+-----+", false, true, std::string(13, ' ')},
      {"x = -1.5 + .5 - -.2", false, true, "x = -1.5   .5   -.2"},  // signs of numbers stay
      {"pre-test", false, true, "pre-test"},                         // minus between letters
      {"a | b\tc\x01", false, true, "a   b c "},
      {"\xB3 12 \xB3", false, true, "  12  "},
      {"", false, true, ""},
      {"== ** ##", false, true, "== ** ##"},
      {"Mean  12.34", true, true, "      12.34"},
      {"Case 7 of 9", true, false, ""},  // single digits only
      {"", true, false, ""},
      {"12.5 only", true, false, ""},     // a number at the very start
      {"x -12 y", true, true, "  -12  "},
      {"p 1.5E+03 12", true, true, "  1.5E+03 12"},
      {"n 10 2.5e3", true, true, "  10  2500"},
      {"2.5e3", true, false, ""},         // rewritten, but no digit pair follows a blank
      {"ZOR/PC 1993 10 20", true, false, ""},
      {"v -x 10", true, true, "     10"},  // a sign before a letter goes with it
  };
  for (const auto& c : cases) {
    std::string line = c.in;
    bool keep = CleanLine(line, c.numbersOnly);
    EXPECT_EQ(keep, c.keep) << "[" << c.in << "]";
    if (c.keep) {
      EXPECT_EQ(line, c.out) << "[" << c.in << "]";
    }
  }
}

TEST(OutstripClean, ExpandExponent) {
  struct Case {
    std::string in;
    int position;
    std::string out;
  } cases[] = {
      {"2.5e3", 4, " 2500"},
      {"a 1e2 b", 4, "a  100 b"},
      {"-2e1", 3, "-20"},
      {"1.5e10", 4, " 1.5E+10"},
      {"1e99 x", 2, "1e99 x"},  // beyond single precision: left as it was
      {"1-2.5e2", 6, " 100"},    // the mantissa's leading number is 1
  };
  for (const auto& c : cases) {
    int n = static_cast<int>(c.in.size());
    EXPECT_EQ(zor::outstrip::ExpandExponent(c.in, c.position, n), c.out) << c.in;
    EXPECT_EQ(n, static_cast<int>(c.out.size())) << c.in;
  }
}

TEST(OutstripErrors, NumbersAndTexts) {
  EXPECT_EQ(zor::outstrip::RunTimeError(2), 53);
  EXPECT_EQ(zor::outstrip::RunTimeError(3), 76);
  EXPECT_EQ(zor::outstrip::RunTimeError(5), 75);
  EXPECT_EQ(zor::outstrip::RunTimeError(39), 61);
  using V = std::vector<std::string>;
  EXPECT_EQ(zor::outstrip::ErrorText(64, "Out"), V{" Bad Output File name"});
  EXPECT_EQ(zor::outstrip::ErrorText(76, "In"), V{" Error in Input File name; path not found "});
  EXPECT_EQ(zor::outstrip::ErrorText(75, "Out"), V{" Path/File access error in Output File name "});
  EXPECT_EQ(zor::outstrip::ErrorText(5, "In"), (V{" Internal processing error ", " Error reading/writing files, err no. 5"}));
}

// A report page: the eject pair, a boxed table of code page 437 rules, plain rules, numbers.
const std::string kReport =
    "\r\f\r\nMean  |  -12.50 |\r\n+------+\r\n\xC3\xC4\xC4\xB4\r\nZOR/PC report 1993\r\n\r\n"
    "Total 1.5E+03 12.25\nx 10 2.5e3\r\na-b\tc\r\n";
const std::string kNormal =
    "\r\n \r\nMean     -12.50  \r\n        \r\n    \r\nZOR/PC report 1993\r\n\r\n"
    "Total 1.5E+03 12.25\r\nx 10 2.5e3\r\na-b c\r\n";
const std::string kNumbers = "         -12.50  \r\n      1.5E+03 12.25\r\n  10  2500\r\n";

// Keys only when the program waits (no type-ahead to flush), the screen kept at each wait.
class Keyboard : public zor::platform::HeadlessConsole {
 public:
  int peekKey() override { return -1; }
  std::uint16_t waitKey() override {
    shots.push_back(text());
    return HeadlessConsole::waitKey();
  }
  std::vector<std::string> shots;
};

class OutstripDialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<Keyboard>();
    keys = backend.get();
    previous_ = zor::platform::setConsole(std::move(backend));
  }
  void TearDown() override { zor::platform::setConsole(std::move(previous_)); }
  void type(const std::string& text) {
    keys->typeText(text);
    keys->pushKeys({0x1C0D});
  }
  // The screen rows of a shot that hold text, one a line.
  bool shows(std::size_t shot, const std::string& text) const {
    return keys->shots.at(shot).find(text) != std::string::npos;
  }
  TempDir dir;
  Keyboard* keys = nullptr;

 private:
  std::unique_ptr<zor::platform::Console> previous_;
};

TEST_F(OutstripDialogue, CleansInBothModesAndEndsOnAnEmptyName) {
  TempDir::write("report 1.txt", kReport);
  type("report 1.txt");
  type("plain.txt");
  keys->typeText("n");
  keys->pushKeys({0x1C0D, 0x3920});
  type("report 1.txt");
  type("numbers.txt");
  keys->typeText("Y");
  keys->pushKeys({0x1C0D, 0x3920});
  type("");
  zor::outstrip::MainProgram();
  EXPECT_EQ(TempDir::read("plain.txt"), kNormal);
  EXPECT_EQ(TempDir::read("numbers.txt"), kNumbers);
  EXPECT_TRUE(shows(0, "  ZOR: OUTSTRIP UTILITY"));
  EXPECT_TRUE(shows(0, "║  First specify the input file:"));
  EXPECT_TRUE(shows(0, " Enter file name, or <Enter> to exit "));
  EXPECT_TRUE(shows(13 + 10, "(y/n)"));  // after the waits of both names and their Enter
  std::size_t done = 0;
  while (!shows(done, " All done; press any key ... ")) ++done;
  EXPECT_TRUE(keys->keys.empty());
  EXPECT_EQ(keys->text(), std::string(25, '\n'));
}

TEST_F(OutstripDialogue, RefusesTheSameFileAndNamesAMissingInput) {
  TempDir::write("r.txt", kReport);
  type("r.txt");
  type("./r.txt");
  keys->pushKeys({' '});
  type("missing.txt");
  keys->pushKeys({' '});
  type("r.txt");
  type("");
  keys->pushKeys({0x011B});
  zor::outstrip::MainProgram();
  EXPECT_EQ(TempDir::read("r.txt"), kReport);
  std::size_t refused = 6 + 8;  // the waits of r.txt Enter, ./r.txt Enter
  EXPECT_TRUE(shows(refused, " Cannot read and write the same file ")) << keys->shots[refused];
  EXPECT_TRUE(shows(refused, " Press any key to continue ... "));
  EXPECT_TRUE(shows(refused + 1 + 12, " Input File not found ")) << keys->shots[refused + 13];
  EXPECT_TRUE(shows(refused + 1 + 12, " Press any key to continue "));
  EXPECT_TRUE(shows(keys->shots.size() - 1, " Press <Enter> to start over, <Esc> to  exit "));
  EXPECT_EQ(keys->text(), std::string(25, '\n'));
}

}  // namespace
