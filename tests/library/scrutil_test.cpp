/*
 * Drives the screen layer on a headless console and checks the text and attributes shown as well
 * as the state left behind: write position, current attribute, cursor and bell count. ScreenTest
 * cases start from a blank screen in 07h with the colour table loaded, while the tests that vary
 * the adapter install their own console and put the previous one back. Position and attribute
 * carry over from call to call, so the order of steps inside a test matters. Clock and tone
 * sources are swapped in the same way and restored at the end.
 */
#include "library/scrutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "library/filmem.h"
#include "library/szorx.h"
#include "platform/clock.h"
#include "tests/library/screen_support.h"

namespace zor {
namespace {

using testing::ScreenTest;

struct Position {
  int column, row;
};
// GETXY gives the column first; named fields keep the checks from mixing the two up.
Position writePosition() {
  Position p{};
  GETXY(p.column, p.row);
  return p;
}

TEST_F(ScreenTest, WritersThatAdvanceAndWritersThatDoNot) {
  SETATT(0x1E);
  CUPST(3, 10, 5, "Hello");
  EXPECT_EQ(writePosition().column, 15);  // advanced by 2n bytes
  WRITCH('!');
  EXPECT_EQ(writePosition().column, 16);
  // Both calls start at column 16 because neither moves the position: three x in 4Fh, then y over
  // the first two, which leaves "yyx".
  VIA1CH(3, 'x', 0x4F);
  VID1CH(2, 'y');
  EXPECT_EQ(writePosition().column, 16);
  EXPECT_EQ(writePosition().row, 3);
  EXPECT_EQ(line(3), "         Hello!yyx");
  EXPECT_EQ(attrs(3, 10, 9), "1E1E1E1E1E1E4F4F4F");  // VID1CH left the attributes alone

  GOTOXY(7, 2);  // column first
  EXPECT_EQ(writePosition().column, 7);
  EXPECT_EQ(writePosition().row, 2);
  CUPST(1, 78, 5, "abcde");  // runs on into the next row, as video memory does
  EXPECT_EQ(line(1).substr(77), "abc");
  EXPECT_EQ(line(2).substr(0, 2), "de");
  CUPST(50, 79, 4, "wxyz");  // past the last cell of the largest page: dropped
  // The position moves on by all four cells, although just w and x fit in columns 79 and 80 of row
  // 50.
  EXPECT_EQ(writePosition().row, 51);
}

TEST_F(ScreenTest, BlanksFollowTheNormalAttribute) {
  CUPST(5, 1, 10, "0123456789");
  SETATT(0x4E);
  CLEARX(5, 3, 4);
  EXPECT_EQ(line(5), "01    6789");
  EXPECT_EQ(attrs(5, 2, 6), "077070707007");  // entry 1 (70h), whatever is current
  EXPECT_EQ(IGETAT(), 0x4E);

  CLSATT(6, 2, 3, 2, 0x1F);
  CLSATT(9, 2, 3, 0, 0x1F);  // height 0: nothing
  EXPECT_EQ(attrs(6, 1, 5), "071F1F1F07");
  EXPECT_EQ(attrs(7, 1, 5), "071F1F1F07");
  EXPECT_EQ(attrs(9, 1, 5), "0707070707");

  CUPST(24, 1, 3, "abc");
  CUPST(25, 1, 3, "def");
  SETATT(0x4E);
  CUPELL(24);  // to the last line, then the normal attribute is current
  EXPECT_EQ(screen->text(24), "\n\n");
  EXPECT_EQ(attrs(25, 1, 2), "7070");
  EXPECT_EQ(IGETAT(), 0x70);
  // LINEND counts up from the last line: 25 - 3 = 22.
  EXPECT_EQ(LINEND(0), 25);
  EXPECT_EQ(LINEND(3), 22);
}

TEST_F(ScreenTest, ScrollsInsideTheRectangle) {
  for (int r = 1; r <= 4; ++r) CUPST(r, 1, 6, std::string(6, static_cast<char>('A' + r - 1)).c_str());
  SETATT(0x1F);
  // Column 2, row 1, 3 wide, 3 high. The freed row takes the current attribute, unlike CLEARX, and
  // the write position is left at its first cell.
  SCRLUP(2, 1, 3, 3);  // rows 2 and 3 move up, row 3 is blanked
  EXPECT_EQ(screen->text(1, 4), "ABBBAA\nBCCCBB\nC   CC\nDDDDDD\n");
  EXPECT_EQ(attrs(3, 1, 5), "071F1F1F07");
  EXPECT_EQ(writePosition().row, 3);
  EXPECT_EQ(writePosition().column, 2);

  // The rectangle now covers rows 2 to 4, so row 4 receives the blanks the upward scroll left in
  // row 3.
  SCRLDW(2, 2, 3, 3);  // rows 2 and 3 move down, row 2 is blanked
  EXPECT_EQ(screen->text(1, 4), "ABBBAA\nB   BB\nCCCCCC\nD   DD\n");
  EXPECT_EQ(writePosition().row, 2);
}

TEST_F(ScreenTest, RectangleRoundTripThroughALinearAddress) {
  for (int r = 1; r <= 25; ++r) {
    // A character and attribute of its own for each row make a misplaced row show. Row 4 gets 'e'
    // in 14h, which the save area is checked for.
    SETATT(0x10 + r);
    CUPST(r, 1, 80, std::string(80, static_cast<char>('a' + r % 26)).c_str());
  }
  std::string before = screen->text();
  std::vector<std::string> beforeAttrs;
  for (int r = 1; r <= 25; ++r) beforeAttrs.push_back(screen->attributes(r));

  int error = 0;
  Linear save = platform::arena().allocate(10, &error);
  ASSERT_EQ(error, 0);
  SETATT(0x5A);
  // Saves the cells and then blanks the rectangle in the current attribute, here 5Ah.
  XWDPUS(save, 11, 4, 20, 3);
  EXPECT_EQ(writePosition().row, 4);
  EXPECT_EQ(writePosition().column, 11);
  EXPECT_EQ(line(5).substr(10, 20), std::string(20, ' '));
  EXPECT_EQ(attrs(5, 11, 1), "5A");
  // Row by row, character then attribute.
  EXPECT_EQ(platform::arena().byte(save), 'e');
  EXPECT_EQ(platform::arena().byte(save + 1), 0x14);
  // A saved row takes 20 cells of 2 bytes, so screen row 5 starts at offset 40.
  EXPECT_EQ(platform::arena().byte(save + 40), 'f');

  XWDPOP(save, 11, 4, 20, 3);
  EXPECT_EQ(screen->text(), before);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen->attributes(r), beforeAttrs[r - 1]) << "row " << r;
  platform::arena().release(save);
}

TEST_F(ScreenTest, AttributeSelectorsByRole) {
  // INVERS swaps the two hex digits and clears the top bit of the result: 1Fh gives F1h, then 71h.
  EXPECT_EQ(INVERS(0x74), 0x47);
  EXPECT_EQ(INVERS(0x1F), 0x71);
  EXPECT_EQ(INVERS(0x8F), 0x78);
  struct Case {
    void (*select)();
    int attr;
  };
  const Case cases[] = {{NORMAL, 0x70}, {SETTT2, 0x79}, {SETTT3, 0x74}, {SETTF1, 0x7F}, {SETTF2, 0x17},
                        {REVERS, 0x07}, {SETIN3, 0x47}, {SETIN2, 0x71}, {XNORMA, 0x07}, {XREVER, 0x70}};
  for (const auto& c : cases) {
    // Starts from 0, a value no case expects, so a selector that does nothing fails.
    SETATT(0);
    c.select();
    EXPECT_EQ(IGETAT(), c.attr);
  }
}

TEST_F(ScreenTest, WrappersTurnEmptyTextsIntoOneBlank) {
  CUPST(1, 1, 10, "xxxxxxxxxx");
  ccupst(1, 2, "");
  // A length of 0 still writes one blank, at column 4, while a length of 9 is cut to the two
  // characters of "ab".
  ccupst1(1, 4, 0, "abc");
  ccupst1(1, 6, 9, "ab");  // cut to the text's length
  EXPECT_EQ(line(1), "x x xabxxx");
  EXPECT_EQ(writePosition().column, 8);
  cjumpxy(5, 9);  // row first
  // The console counts its cursor from 0, so row 5, column 9 is 4, 8 here.
  EXPECT_EQ(screen->cursorRow, 4);
  EXPECT_EQ(screen->cursorColumn, 8);
  // Trailing NULs are skipped like blanks. The result is the 1-based place of the last other
  // character, or 0 if there is none.
  EXPECT_EQ(LastChar("abc  \0 ", 7), 3);
  EXPECT_EQ(LastChar("   ", 3), 0);
}

struct CursorCase {
  bool mono;
  int lines;
  int normal[2], block[2];
};

TEST(ScreenCursor, ShapeByAdapterClass) {
  const CursorCase cases[] = {
      {true, 25, {12, 13}, {9, 13}},
      {false, 43, {4, 4}, {1, 5}},
      {false, 50, {4, 4}, {1, 5}},
      {false, 25, {6, 7}, {3, 7}},
  };
  for (const auto& c : cases) {
    // The console has 50 rows in each case, so the difference between the colour shapes must come
    // from ZOR().screenLines.
    auto backend = std::make_unique<platform::HeadlessConsole>(50, 80, c.mono);
    auto* con = backend.get();
    auto previous = platform::setConsole(std::move(backend));
    ZOR().screenLines = static_cast<std::uint8_t>(c.lines);
    NORCUR();
    EXPECT_EQ(con->cursorStart, c.normal[0]) << c.mono << " " << c.lines;
    EXPECT_EQ(con->cursorEnd, c.normal[1]);
    SSSCUR(0);
    EXPECT_EQ(con->cursorStart, c.block[0]);
    EXPECT_EQ(con->cursorEnd, c.block[1]);
    int row, column, start, end;
    GETCUR(row, column, start, end);
    EXPECT_EQ(start, c.block[0]);
    EXPECT_EQ(end, c.block[1]);
    platform::setConsole(std::move(previous));
  }
  ZOR().screenLines = 25;
}

// isega and maxscr are the values expected while the screen still has 25 lines.
struct LinesCase {
  int terminalRows;
  bool mono;
  int isega, maxscr, longScreen;  // longScreen: the count SETSCR (1) gives
};

// A colour terminal gets 43 lines from 43 rows on and 50 from 50 rows on; with fewer rows, or on a
// mono adapter, SETSCR(1) stays at 25. MAXSCR gives 43 even where 50 lines can be set.
TEST(ScreenLinesTest, LongScreensOnlyWhenTheTerminalHasTheRows) {
  const LinesCase cases[] = {
      {25, false, 0, 25, 25}, {42, false, 0, 25, 25}, {43, false, 24, 43, 43},
      {49, false, 24, 43, 43}, {50, false, 24, 43, 50}, {60, false, 24, 43, 50},
      {60, true, 0, 25, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.terminalRows << " rows, mono " << c.mono);
    auto backend = std::make_unique<platform::HeadlessConsole>(c.terminalRows, 80, c.mono);
    auto* con = backend.get();
    auto previous = platform::setConsole(std::move(backend));
    testing::resetScreenState();
    EXPECT_EQ(ISEGA(), c.isega);
    EXPECT_EQ(ScreenLines(), 25);
    EXPECT_EQ(MAXSCR(), c.maxscr);

    // Setting a mode blanks the screen, so this text surviving SETSCR(0) shows that no mode was
    // set.
    CUPST(1, 1, 3, "old");
    SETSCR(0);  // already 25 lines: nothing
    EXPECT_EQ(testing::rowText(con, 1), "old");
    SETSCR(1);
    EXPECT_EQ(ZOR().screenLines, c.longScreen);
    EXPECT_EQ(ZOR().screenLines2, c.longScreen);
    EXPECT_EQ(con->screenRows, c.longScreen);
    EXPECT_EQ(LINEND(0), c.longScreen);
    if (c.longScreen > 25) {
      EXPECT_EQ(ISEGA(), c.longScreen - 1);
      EXPECT_EQ(ScreenLines(), c.longScreen);
      EXPECT_EQ(con->cursorRow, c.longScreen);  // hidden below the last row
      SETSCR(0);
      EXPECT_EQ(ZOR().screenLines, 25);
      EXPECT_EQ(con->screenRows, 25);
      EXPECT_EQ(testing::rowText(con, 1), "");  // the mode set blanked the screen
    }
    platform::setConsole(std::move(previous));
  }
  ZOR().screenLines = ZOR().screenLines2 = 25;
}

TEST_F(ScreenTest, HescxxResults) {
  struct Case {
    std::uint16_t word;
    int result, key;
  };
  // The low byte is the character. If it is 0, the result is 1 and the key is the high byte, so
  // 3B00h gives 59; Esc gives 2 and other characters 0.
  const Case cases[] = {{0x3B00, 1, 59}, {0x011B, 2, 27}, {0x1C0D, 0, 13}, {0x1E61, 0, 'a'}, {0x0000, 1, 0}};
  for (const auto& c : cases) {
    screen->pushKeys({c.word});
    int key = -1;
    EXPECT_EQ(HESCXX(key), c.result) << std::hex << c.word;
    EXPECT_EQ(key, c.key) << std::hex << c.word;
  }
  screen->pushKeys({0x3B00, 0x1E61});
  int ch = -1;
  // An extended key takes two calls, first 0 and then its scan code.
  NOEHOW(ch);
  EXPECT_EQ(ch, 0);
  NOEHOW(ch);
  EXPECT_EQ(ch, 59);
  NOEHOW(ch);
  EXPECT_EQ(ch, 'a');
  screen->pushKeys({0x1E61});
  // I16A1 looks at the next key without removing it, I16A0 takes it, and I16A1 gives -1 once none
  // is left.
  EXPECT_EQ(I16A1(), 0x1E61);
  EXPECT_EQ(I16A0(), 0x1E61);
  EXPECT_EQ(I16A1(), -1);
}

TEST_F(ScreenTest, BellTonesFollowTheStrength) {
  std::vector<std::pair<int, int>> tones;
  auto previous = setToneHook([&](int divisor, int length) { tones.emplace_back(divisor, length); });
  BELLC() = 0.5f;
  BELL();
  // The strength scales the length and not the pitch: 65520 * 0.5 = 32760.
  const std::vector<std::pair<int, int>> half = {{1720, 32760}, {880, 32760}, {440, 32760}, {220, 32760}, {1720, 32760}};
  EXPECT_EQ(tones, half);
  EXPECT_EQ(screen->bells, 1);

  tones.clear();
  BELLC() = 1.0f;
  BELL();
  ASSERT_EQ(tones.size(), 5u);
  EXPECT_EQ(tones[0].second, 65520);

  tones.clear();
  BELLC() = 0.0f;
  BEEP(3);
  EXPECT_TRUE(tones.empty());
  // Still the 2 from the two BELL calls: at strength 0, BEEP does not ring the console.
  EXPECT_EQ(screen->bells, 2);
  EXPECT_EQ(BATCH_(), 1);  // set even when silent

  BATCH_() = 0;
  BELLC() = 1.0f;
  BEEP(2);
  EXPECT_EQ(tones.size(), 10u);
  EXPECT_EQ(screen->bells, 4);
  BEEP(0);
  EXPECT_EQ(screen->bells, 4);
  setToneHook(previous);
}

TEST(ScreenClock, TimeIsReadAgainNearMidnight) {
  std::vector<platform::ClockReading> readings = {
      {2026, 12, 26, 6, 23, 59, 58, 10}, {2026, 12, 26, 6, 23, 59, 59, 99}, {2026, 12, 27, 0, 0, 0, 1, 50}};
  std::size_t next = 0;
  // Captures by reference, so the readings can be replaced below once next is back at 0. The last
  // reading repeats when the list runs out.
  auto previous = platform::setClockSource([&] { return readings[std::min(next++, readings.size() - 1)]; });
  // The two readings just before midnight are passed over, and the third, 1.50 seconds into the
  // new day, is the result.
  EXPECT_FLOAT_EQ(TIME(100.0f), 1.5f);
  EXPECT_EQ(next, 3u);

  readings = {{1999, 3, 4, 4, 13, 45, 30, 25}};
  next = 0;
  EXPECT_FLOAT_EQ(TIME(100.0f), 13 * 3600 + 45 * 60 + 30.25f);
  int y, mo, d, wd, h, mi, s, hu;
  GETDAT(y, mo, d, wd);
  GETTIM(h, mi, s, hu);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 19990304);
  EXPECT_EQ(wd, 4);
  EXPECT_EQ(h * 10000 + mi * 100 + s, 134530);
  EXPECT_EQ(hu, 25);
  // The clock stands still: the delay counts as one tick, never as a division by zero.
  EXPECT_FLOAT_EQ(TCLICK(100.0f), 245.0f);
  platform::setClockSource(previous);
}

