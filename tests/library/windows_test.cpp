#include "library/windows.h"

#include <gtest/gtest.h>

#include "tests/library/screen_support.h"

namespace zor {
namespace {

using testing::ScriptedTest;

class Windows : public ScriptedTest {
 protected:
  // A screen of letters in changing attributes, so that any lost cell shows.
  void paintPattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        SETATT((r * 7 + c) & 0x7F);
        CUPCH(r, c, 'A' + (r + c) % 26);
      }
  }
};

TEST_F(Windows, SixStylesFromTheCp437Table) {
  const char* expected[6] = {
      "┌────┐\n│    │\n└────┘\n", "╔════╗\n║    ║\n╚════╝\n", "╒════╕\n│    │\n╘════╛\n",
      "╓────╖\n║    ║\n╙────╜\n", "┼────┼\n│    │\n┼────┼\n", "\n\n\n",
  };
  for (int style = 1; style <= 6; ++style) {
    paintPattern();
    CADREB(2, 1, 6, 3, style);
    std::string rows = screen->text(2, 4);
    std::string framed;
    for (std::size_t start = 0; start < rows.size();) {
      std::size_t end = rows.find('\n', start);
      std::string row = rows.substr(start, end - start);
      // The first six cells, as UTF-8: cut after the sixth character.
      std::size_t bytes = 0;
      for (int chars = 0; chars < 6 && bytes < row.size(); ++chars) {
        unsigned char lead = static_cast<unsigned char>(row[bytes]);
        bytes += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      }
      std::string cut = row.substr(0, bytes);
      while (!cut.empty() && cut.back() == ' ') cut.pop_back();
      framed += cut + "\n";
      start = end + 1;
    }
    EXPECT_EQ(framed, expected[style - 1]) << "style " << style;
    EXPECT_EQ(attrs(3, 1, 6), "171717171717");  // blank style 6 still covers its cells
  }
  EXPECT_EQ(CHARAC[0][6], 0xC3);  // tees are in the table for the callers that draw them
  EXPECT_EQ(CHARAC[1][9], 0xCA);
}

TEST_F(Windows, SmallFramesAndLines) {
  SETATT(0x1E);
  CADRE(1, 1, 2, 2, 1);  // width and height 2: corners only
  EXPECT_EQ(screen->text(1, 2), "┌┐\n└┘\n");
  EXPECT_EQ(attrs(1, 1, 2), "1E1E");
  HLINE(0xC3, 0xC4, 0xB4, 4, 1, 5);
  HLINE(0xC3, 0xC4, 0xB4, 5, 1, 1);
  HLINE(0xC3, 0xC4, 0xB4, 6, 1, 0);
  VLINE(0xC2, 0xB3, 0xC1, 4, 10, 3);
  EXPECT_EQ(screen->text(4, 6), "├───┤    ┬\n├        │\n         ┴\n");
  AHLINE('<', '=', '>', 8, 3, 2, 0x4F);  // length 2: no middle run
  AHLINE('<', '=', '>', 9, 3, 4, 0x4F);
  EXPECT_EQ(screen->text(8, 9), "  <>\n  <==>\n");
  EXPECT_EQ(attrs(9, 3, 4), "4F4F4F4F");
  int column, row;
  GETXY(column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 9);
}

TEST_F(Windows, EachFrameRoutineLeavesItsAttribute) {
  struct Case {
    void (*frame)(int, int, int, int, int);
    int current;     // attribute current afterwards
    int inside;      // attribute of an inner cell
    int border;      // attribute of a frame cell
    int depth;       // saves taken
  };
  const Case cases[] = {
      {CADRE, 0x70, 0x1E, 0x1E, 0},   // frame in the attribute current before
      {CADREB, 0x17, 0x17, 0x17, 0},
      {CADREC, 0x17, 0x17, 0x17, 1},
      {CADRED, 0x70, 0x70, 0x7F, 1},
  };
  for (const auto& c : cases) {
    CLSATT(1, 1, 80, 25, 0x1E);
    SETATT(0x1E);
    c.frame(5, 5, 10, 5, 2);
    EXPECT_EQ(IGETAT(), c.current);
    EXPECT_EQ(attrs(6, 6, 1), testing::hex(c.inside));
    EXPECT_EQ(attrs(5, 5, 1), testing::hex(c.border));
    EXPECT_EQ(saveDepth(), c.depth);
    while (saveDepth() > 0) RETRSC();
  }
}

TEST_F(Windows, NestedWindowsGiveBackTheScreenLastInFirstOut) {
  paintPattern();
  std::vector<std::string> screens = {fullScreen()};
  CADREC(3, 5, 40, 10, 1);
  CUPST(4, 6, 5, "first");
  screens.push_back(fullScreen());
  CADRED(6, 20, 30, 12, 2);
  CUPST(7, 21, 6, "second");
  screens.push_back(fullScreen());
  PUSSCR(20);  // rows 20 to 25
  CUPST(21, 1, 5, "third");
  EXPECT_EQ(saveDepth(), 3);
  for (int i = 2; i >= 0; --i) {
    RETRSC();
    EXPECT_EQ(testing::firstDifference(fullScreen(), screens[static_cast<std::size_t>(i)]), "") << "after closing window " << i + 1;
  }
  RETRSC();  // empty stack: nothing
  EXPECT_EQ(testing::firstDifference(fullScreen(), screens[0]), "");
  EXPECT_EQ(saveDepth(), 0);
}

