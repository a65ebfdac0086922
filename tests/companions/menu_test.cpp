// The menu shell: row and item rules, the user menu, start option and column moves as tables;
// the screen as text; key scripts to the item chosen; the missing program; the hand-over and
// the stop routine with what they leave in conf_zor.
#include <gtest/gtest.h>

#include "library/brkcap.h"
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "companions/menu/letters.h"
#include "companions/menu/menu.h"
#include "library/conf.h"
#include "library/szorqj.h"
#include "library/szorx.h"
#include "library/zorblk.h"
#include "library/zorerr.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace {

using namespace zor::menu;
using zor::testing::TempDir;

// High byte scan code, low byte character: Enter is 1Ch with 0Dh. The arrow and paging keys have
// no character, so their low byte is 0, and a shift right by 8 gives the scan code alone.
constexpr std::uint16_t kDown = 0x5000, kUp = 0x4800, kLeft = 0x4B00, kRight = 0x4D00, kPgUp = 0x4900,
                        kPgDn = 0x5100, kHome = 0x4700, kEnd = 0x4F00, kEnter = 0x1C0D, kEsc = 0x011B,
                        kSpace = 0x3920, kCtrlC = 0x2E03, kBreak = 0x0000;

// n cells of one attribute, as HeadlessConsole::attributes shows them.
std::string cells(const char* hex, int n) {
  // Each cell is two hex digits, so n cells make 2n characters; offsets into an attribute string
  // are doubled for the same reason.
  std::string s;
  for (int i = 0; i < n; ++i) s += hex;
  return s;
}

// Text goes through keyWordOf one character at a time; keys without a character are given in
// "then" as ready words and follow the text.
std::vector<std::uint16_t> typed(const std::string& text, std::vector<std::uint16_t> then = {}) {
  std::vector<std::uint16_t> words;
  for (unsigned char c : text) words.push_back(zor::platform::keyWordOf(c));
  words.insert(words.end(), then.begin(), then.end());
  return words;
}

TEST(MenuRows, ItemsAndRowsConvertBothWays) {
  // Rows count down the left column, 1 to 18, then down the right one, 19 to 36. Blank rows push
  // the items along: row 2 is blank, so item 2 is on row 3, and by item 29 seven blanks have added
  // up to row 36.
  const std::pair<int, int> cases[] = {{1, 1},   {2, 3},   {3, 4},   {6, 7},   {7, 9},   {10, 12},
                                       {11, 14}, {15, 18}, {16, 19}, {17, 20}, {18, 22}, {20, 24},
                                       {21, 26}, {23, 28}, {24, 31}, {29, 36}};
  for (const auto& [item, row] : cases) {
    EXPECT_EQ(ItemToRow(item), row) << item;
    EXPECT_EQ(RowToItem(row), item) << row;
  }
  for (int item = 1; item <= 29; ++item) {
    EXPECT_EQ(RowToItem(ItemToRow(item)), item);
    EXPECT_NE(RowText(ItemToRow(item))[0], 0) << item;
  }
  // 36 rows less 29 items leaves 7 blank ones: 2, 8, 13, 21, 25, 29 and 30.
  int empty = 0;
  for (int row = 1; row <= kRows; ++row) empty += RowText(row)[0] == 0;
  EXPECT_EQ(empty, 7);
}

TEST(MenuRows, DescriptionsAreNineLinesOfAtMost24) {
  // Index 0 is the text about the user menu itself, shown before any key; 1 to 29 belong to the
  // items. Nine lines of 24 fill the INFO box: its inside is 25 wide and the first column stays
  // blank.
  for (int index = 0; index <= 29; ++index)
    for (int line = 0; line < 9; ++line) EXPECT_LE(std::strlen(Description(index)[line]), 24u) << index << "/" << line;
  EXPECT_STREQ(Description(3)[1], "breakdown tables, cor-");
  EXPECT_STREQ(Description(0)[8], "module (option 6).");
}