TEST_F(ScreenTest, TeletypeOutputAndBits) {
  JUMPXY(79, 25);
  OUTCHV('a');
  OUTCHV('b');  // the cursor wraps past column 80 and the screen scrolls
  EXPECT_EQ(line(24).substr(78), "ab");
  EXPECT_EQ(line(25), "");
  OUTCHV('c');
  EXPECT_EQ(line(25), "c");
  // Carriage return moves the cursor to column 0 of the same row, and code 7 rings the bell.
  OUTCH(13);
  OUTCH(7);
  EXPECT_EQ(screen->cursorColumn, 0);
  EXPECT_EQ(screen->bells, 1);

  std::uint8_t b = 0;
  BITSET(b, 7);
  BITSET(b, 0);
  EXPECT_EQ(b, 0x81);
  BITCLR(b, 7);
  EXPECT_EQ(INTBIT(b, 0), 1);
  EXPECT_EQ(INTBIT(b, 7), 0);
  // Ends the program by throwing, which lets the test catch it and carry on.
  EXPECT_THROW(EXITIS(0x1D3), platform::ProgramExit);
}

TEST_F(ScreenTest, CommandShellDiskSpaceAndHandles) {
  EXPECT_EQ(ICOMM("/c exit 7"), 0);
  EXPECT_EQ(WAITIS(), 7);
  EXPECT_EQ(ICOMM("/C true"), 0);
  EXPECT_EQ(WAITIS(), 0);
  int freeClusters, totalClusters, bytesPerSector, sectorsPerCluster;
  GETDFS(0, freeClusters, totalClusters, bytesPerSector, sectorsPerCluster);
  EXPECT_EQ(bytesPerSector, 512);
  EXPECT_GT(totalClusters, 0);
  EXPECT_LE(freeClusters, totalClusters);
  unsetenv("ZOR_DRIVE_Q");
  // Drives count from A as 1, so 17 is Q. With no setting for it, failure shows as FFFFh sectors
  // per cluster.
  GETDFS(17, freeClusters, totalClusters, bytesPerSector, sectorsPerCluster);
  EXPECT_EQ(sectorsPerCluster, 0xFFFF);
  // Set beforehand so that the 0 below shows the call cleared it.
  FERROR() = 6;
  CloseFile(2);  // a standard handle stays open
  EXPECT_EQ(FERROR(), 0);
}

}  // namespace
}  // namespace zor