TEST_F(Windows, PushWithoutRoomTakesAnEmptyEntry) {
  paintPattern();
  std::vector<std::string> screens = {fullScreen()};
  for (int i = 1; i <= 3; ++i) {
    PUSSCR(1);  // 4,000 bytes each
    CUPST(1, 1, 6, ("full " + std::to_string(i)).c_str());
    screens.push_back(fullScreen());
  }
  console->pushKeys({0x1C0D});
  PUSSCR(1);  // the fourth does not fit: 16,000 bytes from the area's last byte
  ASSERT_EQ(console->shots.size(), 1u);
  EXPECT_EQ(console->shots[0].row(25), " Insufficient space for next window                             Press any key...");
  EXPECT_EQ(screen->bells, 1);
  EXPECT_EQ(testing::firstDifference(fullScreen(), screens[3]), "");  // nothing saved, nothing blanked, last line back
  EXPECT_EQ(saveDepth(), 4);

  RETRSC();  // the refused push's pop gives back nothing
  EXPECT_EQ(testing::firstDifference(fullScreen(), screens[3]), "");
  for (int i = 2; i >= 0; --i) {
    RETRSC();
    EXPECT_EQ(testing::firstDifference(fullScreen(), screens[static_cast<std::size_t>(i)]), "");
  }
}

TEST_F(Windows, AProgramsOwnSaveAreaStands) {
  auto& m = MEMPAR();
  platform::arena().release(static_cast<Linear>(m.saveAreaBlock));
  m = MemparBlock{};
  int error = 0;
  Linear own = platform::arena().allocate(16640 / 16, &error);
  m.areaSize = 16640;
  m.areaStart = static_cast<std::int32_t>(own);
  m.top[0] = m.areaStart + 16640 - 1;
  m.depth = 1;
  INIMEM();  // registered already: left alone
  EXPECT_EQ(m.areaStart, static_cast<std::int32_t>(own));
  for (int i = 0; i < 4; ++i) PUSSCR(1);  // four full screens fit 16,640 bytes
  EXPECT_EQ(console->shots.size(), 0u);
  EXPECT_EQ(saveDepth(), 4);
  for (int i = 0; i < 4; ++i) RETRSC();
  platform::arena().release(own);
  m = MemparBlock{};
}

TEST_F(Windows, NinthNestedSaveIsRefused) {
  paintPattern();
  std::vector<std::string> screens = {fullScreen()};
  for (int i = 1; i <= 8; ++i) {
    CADREC(i, i, 10, 3, 1);
    screens.push_back(fullScreen());
  }
  console->pushKeys({0x1C0D, 0x1C0D});
  CADREC(8, 8, 10, 3, 1);  // ninth: refused, the frame is drawn over the eighth window
  PUSHSC(9, 9, 5, 1);      // tenth: refused too, nothing blanked
  EXPECT_EQ(console->shots.size(), 2u);
  EXPECT_EQ(screen->bells, 2);
  EXPECT_EQ(saveDepth(), 10);
  RETRSC();
  RETRSC();
  EXPECT_EQ(saveDepth(), 8);
  RETRSC();  // the eighth window goes, and the refused frame drawn over it with it
  EXPECT_EQ(testing::firstDifference(fullScreen(), screens[7]), "");
  for (int i = 6; i >= 0; --i) {
    RETRSC();
    EXPECT_EQ(testing::firstDifference(fullScreen(), screens[static_cast<std::size_t>(i)]), "");
  }
}

TEST_F(Windows, LastLineSavedApartAndNested) {
  paintPattern();
  std::string before = fullScreen();
  REMLST();
  EXPECT_EQ(line(25), "");
  std::string inverseHot;
  for (int i = 0; i < 80; ++i) inverseHot += "47";
  EXPECT_EQ(screen->attributes(25), inverseHot);
  CUPST(25, 1, 5, "outer");
  REMLST();
  CUPST(25, 1, 5, "inner");
  RETLST();
  EXPECT_EQ(line(25), "outer");
  RETLST();
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  EXPECT_EQ(saveDepth(), 0);  // the stack is not used
  CLRLST();
  EXPECT_EQ(line(25), "");
  EXPECT_EQ(attrs(25, 1, 2), "7070");
}

TEST_F(Windows, ShowRevMsgSavesItsRow) {
  paintPattern();
  std::string before = fullScreen();
  ShowRevMsg(5, 10, "hello", 1);
  EXPECT_EQ(line(5).substr(9, 5), "hello");
  EXPECT_EQ(attrs(5, 10, 5), "0707070707");
  EXPECT_EQ(IGETAT(), 0x70);
  RETRSC();
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
}

}  // namespace
}  // namespace zor
