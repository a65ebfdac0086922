/*
 * Scripts key words and mouse states onto a headless console, runs the key reader and the routines
 * around it, and checks the returned bytes, the recorded screens and the shared blocks. Most cases
 * go through one helper that queues a script, makes a given number of reader calls and fails if
 * keys are left over. The hooks, service switches, last character, kept mouse position and Scroll
 * Lock flag live in blocks shared by the whole library, so each test starts from a fixture that
 * puts them back. Names, fields and status words that the reader reaches by numeric address are
 * placed in the far-memory arena.
 */
#include "library/noecho.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/editln.h"
#include "library/filmem.h"
#include "library/windows.h"
#include "library/szorx.h"
#include "library/zorblk.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"

namespace zor {
namespace {

using testing::pushScript;

class KeyReaderTest : public testing::ScriptedTest {
 protected:
  // The base setup runs first, then the blocks are overwritten. They are not members of the
  // fixture, so a hook or mouse position set by one test could otherwise steer the next one.
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    MOUSE() = MouseBlock{};
    ZOR().moduleOptions[13] = 0;
  }
  // The bytes of `calls` NOECHO calls over the script.
  std::vector<int> read(const char* script, int calls) {
    // The script must be queued before the calls start. The call count has to match the bytes the
    // keys yield, not the keys themselves: <F1> is one key word but takes two calls.
    pushScript(screen, script);
    return testing::noechoBytes(screen, script, calls);
  }
  // Service numbers count from 1, so service 9 is switched in services[8]. Passing 0 would write
  // before the array.
  void services(int k, bool on) { FNOECH().services[k - 1] = on ? kServiceOn : 0; }
  // The hooks hold 32-bit far addresses, so the word must lie in the arena and not on the C++
  // stack. Asking for the block by type gives the same word again, which is how later checks read
  // what the reader wrote there.
  Linear wordInArena() { return linearOf(arenaBlock<StatusWord>().value); }

