// The text viewer on the headless screen: the screen is taken at every key wait, so a key
// script gives the pages the user saw. Errors at the start, paging a long file through the
// window against a straight reading, search in both letter cases, LF-only files.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "companions/tv/tv.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "tests/support/tempdir.h"

namespace {

using zor::testing::TempDir;

// BIOS key words hold the scan code in the high byte and the character in the low one: Enter is
// scan 0x1C with 0x0D. Keys without a character, such as PgDn, have a zero low byte.
constexpr std::uint16_t kEsc = 0x011B, kPgDn = 0x5100, kPgUp = 0x4900, kCtrlPgDn = 0x7600,
                        kCtrlPgUp = 0x8400, kF3 = 0x3D00, kF4 = 0x3E00, kEnter = 0x1C0D, kEnd = 0x4F00,
                        kDown = 0x5000;

// Headless screen that keeps a copy of the screen at each key wait.
class Shots : public zor::platform::HeadlessConsole {
 public:
  explicit Shots(int rows = 25) : HeadlessConsole(rows) {}
  std::uint16_t waitKey() override {
    // The copy is taken before the base class hands out the next key, so shots[n] is the screen
    // that key n, counted from 0, acted on, and shots[0] is the first page.
    shots.push_back(text());
    attrs.push_back(attributes(1));
    return HeadlessConsole::waitKey();
  }
  std::vector<std::string> shots, attrs;
};

class TextViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<Shots>(rows());
    // Ownership moves to setConsole on the next line. This plain pointer stays usable until
    // TearDown puts the previous console back.
    screen = backend.get();
    previous_ = zor::platform::setConsole(std::move(backend));
    zor::ZOR().screenLines = 0;
  }
  void TearDown() override { zor::platform::setConsole(std::move(previous_)); }
  // SetUp asks for this while it builds the console. A derived fixture can therefore override it,
  // which would not work from a constructor.
  virtual int rows() const { return 25; }

  // Views `bytes` with the keys (Esc Esc appended); the screens seen before each key.
  std::vector<std::string> view(const std::string& bytes, std::initializer_list<std::uint16_t> keys,
                                bool quit = true) {
    // The keys go in behind those a test has queued already, so a test may script everything first
    // and pass an empty list. The returned list is all the console has recorded, not just this
    // run.
    TempDir::write(name, bytes);
    screen->pushKeys(keys);
    // The first Esc brings up the exit question and the second answers it.
    if (quit) screen->pushKeys({kEsc, kEsc});
    EXPECT_EQ(zor::tv::TvMain(name), 0);
    // A key left over means the viewer ended sooner than the script expected.
    EXPECT_TRUE(screen->keys.empty());
    return screen->shots;
  }
  // Rows count from 1, as on the screen.
  static std::string row(const std::string& shot, int n) {
    std::istringstream in(shot);
    std::string line;
    for (int i = 0; i < n; ++i) std::getline(in, line);
    return line;
  }

  TempDir dir;
  std::string name = "my report;$1.txt";  // kept as given: blanks, ";" and "$"
  Shots* screen = nullptr;

 private:
  std::unique_ptr<zor::platform::Console> previous_;
};

TEST_F(TextViewer, StartErrorsShowTheirMessageAndEnd) {
  // The length 9 is given because a plain literal would end at the zero byte: 3 letters, the zero,
  // 3 letters, CR and LF.
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", " Nothing to view. (press any key)"},
      {std::string("abc\0def\r\n", 9), " This is probably not a text file. (press any key)"},
      {std::string(221, 'x') + "\r\n", " Too long line detected - probably this is not a text file. (press any key)"},
  };
  for (const auto& c : cases) {
    // One console serves all three cases, so without this the count of 1 below would fail from the
    // second case on.
    screen->shots.clear();
    // The blank answers the message and the viewer then ends by itself. Esc Esc would stay in the
    // queue and fail the check in view().
    auto shots = view(c.bytes, {' '}, false);
    ASSERT_EQ(shots.size(), 1u) << c.message;
    EXPECT_EQ(row(shots[0], 25), c.message);
    EXPECT_EQ(screen->text(1, 1), "\n");  // the screen is blank at the end
  }
  screen->shots.clear();
  screen->pushKeys({' '});
  // Called directly, because view() would first create the file.
  zor::tv::TvMain("no such file");
  EXPECT_EQ(row(screen->shots.at(0), 25), " Cannot open file. (press any key)");
}