TEST(MenuUser, ListFromTheModuleTable) {
  // A count of zero or less gives the default list. Items above 29 are dropped, at most eight are
  // kept in the order given, and when nothing is left, as with {30, 31}, the default list comes
  // back.
  const struct {
    int count;
    std::vector<int> items;
    std::vector<int> shown;
  } cases[] = {
      {0, {}, {1, 3, 4, 5, 7, 16, 24, 2}},
      {-3, {}, {1, 3, 4, 5, 7, 16, 24, 2}},
      {3, {29, 3, 1}, {29, 3, 1}},
      {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {5, {30, 1, 32, 31, 2}, {1, 2}},
      {2, {30, 31}, {1, 3, 4, 5, 7, 16, 24, 2}},
  };
  for (const auto& c : cases) {
    int items[10] = {};
    std::copy(c.items.begin(), c.items.end(), items);
    EXPECT_EQ(UserItems(c.count, items), c.shown) << c.count;
  }
}

TEST(MenuUser, StartOptionFromTheItemWord) {
  // Options are numbered through both menus: first the u user entries, then the 36 main rows as u
  // + row.
  Layout eight = MakeLayout({1, 3, 4, 5, 7, 16, 24, 2});
  Layout one = MakeLayout({5});
  // A user entry goes before the main row of the same item: item 3 is option 2 here, not 8 + 4.
  // Item 6 has no user entry and sits on row 7, so it gives 8 + 7 = 15. Zero, negative numbers and
  // items past 29 fall back to option 1.
  const struct {
    const Layout* layout;
    int item, option;
  } cases[] = {{&eight, 0, 1},  {&eight, 3, 2},       {&eight, 2, 8},  {&eight, 6, 8 + 7},
               {&eight, 29, 44}, {&eight, 30, 1},     {&eight, -1, 1}, {&one, 5, 1},
               {&one, 3, 1 + 4}, {&one, 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(StartOption(*c.layout, c.item), c.option) << c.item;
}

TEST(MenuUser, ColumnMoves) {
  Layout eight = MakeLayout({1, 3, 4, 5, 7, 16, 24, 2});  // u = 8: left rows 9..26, right 27..44
  Layout one = MakeLayout({5});                           // u = 1: left 2..19, right 20..37
  // Left and right keep the height and go round the three columns; a blank target row passes on to
  // the next one. From 34, the 8th row of the right column, left aims at 16, which is blank main
  // row 8, and lands on 17. The user menu is shorter, so a move into it stops at its last entry:
  // 44 goes right to 8. PgUp and PgDn go to the ends of the same column. The 0 for the down key
  // says that it is no column move.
  const struct {
    const Layout* layout;
    int scan, from, to;
  } cases[] = {
      {&eight, kPgUp >> 8, 5, 1},    {&eight, kLeft >> 8, 3, 30},  // row 21 is empty: on to row 22
      {&eight, kRight >> 8, 3, 11},  {&eight, kPgDn >> 8, 3, 8},
      {&eight, kRight >> 8, 2, 11},  {&eight, kLeft >> 8, 8, 34},
      {&eight, kPgUp >> 8, 12, 9},   {&eight, kLeft >> 8, 12, 4},          {&eight, kRight >> 8, 12, 30},
      {&eight, kPgDn >> 8, 12, 26},  {&eight, kRight >> 8, 26, 44},        {&eight, kPgUp >> 8, 40, 27},
      {&eight, kLeft >> 8, 40, 22},  {&eight, kRight >> 8, 28, 2},         {&eight, kRight >> 8, 44, 8},
      {&eight, kPgDn >> 8, 30, 44},  {&eight, kLeft >> 8, 34, 17}, {&one, kRight >> 8, 21, 1},
      {&one, kLeft >> 8, 5, 1},      {&one, kPgDn >> 8, 1, 1},             {&eight, kDown >> 8, 3, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ColumnMove(*c.layout, c.scan, c.from), c.to) << "scan " << c.scan << " from " << c.from;
}

// A keyboard whose buffer looks empty to a peek, so the start-up's flush leaves the keys.
class QuietKeys : public zor::platform::HeadlessConsole {
 public:
  explicit QuietKeys(int rows = 25) : HeadlessConsole(rows) {}
  int peekKey() override { return -1; }
};

// Fixture for the tests that run the menu on a screen in memory. Keys are queued beforehand; when
// they run out the next read throws KeysExhausted, which stops the menu with its screen as it
// stands, ready to be looked at.
class MenuScreen : public zor::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    auto quiet = std::make_unique<QuietKeys>();
    // The raw pointer is taken before the move; the installed console owns the object from then
    // on.
    screen = quiet.get();
    fixtureConsole_ = zor::platform::setConsole(std::move(quiet));
    // Runs after the console is swapped, so that what it sets up meets the quiet one. The module
    // table and exit status are then cleared, so no test starts from the user menu or item word of
    // another.
    zor::INPRI();
    zor::testing::resetScreenState();
    zor::clearModuleTable();
    zor::ZOR().exitStatus = 0;
  }
  void TearDown() override {
    // The hook, the question and the SZORQJ block are global and outlive a test. They are reset
    // here, the block by building a new one in place, before the base class takes down the rest.
    zor::setEndHook(nullptr);
    zor::setBreakQuestion(nullptr);
    new (&zor::SZORQJ()) zor::SzorqjBlock();
    HeadlessTest::TearDown();
  }
  // Keeps the base fixture's console alive while the quiet one stands in for it.
  std::unique_ptr<zor::platform::Console> fixtureConsole_;
  // Every item's program file in the current directory.
  void installAll() {
    for (int item = 1; item <= 29; ++item) {
      std::string stem = zor::ProgramFile(item);
      // Cuts the four characters of ".exe": the programs are installed under their bare stems.
      stem = stem.substr(0, stem.size() - 4);
      TempDir::write(stem, "#!/bin/sh\n");
      ::chmod(stem.c_str(), 0755);
    }
  }
  std::string row(int r) const { return zor::testing::rowText(screen, r); }

  // A fresh directory for each test, so conf_zor and the program files of one are not seen by the
  // next.
  TempDir dir;
};

const char* const kMenuScreen =
    "┌─────────────────────────┐┌───────────────────────────────────────────────────┐\n"
    "│        USER MENU        ││                     MAIN MENU                     │\n"
    "├─────────────────────────┤├───────────────────────────────────────────────────┤\n"
    "│ d - Data management     ││ d - Data management      a - ANOVA/MANOVA         │\n"
    "│ b - Basic statistics    ││                          i - dIscriminant anal.   │\n"
    "│ n - Nonparametrics      ││ g - ZOR:GRAPHICS                                  │\n"
    "│ t - Tables and banners  ││ b - Basic statistics     l - Log-linear analysis  │\n"
    "│ r - linear Regression   ││ n - Nonparametrics       v - surVival I (descr)   │\n"
    "│ a - ANOVA/MANOVA        ││ t - Tables and banners   w - survival II (regr)   │\n"
    "│ 1 - ZOR:PLOTWEAVER      ││ y - analYtic diagrams                             │\n"
    "│ g - ZOR:GRAPHICS        ││                          q - Quality control      │\n"
    "└─────────────────────────┘│ r - linear Regression    p - Process analysis     │\n"
    "┌───────── INFO ──────────┐│ o - nOnlinear models     x - eXperimental design  │\n"
    "│ USER MENU contains a    ││ s - time Series                                   │\n"
    "│ selection of the most   ││ h - distributed lags                              │\n"
    "│ often used ZOR programs ││                          1 - ZOR:PLOTWEAVER       │\n"
    "│ grouped together for    ││ f - Factor analysis      2 - vastroll manager     │\n"
    "│ quick access.           ││ k - cluster analysis     3 - statistical advisor  │\n"
    "│                         ││ c - Canonical analysis   4 - command language     │\n"
    "│ To configure USER MENU  ││ m - Multidim. scaling    5 - matrix editor        │\n"
    "│ use the customization   ││ e - itEm analysis        6 - customize ZOR        │\n"
    "│ module (option 6).      ││                                                   │\n"
    "└─────────────────────────┘└──────────── <space>-execute  <esc>-exit  F9-help ─┘\n";

TEST_F(MenuScreen, BoxesInfoHintAndStatusLine) {
  std::int16_t item = 0;
  // No key is queued, so the menu draws itself and throws at its first read.
  EXPECT_THROW(RunMenu(item), zor::platform::KeysExhausted);
  EXPECT_EQ(screen->text(1, 23), kMenuScreen);
  EXPECT_EQ(row(24), "");
  // Runs of digits read as "#": the memory figures depend on the machine.
  std::string status;
  // A digit is dropped when the text so far already ends in "#": 640K becomes #K, whatever the
  // number of digits.
  for (char c : row(25)) {
    bool digit = c >= '0' && c <= '9';
    if (!digit || status.empty() || status.back() != '#') status += digit ? '#' : c;
  }
  EXPECT_EQ(status, " ZOR:VELANDRIKA            Available memory, conv: #K  exp: #K ext: #K") << row(25);
  // The expanded memory figure is checked apart, since the folding above would hide its value; it
  // must be 0.
  EXPECT_NE(row(25).find("exp: 0K ext: "), std::string::npos) << row(25);
  EXPECT_EQ(screen->attributes(25), cells("17", 80));
  // The highlight on user entry 1 in reverse (07h), from the blank before to the blank after.
  EXPECT_EQ(screen->attributes(4).substr(2 * 1, 2 * 21), cells("07", 21));
  // Hot letter of an option not highlighted in the hot-letter attribute, the rest normal.
  EXPECT_EQ(screen->attributes(5).substr(2 * 2, 6), "747070");
  // A box character is three bytes in UTF-8, hence the length 3 for one corner.
  EXPECT_EQ(screen->text(23, 23).substr(0, 3), "└");
  EXPECT_EQ(screen->keys.size(), 0u);
  EXPECT_EQ(screen->cursorRow, 25);
}

TEST_F(MenuScreen, DescriptionFollowsTheCursorAfterTheFirstKey) {
  screen->pushKeys({kDown});
  std::int16_t item = 0;
  EXPECT_THROW(RunMenu(item), zor::platform::KeysExhausted);
  EXPECT_EQ(row(14), "│ Descriptive statistics, ││ s - time Series                                   │");
  EXPECT_EQ(row(22), "│ graphs                  ││                                                   │");
}

TEST_F(MenuScreen, KeyScriptsChooseItems) {
  installAll();
  // Start is the default user menu, 1 3 4 5 7 16 24 2, so two downs and space choose entry 3, item
  // 4. Right from entry 1 goes to main row 1, and down from there skips blank row 2 to row 3, item
  // 2. A hot letter chooses at once, which is why the Enter after S stays unread.
  const struct {
    std::int16_t word;
    std::vector<std::uint16_t> keys;
    int item;
    std::size_t left = 0;           // keys not read
  } cases[] = {
      {0, typed("b"), 3},
      {0, typed("B"), 3},
      {0, typed("6"), 29},
      {0, typed("1"), 24},
      {0, typed("JD"), 1},            // J does nothing
      {0, typed("juzZUs"), 9},        // j, u, z and their capitals do nothing
      {0, typed("S", {kEnter}), 9, 1},  // S as s: chosen at once
      {0, {kEnter}, 1},
      {0, {kDown, kDown, kSpace}, 4},
      {0, {kUp, kEnter}, 29},         // wraps to the last row of the right column
      {0, {kEnd, kEnter}, 29},
      {0, {kDown, kHome, kEnter}, 1},
      {0, {kRight, kEnter}, 1},
      {0, {kRight, kDown, kEnter}, 2},  // over the empty row 2
      {0, {kLeft, kEnter}, 16},
      {0, {kPgDn, kEnter}, 2},
      {0, {kRight, kRight, kLeft, kLeft, kEnter}, 1},
      {0, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter}, 1},  // on to the main menu
      {3, {kEnter}, 3},               // the user entry of the item word
      {6, {kEnter}, 6},               // not in the user menu: its main-menu row
  };
  for (const auto& c : cases) {
    // Assigned, not pushed: a script may leave keys behind, and they must not reach the next one.
    screen->keys.assign(c.keys.begin(), c.keys.end());
    // The word goes both ways: the item to start on goes in, the item chosen comes out. The return
    // value is 0 for a choice and 1 for Esc.
    std::int16_t item = c.word;
    EXPECT_EQ(SelectModule(item), 0) << c.item;
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(screen->keys.size(), c.left) << c.item;
  }
  for (int want = 1; want <= 29; ++want) {  // every item's hot letter, and its capital
    // The hot letter is the first character of the item's text. For the digits 1 to 6 toupper
    // changes nothing, so these are simply tried twice.
    for (char hot : {ItemText(want)[0], static_cast<char>(std::toupper(ItemText(want)[0]))}) {
      screen->keys.assign({zor::platform::keyWordOf(static_cast<unsigned char>(hot))});
      std::int16_t item = 0;
      EXPECT_EQ(SelectModule(item), 0) << hot;
      EXPECT_EQ(item, want) << hot;
    }
  }
  screen->keys.assign({kDown, kEsc});
  std::int16_t item = 0;
  EXPECT_EQ(SelectModule(item), 1);
}

TEST_F(MenuScreen, MissingProgramShowsTheFileAndGoesOn) {
  // Counted from here, so that bells rung during set-up do not matter.
  int bells = screen->bells;
  screen->pushKeys({0x2267 /* g */});
  std::int16_t item = 0;
  // The g is read and its program is missing; the exception comes from the wait for a key under
  // the message.
  EXPECT_THROW(RunMenu(item), zor::platform::KeysExhausted);
  EXPECT_EQ(row(25), " File zor_gra.exe not found.                                      press any key");
  EXPECT_EQ(screen->attributes(25), cells("47", 80));
  EXPECT_EQ(screen->bells, bells + 1);
  // The item is already set to 2 although its program could not be run.
  EXPECT_EQ(item, 2);
  // Space only ends the message and chooses nothing; Esc then leaves the menu, hence the 1.
  screen->keys.assign({0x2267, kSpace, kEsc});  // a key ends the message, the menu goes on
  item = 0;
  EXPECT_EQ(RunMenu(item), 1);
  EXPECT_EQ(row(25).substr(0, 16), " ZOR:VELANDRIKA ");
  // The loading text stays on the bottom border after the failed start. One column before the word
  // is taken along, because the text begins with a blank: 24 characters in all.
  EXPECT_EQ(row(23).substr(row(23).find("Loading") - 1, 24), " Loading ZOR module ... ");
}

TEST_F(MenuScreen, SystemProgramOfAModuleNameIsNotTaken) {
  std::filesystem::create_directories("sys");
  TempDir::write("sys/view", "#!/bin/sh\n");
  ::chmod("sys/view", 0755);
  // Copied into a string, since the setenv below may invalidate what getenv returned. The value is
  // put back afterwards because PATH belongs to the whole process.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.path() + "/sys:" + path).c_str(), 1);
  // An executable view does lie on PATH, yet the menu answers 0, not found. The launcher has the
  // same rule.
  EXPECT_EQ(FindProgram("view.exe"), 0);
  ::setenv("PATH", path.c_str(), 1);
}

// conf_zor line 5, word k (1-based) of the fourteen.
int confWord(int k) {
  std::string conf = TempDir::read("conf_zor");
  return std::stoi(conf.substr(4 * 81 + 5 * (k - 1), 5));
}

TEST_F(MenuScreen, HandOverKeepsTheScreenAndExits211PlusItem) {
  installAll();
  // Scan code 30h with "b", the hot letter of item 3.
  screen->pushKeys({0x3062});
  try {
    MNMAIN();
    // MNMAIN must leave by throwing ProgramExit; a plain return is a failure.
    FAIL() << "the menu did not end";
  } catch (const zor::platform::ProgramExit& e) {
    // 211 + 3, the code that the launcher's nextStep reads as item 3.
    EXPECT_EQ(e.code, 214);
  }
  EXPECT_EQ(confWord(10), 1);   // keep-screen word
  EXPECT_EQ(confWord(13), 3);   // item word
  EXPECT_NE(screen->text(23, 23).find(" Loading ZOR module ... "), std::string::npos);
}

TEST_F(MenuScreen, CursorStartsWhereConfZorPutsIt) {
  installAll();
  // Enter is the only key, so the item chosen shows where the cursor began. With {29, 16, 2} and
  // word 16 it is entry 2; with {29, 16} and word 5 there is no such entry, so it is the main row
  // of item 5.
  const struct {
    std::vector<int> user;          // the user menu written to conf_zor (empty: count 0)
    std::int16_t word;              // the item word written to conf_zor
    int item;                       // chosen by Enter
  } cases[] = {
      {{}, 0, 1},                     // the menu's own default list
      {{}, 3, 3},                     // a user entry holds the item
      {{}, 6, 6},                     // the main menu's row
      {{29, 16, 2}, 16, 16},
      {{29, 16, 2}, 0, 29},           // confirmed break: the first user entry
      {{29, 16}, 5, 5},
      {{30, 31, 7, 1, 2, 3, 4, 5, 6, 8}, 0, 7},  // items past 29 left out
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9, 9},   // entry 9 is not shown: the main menu's row
      {{1, 2}, 40, 1},                // no such item
  };
  for (const auto& c : cases) {
    // Block and table are emptied for each case; otherwise a user menu from the case before would
    // be written again where this one has none.
    new (&zor::SZORQJ()) zor::SzorqjBlock();
    zor::clearModuleTable();
    if (!c.user.empty()) zor::setUserMenu(static_cast<int>(c.user.size()), c.user.data());
    // OUT498 writes the exit status to conf_zor as the item word. It is set back to 0 afterwards,
    // so that the start position can only come from the file.
    zor::ZOR().exitStatus = c.word;
    zor::OUT498();
    zor::ZOR().exitStatus = 0;
    screen->keys.assign({kEnter});
    try {
      MNMAIN();
      FAIL() << "the menu did not end";
    } catch (const zor::platform::ProgramExit& e) {
      EXPECT_EQ(e.code, 211 + c.item) << c.word;
    }
    // The item chosen has replaced the word the case began with.
    EXPECT_EQ(confWord(13), c.item);
  }
}