  struct StatusWord {
    std::int16_t value;
  };
};

using Bytes = std::vector<int>;

TEST_F(KeyReaderTest, OneByteACall) {
  struct Case {
    const char* script;
    Bytes bytes;
  };
  // A key word with a zero low byte comes out in two calls, first 0 and then the high byte. F1 is
  // 0x3B00 and gives 0, 59; Ctrl-Left is 0x7300 and gives 0, 115, after which the plain 'x' takes
  // a single call.
  const Case cases[] = {
      {"a", {'a'}},
      {"<Enter>", {13}},
      {"<F1>", {0, 59}},
      {"<CtrlLeft>x", {0, 115, 'x'}},
      {"<Up><Down>", {0, 72, 0, 80}},
      {"<F9>", {0, 67}},          // the hot-key window is off
      {"<F10>", {0, 68}},         // no variable field
  };
  for (const auto& k : cases) EXPECT_EQ(read(k.script, static_cast<int>(k.bytes.size())), k.bytes) << k.script;
}

TEST_F(KeyReaderTest, BreakKeysGoToTheInterruptQuestion) {
  // Answered no: the next key is read.
  EXPECT_EQ(read("<CtrlC>n<Break>na", 1), Bytes{'a'});
  EXPECT_EQ(screen->bells, 2);
  NOCHXX().idle = 0;                                 // a progress bar runs
  // The script holds no answer this time: with idle at 0 the break comes back at once as 255.
  // READKM reports the same event through its result, 1, instead of a byte.
  EXPECT_EQ(read("<CtrlC>", 1), Bytes{255});
  std::uint16_t word = 1;
  pushScript(screen, "<Break>");
  EXPECT_EQ(READKM(word), 1);
  NOCHXX().idle = 1;
}

TEST_F(KeyReaderTest, EachCallNotesScrollLockAndClearsTheMarks) {
  screen->shift = 0x10;
  BATCH_() = 1;
  FERROR() = 5;
  read("a", 1);
  EXPECT_EQ(ZOR().moduleOptions[13], 1);
  EXPECT_EQ(BATCH_(), 0);
  EXPECT_EQ(FERROR(), 0);
  // The second read shows that the flag follows the shift state on each call and does not stay set
  // once Scroll Lock is off.
  screen->shift = 0;
  read("a", 1);
  EXPECT_EQ(ZOR().moduleOptions[13], 0);
}

TEST_F(KeyReaderTest, CtrlEndReviewsMacrosOrSaysNotAvailable) {
  services(2, true);
  EXPECT_EQ(read("<CtrlEnd>xq", 1), Bytes{'q'});  // "x" ends the review
  services(2, false);
  console->shots.clear();
  EXPECT_EQ(read("<CtrlEnd>xq", 1), Bytes{'q'});  // "x" took the message away
  // One screen is recorded per key taken, as it stood before that key. Shot 0 precedes Ctrl-End,
  // shot 1 has the message up while "x" is awaited, and shot 2 precedes "q".
  ASSERT_EQ(console->shots.size(), 3u);
  EXPECT_EQ(console->shots[1].row(25).find(" This option not available now"), 0u);
}

TEST_F(KeyReaderTest, HotKeysAreGatedByHooksAndServices) {
  Linear status = wordInArena();
  struct Case {
    const char* name;
    bool f9On;
    bool fileHook, variableHook;
    const char* script;
    Bytes bytes;
  };
  // A nonzero hook means the cursor is in that kind of field. F9 opens its window when service 9
  // is on and both hooks are zero; otherwise its two bytes pass through. The F10 row with both
  // hooks set shows that the file hook wins over the variable hook. Esc in the F9 window lets the
  // same call go on to the next key, while Esc after F1 is returned as 255.
  const Case cases[] = {
      {"F9 opens the window", true, false, false, "<F9><Esc>q", {'q'}},
      {"F9 off", false, false, false, "<F9>", {0, 67}},
      {"F9 in a file field", true, true, false, "<F9>", {0, 67}},
      {"F9 in a variable field", true, false, true, "<F9>", {0, 67}},
      {"F1 outside a file field", true, false, false, "<F1>", {0, 59}},
      {"F1 in a file field: nothing chosen", true, true, false, "<F1><Esc>", {255}},
      {"F10 in a file field", true, true, true, "<F10>", {0, 68}},
      {"F10 outside a variable field", true, false, false, "<F10>", {0, 68}},
  };
  for (const auto& k : cases) {
    services(9, k.f9On);
    FNOECH().fileHook = k.fileHook ? static_cast<std::int32_t>(status) : 0;
    FNOECH().variableHook = k.variableHook ? static_cast<std::int32_t>(status) : 0;
    EXPECT_EQ(read(k.script, static_cast<int>(k.bytes.size())), k.bytes) << k.name;
  }
}

// Variable names VAR01.. in far memory, 8 characters each.
Linear makeNames(int count) {
  // The size is passed in 16-byte units, rounded up: 12 names need 96 bytes, and (96 + 15) / 16 =
  // 6. The caller owns the block and must release it with MFREE.
  Linear names = MALLOC((count * 8 + 15) / 16);
  for (int k = 1; k <= count; ++k) {
    char name[16];
    // Taking k modulo 100 keeps the number at two digits, so a name is 3 + 2 + 3 = 8 characters.
    // The copy below leaves out the terminator, because names are found by their 8-byte stride.
    std::snprintf(name, sizeof name, "VAR%02d   ", k % 100);
    platform::arena().copyIn(names + static_cast<Linear>((k - 1) * 8), name, 8);
  }
  return names;
}

class VariableListTest : public KeyReaderTest {
 protected:
  // The reader's blocks are cleared by the inherited setup, so the name list and hook must be
  // filled in after it. The field address stays 0 here; tests that call the reader directly set it
  // themselves.
  void SetUp() override {
    KeyReaderTest::SetUp();
    names = makeNames(12);
    ZOR().moduleOptions[3] = 12;
    FNOECH().namesAddress = static_cast<std::int32_t>(names);
    FNOECH().variableHook = static_cast<std::int32_t>(wordInArena());
    arenaBlock<StatusWord>().value = 0;
    std::memcpy(arenaBlock<Field>().text, "old       ", 10);
  }
  void TearDown() override {
    MFREE(names);
    KeyReaderTest::TearDown();
  }
  struct Field {
    char text[10];
  };
  std::string field() const { return std::string(arenaBlock<Field>().text, 10); }
  Linear names = 0;
};

TEST_F(VariableListTest, F10ChoosesAVariableForTheField) {
  FNOECH().fieldAddress = static_cast<std::int32_t>(linearOf(arenaBlock<Field>().text));
  CUPST(25, 1, 5, "under");
  // Right, Down: the second column of the second row, variable 10; the scan code that
  // follows is 0.
  console->shots.clear();
  // The 12 names stand eight to a row. From item 1, Right goes to 2 and Down adds a row of eight,
  // giving 10.
  EXPECT_EQ(read("<F10><Right><Down><Enter>", 2), (Bytes{0, 0}));
  // A double-framed box of two rows of names at the bottom, titled on its top row.
  ASSERT_EQ(console->shots.size(), 4u);
  const auto& shot = console->shots[1];
  EXPECT_EQ(testing::cells(shot.row(22), 1, 2), "\u2554\u2550");
  EXPECT_EQ(testing::cells(shot.row(22), 30, 21), "  V A R I A B L E S  ");
  EXPECT_EQ(testing::cells(shot.row(23), 1, 15), "\u2551    VAR01    V");
  EXPECT_EQ(testing::cells(shot.row(24), 1, 15), "\u2551    VAR09    V");
  EXPECT_EQ(testing::cells(shot.row(25), 1, 2), "\u255A\u2550");
  // The field receives the variable's number, not its name, right-aligned in three characters with
  // blanks after it, so nothing of "old" remains.
  EXPECT_EQ(field(), " 10       ");
  EXPECT_EQ(arenaBlock<StatusWord>().value, 4);
  EXPECT_EQ(line(25), "under");  // the box is gone
}

TEST_F(VariableListTest, EscLeavesTheFieldAlone) {
  FNOECH().fieldAddress = static_cast<std::int32_t>(linearOf(arenaBlock<Field>().text));
  EXPECT_EQ(read("<F10><Esc>", 1), Bytes{255});
  EXPECT_EQ(field(), "old       ");
  EXPECT_EQ(arenaBlock<StatusWord>().value, 0);
}

TEST_F(VariableListTest, FieldEditorTakesTheChoiceAsEnter) {
  char* text = arenaBlock<Field>().text;
  // The Enter in the script is used up by the list. The editor still finishes with key 13, and the
  // field address, not set by this test, shows that the editor supplies its own text to the list.
  pushScript(screen, "<F10><Right><Enter>");
  int mode = 0, key = 0, c = 1, e = 0;
  EDITLM(mode, key, 3, 1, text, 10, 10, c, e);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(field(), "  2       ");
  EXPECT_EQ(line(3), "  2");
}

TEST_F(KeyReaderTest, ListWindowLaysOutItemsAlongRows) {
  Linear names = makeNames(12);
  CADREB(20, 1, 80, 4, 2);
  pushScript(screen, "<Right><Down><Enter>");
  int selection = 0;
  REVMEM(20, 1, 80, 4, static_cast<std::int32_t>(names), 8, 12, selection);
  EXPECT_EQ(selection, 10);
  // Eight columns 9 apart, centred: the first at column 6.
  auto row = [](int first, int last) {
    // Index 0 of the inner text is screen column 2, so index 4 is column 6. Item 10 is second in
    // its row and starts at column 6 + 9 = 15, where the highlight is checked below.
    std::string cells(78, ' ');
    for (int k = first; k <= last; ++k) cells.replace(static_cast<std::size_t>(4 + (k - first) * 9), 5, "VAR" + std::to_string(100 + k).substr(1));
    return "\u2551" + cells + "\u2551";
  };
  EXPECT_EQ(line(21), row(1, 8));
  EXPECT_EQ(line(22), row(9, 12));
  EXPECT_EQ(attrs(22, 15, 8), "7171717171717171");  // highlight
  EXPECT_EQ(attrs(22, 6, 8), "1717171717171717");

  // Continued where it was left; a move below the last item lands on the last item.
  pushScript(screen, "<Up><Right><Right><Right><Right><Down> ");
  // Starting from 10, Up gives 2, four Rights give 6, and Down would give 14, which is cut to 12.
  // The space bar ends the choice with a negative number, where Enter gives a positive one.
  REVMEM(20, 1, 80, 4, static_cast<std::int32_t>(names), 8, 12, selection);
  EXPECT_EQ(selection, -12);
  pushScript(screen, "<Del>x<Esc>");  // Del counts only when LASTCH was negative on entry
  REVMEM(20, 1, 80, 4, static_cast<std::int32_t>(names), 8, 12, selection);
  EXPECT_EQ(selection, 0);
  LASTCH() = -1;
  pushScript(screen, "<Home><Del>");
  REVMEM(20, 1, 80, 4, static_cast<std::int32_t>(names), 8, 12, selection);
  EXPECT_EQ(selection, 1);
  MFREE(names);
}

TEST_F(KeyReaderTest, ListWindowScrolls) {
  Linear names = makeNames(30);
  pushScript(screen, "<Down><Down><Down><Enter>");
  int selection = 0;
  // Three Downs from item 1 pass 9 and 17 and reach 25, in the fourth row of names. The height of
  // 4 leaves two inner rows, so the window has moved down to show the rows starting at 17 and 25.
  REVMEM(20, 1, 80, 4, static_cast<std::int32_t>(names), 8, 30, selection);
  EXPECT_EQ(selection, 25);
  EXPECT_EQ(line(21).substr(5, 5), "VAR17");
  EXPECT_EQ(line(22).substr(5, 5), "VAR25");
  MFREE(names);
}

TEST_F(KeyReaderTest, MouseMotionBecomesArrowKeys) {
  struct Case {
    int keptX, keptY, column, row, divisor, code;
  };
  // Positions are kept in units of 8 per cell, so column 40 is 320 and row 12 is 96. On a diagonal
  // the scaled steps are compared, not the raw units: with 80 left and 50 up, 80 / 75 = 1 and 50 /
  // 25 = 2, so Up wins although the sideways distance is longer.
  const Case cases[] = {
      {320, 126, 40, 12, 5, scan::Up},     // up 30 units: 30 / 25 = 1
      {390, 96, 40, 12, 5, 0},             // left 70 units: 70 / 75 = 0
      {400, 96, 40, 12, 5, scan::Left},
      {240, 96, 40, 12, 5, scan::Right},
      {320, 46, 40, 12, 5, scan::Down},
      {400, 46, 40, 12, 5, scan::Down},    // left and more down
      {400, 146, 40, 12, 5, scan::Up},     // left and more up
      {160, 110, 40, 12, 5, scan::Right},  // right and less up
      {240, 146, 40, 12, 5, scan::Up},
      {323, 96, 40, 12, 1, scan::Left},
  };
  auto& mouse = screen->mouseState;
  mouse.present = true;
  for (const auto& k : cases) {
    LXLY01().x = static_cast<std::int16_t>(k.keptX);
    LXLY01().y = static_cast<std::int16_t>(k.keptY);
    MOUSE().horizontalDivisor = MOUSE().verticalDivisor = static_cast<std::int16_t>(k.divisor);
    mouse.column = k.column;
    mouse.row = k.row;
    EXPECT_EQ(M_MOOV(), k.code << 8) << k.keptX << "," << k.keptY;
    if (k.code) {
      EXPECT_EQ(LXLY01().x, k.column * 8);
      EXPECT_EQ(M_MOOV(), 0);  // the new position is kept
    }
  }
}

TEST_F(KeyReaderTest, MotionCountsFromWhereTheBufferWasCleared) {
  auto& mouse = screen->mouseState;
  mouse.present = true;
  mouse.column = 3;
  mouse.row = 20;
  mouse.pressCount[0] = 1;
  CLARKB();  // drops the press too
  EXPECT_EQ(LXLY01().x, 24);
  EXPECT_EQ(LXLY01().y, 160);
  // A zero shows both effects of clearing: the pending press yields no key, and the mouse position
  // at that moment has become the origin for later motion.
  EXPECT_EQ(M_MOOV(), 0);
}

TEST_F(KeyReaderTest, MouseButtonsBecomeKeys) {
  struct Case {
    int buttons, left, right;
    std::uint16_t word;
  };
  // The words are those of real keys: a left press gives Space, two give PgDn, a right press gives
  // Enter, two give PgUp, and both buttons give Esc. Buttons still held down count even with no
  // press recorded.
  const Case cases[] = {
      {0, 1, 0, 0x3920}, {0, 2, 0, 0x5100}, {0, 0, 1, 0x1C0D},
      {0, 0, 2, 0x4900}, {0, 1, 1, 0x011B}, {3, 0, 0, 0x011B},
      {1, 0, 0, 0x3920},
  };
  auto& mouse = screen->mouseState;
  mouse.present = true;
  for (const auto& k : cases) {
    mouse.buttons = k.buttons;
    mouse.pressCount[0] = k.left;
    mouse.pressCount[1] = k.right;
    mouse.column = 10;
    mouse.row = 3;
    // The press decides the word although the mouse has also moved from the kept position; that
    // position is updated all the same.
    EXPECT_EQ(M_MOOV(), k.word) << k.buttons << " " << k.left << " " << k.right;
    EXPECT_EQ(LXLY01().x, 80);
    EXPECT_EQ(LXLY01().y, 24);
  }
}

TEST_F(KeyReaderTest, MouseKeysComeWhileNoKeyWaits) {
  screen->mouseState.present = true;
  MOUSE().present = 1;
  screen->mouseState.pressCount[1] = 1;
  pushScript(screen, "a");
  // Makes the console report a waiting key, so the click and the "a" compete. The click is not
  // lost: it is delivered by the next read, whose script is empty.
  console->typedAhead = 1;
  std::uint16_t word = 0;
  EXPECT_EQ(READKM(word), 0);
  EXPECT_EQ(word, 0x1E61);  // a waiting key comes first
  EXPECT_EQ(MOUSE().lastWasMouse, 0);
  EXPECT_EQ(read("", 1), Bytes{13});  // then the right click
  EXPECT_EQ(MOUSE().lastWasMouse, 1);
}

TEST_F(KeyReaderTest, StartupSwitchesSetTheServiceBytes) {
  INISWI(0x37E);  // bits 1-6, 8 and 9
  // Bit k of the switches sets byte k - 1. Bits 7 and 10 are clear in 0x37E, hence the zeros in
  // the seventh and tenth places.
  const std::uint8_t expected[10] = {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0, 0x81, 0x81, 0};
  EXPECT_EQ(std::memcmp(FNOECH().services, expected, 10), 0);
  EXPECT_TRUE(serviceOn(9));
  EXPECT_FALSE(serviceOn(10));
}

TEST_F(KeyReaderTest, InformWritesTwoRows) {
  std::string text = std::string(40, 'a') + "bbbb";
  // The text is split after 40 characters, leaving four for the second row, and both rows start in
  // column 2.
  INFORM(44, text.c_str());
  EXPECT_EQ(line(2), " " + std::string(40, 'a'));
  EXPECT_EQ(line(3), " bbbb");
}

}  // namespace
}  // namespace zor