TEST_F(TextViewer, PageWithTabsStatusLineAndEnd) {
  auto shots = view("a\tb\r\n" + std::string(100, 'y') + "Z\r\nlast", {kEnd});
  EXPECT_EQ(row(shots[0], 1), "a        b");
  EXPECT_EQ(row(shots[0], 2), std::string(80, 'y'));
  EXPECT_EQ(row(shots[0], 3), "last");
  EXPECT_EQ(row(shots[0], 25).substr(0, 23), " File: my report;$1.txt");
  EXPECT_EQ(row(shots[0], 25).substr(60), "<esc>-exit  F9-Help");
  // The long line has 101 characters and the screen 80 columns, so End shifts the page by 21:
  // columns 22 to 101 are 79 y's and the Z.
  EXPECT_EQ(row(shots[1], 2), std::string(79, 'y') + "Z");  // End: longest line's end in view
  EXPECT_EQ(row(shots[2], 25), " Exit TEXT VIEWER (Y/N) ? (<esc>=exit)");
}

TEST_F(TextViewer, PagingAFiftyThousandByteFileMatchesAStraightReading) {
  std::vector<std::string> lines;
  std::string bytes;
  for (int i = 0; bytes.size() < 50000; ++i) {
    // 37 and 150 share no factor, so 150 successive lines run through every count of dots from 0
    // to 149. Some lines end in a blank and others are wider than the screen.
    std::string line = "line " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i * 37 % 150), '.');
    lines.push_back(line);
    bytes += line + "\r\n";
  }
  // The expected page comes straight from the lines: cut at 80 columns, trailing blanks dropped as
  // in the recorded screens, empty rows after the last line.
  auto page = [&](std::size_t top) {
    std::string out;
    for (std::size_t r = 0; r < 24; ++r) {
      std::string line = top + r < lines.size() ? lines[top + r].substr(0, 80) : "";
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
    return out;
  };
  auto shown = [&](const std::string& shot) {
    std::string out;
    for (int r = 1; r <= 24; ++r) out += row(shot, r) + "\n";
    return out;
  };
  // Rounded up, so that this many PgDn reach the last line. With 50 lines it is 49 / 24 + 1 = 3,
  // and the top goes 0, 24, 48, 49.
  std::size_t pages = (lines.size() - 1) / 24 + 1;
  std::vector<std::uint16_t> keys(pages, kPgDn);
  keys.insert(keys.end(), pages, kPgUp);
  TempDir::write(name, bytes);
  // The number of keys is known only at run time and view() takes a braced list, so they are
  // queued one by one and TvMain is called directly.
  for (auto k : keys) screen->keys.push_back(k);
  screen->pushKeys({kCtrlPgDn, kCtrlPgUp, kEsc, kEsc});
  zor::tv::TvMain(name);
  const auto& shots = screen->shots;
  ASSERT_EQ(shots.size(), 2 * pages + 4);
  std::size_t top = 0;
  for (std::size_t i = 0; i <= pages; ++i) {
    ASSERT_EQ(shown(shots[i]), page(top)) << "down, page " << i;
    top = std::min(top + 24, lines.size() - 1);
  }
  top = lines.size() - 1;
  // Shot number `pages` ends the way down and starts the way up. Going up from the last line cuts
  // the pages elsewhere: 50 lines give tops 49, 25, 1, 0.
  for (std::size_t i = pages; i <= 2 * pages; ++i) {
    ASSERT_EQ(shown(shots[i]), page(top)) << "up, page " << i;
    top = top >= 24 ? top - 24 : 0;
  }
  EXPECT_EQ(shown(shots[2 * pages + 1]), page(lines.size() - 24));  // last line on row 24
  EXPECT_EQ(shown(shots[2 * pages + 2]), page(0));
  // The most bytes held at once stay within the window, so the file was not simply read whole.
  EXPECT_LE(zor::tv::tvCounters().mostHeld, zor::tv::kWindowBytes);
}

TEST_F(TextViewer, SearchIgnoresLetterCaseBothWaysAndRepeatFindsLaterLines) {
  std::string bytes;
  for (int i = 0; i < 30; ++i) bytes += "filler " + std::to_string(i) + "\r\n";
  bytes += "\tthe ALPHA line\r\nnothing\r\nan alpha again\r\nbeta at the end\r\n";
  // Each typed letter is a key wait too. F3, five letters and Enter are shots 0 to 6, so the first
  // match is seen in shot 7, the repeat in 8, BETA in 14 and the message in 21.
  screen->pushKeys({kF3});
  screen->typeText("alpha");
  screen->pushKeys({kEnter, kF4, kF3});
  screen->typeText("BETA");
  screen->pushKeys({kEnter, kF3});
  screen->typeText("gamma");
  screen->pushKeys({kEnter, ' '});
  auto shots = view(bytes, {});
  ASSERT_EQ(shots.size(), 24u);
  EXPECT_EQ(row(shots[7], 1), "        the ALPHA line");
  // Two hex digits stand for one cell. Eight blanks for the tab and "the " make 12 cells, so the
  // match starts at digit 24 and its five letters take ten digits.
  EXPECT_EQ(screen->attrs[7].substr(24, 10), "7979797979");  // the match in colour entry 2
  EXPECT_EQ(screen->attrs[7].substr(34, 2), "70");
  EXPECT_EQ(row(shots[8], 1), "an alpha again");
  EXPECT_EQ(row(shots[14], 1), "beta at the end");
  EXPECT_EQ(row(shots[14], 2), "");
  EXPECT_EQ(row(shots[21], 25), " Text not found. (press any key)");
  EXPECT_EQ(row(shots[21], 1), "beta at the end");  // the page stays where it was
}