TEST_F(MenuScreen, EscAndConfirmedBreakEndThroughTheStopRoutine) {
  // In the second script Ctrl-C brings up the question and n declines it, so the menu goes on; the
  // Break after it asks again and Y confirms.
  const std::vector<std::uint16_t> scripts[] = {
      {kEsc},
      {kCtrlC, zor::platform::keyWordOf('n'), kBreak, zor::platform::keyWordOf('Y')},
  };
  for (const auto& keys : scripts) {
    screen->keys.assign(keys.begin(), keys.end());
    // A value other than 0, so that the zero in word 13 below proves the item word was cleared.
    zor::ZOR().exitStatus = 5;
    try {
      MNMAIN();
      FAIL() << "the menu did not end";
    } catch (const zor::platform::ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
    }
    // The keys are all read, so the n did not end the program early.
    EXPECT_EQ(screen->keys.size(), 0u);
    EXPECT_EQ(confWord(10), 0);
    EXPECT_EQ(confWord(13), 0);
    // 25 empty lines: the screen was cleared before the exit, unlike the hand-over to a module,
    // which keeps it.
    EXPECT_EQ(screen->text(), std::string(25, '\n'));
    EXPECT_EQ(screen->attributes(1), cells("07", 80));
  }
}

TEST_F(MenuScreen, TallScreenShownIn25LinesAndGivenBack) {
  auto tall = std::make_unique<QuietKeys>(50);
  QuietKeys* con = tall.get();
  // The fixture's console is held in previous, so screen stays valid while the tall one is in use.
  auto previous = zor::platform::setConsole(std::move(tall));
  con->screenRows = 50;
  zor::ZOR().screenLines = zor::ZOR().screenLines2 = 50;
  std::int16_t item = 0;
  EXPECT_THROW(RunMenu(item), zor::platform::KeysExhausted);
  EXPECT_EQ(con->screenRows, 25);
  EXPECT_EQ(zor::testing::rowText(con, 25).substr(0, 15), " ZOR:VELANDRIKA");
  // The exception left RunMenu before it could give the 50 lines back, so the tall state is set
  // again by hand for a run that ends normally.
  con->screenRows = 50;  // as before the interrupted run
  zor::ZOR().screenLines = zor::ZOR().screenLines2 = 50;
  con->pushKeys({kEsc});
  EXPECT_EQ(RunMenu(item), 1);
  EXPECT_EQ(con->screenRows, 50);
  EXPECT_EQ(zor::ZOR().screenLines, 50);
  // Back to the 25 lines of the fixture's console before that is installed again.
  zor::ZOR().screenLines = zor::ZOR().screenLines2 = 25;
  zor::platform::setConsole(std::move(previous));
}

TEST_F(MenuScreen, FatalErrorBoxEndsTheMenuWithZero) {
  screen->pushKeys({kEsc});
  // A full run comes first, so that what MNMAIN sets up for the end of the program is in force
  // when ZORERR is called.
  EXPECT_THROW(MNMAIN(), zor::platform::ProgramExit);
  // The key that answers the error box; without it the wait would throw KeysExhausted in place of
  // ProgramExit.
  screen->pushKeys({kSpace});
  try {
    zor::ZORERR(17);
  } catch (const zor::platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(screen->text(), std::string(25, '\n'));
}

TEST_F(MenuScreen, InterruptQuestionOnTheLastLine) {
  zor::setBreakQuestion(" INTERRUPT the program and exit to DOS? (Y/N)");  // as MNMAIN sets it
  screen->pushKeys({kCtrlC});
  EXPECT_THROW(ReadKey(), zor::platform::KeysExhausted);
  EXPECT_EQ(row(25), " INTERRUPT the program and exit to DOS? (Y/N)");
}

}  // namespace