TEST_F(TextViewer, SearchFollowsTheWindowThroughALongFileAndComesBackWhenNothingIsFound) {
  std::string bytes, dots(30, '.');
  for (int i = 0; i < 1500; ++i) bytes += "row " + std::to_string(i) + (i == 1400 ? " target " : " ") + dots + "\r\n";
  ASSERT_GT(bytes.size(), 3u * zor::tv::kWindowBytes);
  screen->pushKeys({kPgDn, kF3});
  screen->typeText("TARGET");
  screen->pushKeys({kEnter, kCtrlPgUp, kF3});
  screen->typeText("absent");
  screen->pushKeys({kEnter, ' '});
  auto shots = view(bytes, {});
  // PgDn, F3, six letters and Enter are shots 0 to 8, so shot 9 shows the match. It lies far
  // behind the first window, which must have been refilled on the way.
  EXPECT_EQ(row(shots[9], 1), "row 1400 target " + dots);
  EXPECT_EQ(row(shots[10], 1), "row 0 " + dots);
  EXPECT_EQ(row(shots[18], 25), " Text not found. (press any key)");
  // The failed search had to read to the end of the file, so the window must be brought back for
  // the page at the top.
  EXPECT_EQ(row(shots[19], 1), "row 0 " + dots);
  EXPECT_LE(zor::tv::tvCounters().mostHeld, zor::tv::kWindowBytes);
}

TEST_F(TextViewer, HelpWindowAndTheKeyThatClosesItActs) {
  auto shots = view("first\r\nsecond\r\n", {0x4300, kDown});
  std::string edge;
  // The title with 16 bars on each side and two corners makes 40 cells. Only blanks stand to the
  // left of the frame, so byte offset 40 is also cell 40.
  for (int i = 0; i < 16; ++i) edge += "═";
  EXPECT_EQ(row(shots[1], 20).substr(40), "╔" + edge + " HELP " + edge + "╗");
  EXPECT_EQ(row(shots[1], 21).substr(40), "║ Search                 F3 or <Alt> S ║");
  EXPECT_EQ(row(shots[1], 23).substr(40), "║ 43/50 Lines ON/OFF     F5 or <Alt> L ║");
  EXPECT_EQ(row(shots[1], 25), "");
  EXPECT_EQ(row(shots[2], 1), "second");  // Down closed the window and moved
}

class TallTextViewer : public TextViewer {
  int rows() const override { return 50; }
};

// A 50-row screen still starts with 24 text rows and the status line on row 25. After F5 there are
// 49 text rows.
TEST_F(TallTextViewer, F5SwitchesTo50LinesAndTheEndSwitchesBack) {
  std::string bytes;
  for (int i = 1; i <= 60; ++i) bytes += "n" + std::to_string(i) + "\r\n";
  auto shots = view(bytes, {0x3F00});
  EXPECT_EQ(row(shots[0], 24), "n24");
  EXPECT_EQ(row(shots[0], 25).substr(0, 6), " File:");
  EXPECT_EQ(row(shots[1], 49), "n49");
  EXPECT_EQ(row(shots[1], 50).substr(0, 6), " File:");
  EXPECT_EQ(screen->screenRows, 25);
}

TEST_F(TextViewer, RepeatWithoutSearchTextSaysSo) {
  // F4 comes before any F3, so a search text left by an earlier test must not be found here
  // either.
  auto shots = view("one\r\n", {kF4, ' '});
  EXPECT_EQ(row(shots[1], 25), " Search text not defined. (press any key)");
}

TEST_F(TextViewer, LinesEndingInLfOnlyShowAsLines) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "unix line " + std::to_string(i) + " " + std::string(20, '-') + "\n";
  auto shots = view(bytes, {kDown, kCtrlPgDn});
  EXPECT_EQ(row(shots[0], 2), "unix line 1 " + std::string(20, '-'));
  EXPECT_EQ(row(shots[1], 1), "unix line 1 " + std::string(20, '-'));
  // Ctrl-PgDn puts the last line on row 24, so lines have to be found backwards from the end with
  // LF alone as well.
  EXPECT_EQ(row(shots[2], 24), "unix line 39 " + std::string(20, '-'));
}

}  // namespace
