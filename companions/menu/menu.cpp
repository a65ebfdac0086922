// The menu shell's screen and selection loop, its start and its own stop routine.
#include "companions/menu/menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "companions/menu/letters.h"
#include "library/brkcap.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/mempar.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/szorqj.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "platform/launch.h"

namespace zor::menu {

namespace {

constexpr int kDefaultUser[] = {1, 3, 4, 5, 7, 16, 24, 2};
constexpr int kSwitches = 0x373;

constexpr std::int32_t kWindowArea = 16000;  // the menu's own window save area

// One 80-character line with a formatted text at its start (the formatter's terminating
// byte a blank) written on the last row.
void lastLine(const char* text, std::uint8_t attr, const char* tail = nullptr, int tailColumn = 0) {
  char line[81];
  std::memset(line, ' ', 80);
  std::size_t n = std::min<std::size_t>(std::strlen(text), 80);
  std::memcpy(line, text, n);
  // tailColumn counts from 1, and the limit keeps the copy inside 80 cells: at column 67 there is
  // room for 81 - 67 = 14 characters.
  if (tail) std::memcpy(line + tailColumn - 1, tail, std::min<std::size_t>(std::strlen(tail), 81 - tailColumn));
  line[80] = 0;
  SETATT(attr);
  CUPST(25, 1, 80, line);
  NORMAL();
}

// The menu's stop: the end of the library's program end, with exit code 0.
void finish() {
  auto& con = platform::console();
  int lines = ZOR().screenLines;
  CLSATT(1, 1, 80, lines, 0x07);
  con.moveCursor(0, 0);
  con.present();
  RELBRK();
  platform::exitProcess(0);
}

}  // namespace

// Entries out of range are skipped, not treated as the end: {3, 0, 5} gives {3, 5}. The default
// list steps in when nothing valid remains.
std::vector<int> UserItems(int count, const int* items) {
  std::vector<int> user;
  if (count <= 0) return {std::begin(kDefaultUser), std::end(kDefaultUser)};
  for (int i = 0; i < std::min(count, kUserMenuMax); ++i)
    if (items[i] >= 1 && items[i] <= kMenuItems && static_cast<int>(user.size()) < kUserShown) user.push_back(items[i]);
  if (user.empty()) return {std::begin(kDefaultUser), std::end(kDefaultUser)};
  return user;
}

// With 8 user entries option 11 is row 3, which is item 2. An option outside the menu gives 0.
int Layout::itemOf(int option) const {
  int u = count();
  if (option >= 1 && option <= u) return user[option - 1];
  return option > u && option <= u + kRows ? RowToItem(option - u) : 0;
}

bool Layout::empty(int option) const {
  int u = count();
  return option > u && option <= u + kRows && RowText(option - u)[0] == 0;
}

Layout MakeLayout(const std::vector<int>& user) {
  Layout l;
  l.user = user;
  std::vector<MenuColumn> columns = {{3, {}}, {30, {}}, {55, {}}};
  for (int item : user) columns[0].texts.emplace_back(ItemText(item));
  for (int row = 1; row <= kRows; ++row) columns[row <= 18 ? 1 : 2].texts.emplace_back(RowText(row));
  l.descriptor = menuDescriptor(4, 1, columns);
  // The 18 rows per column must agree with kGridRows in letters.cpp, which looks up the current
  // option in this grid, and with the steps in ColumnMove.
  l.grid = menuGrid(l.descriptor.data(), 18);
  return l;
}

// An item in the user menu starts there: with the default list item 2 gives option 8, while item
// 6, not listed, gives 8 + 7 = 15.
int StartOption(const Layout& layout, int item) {
  for (int k = 1; k <= layout.count(); ++k)
    if (layout.user[k - 1] == item) return k;
  if (item >= 1 && item <= kMenuItems) return layout.count() + ItemToRow(item);
  return 1;
}

// With 8 user entries, Left from option 3 goes to 8 + 3 + 18 = 29, which is row 21; that row is
// empty, so the loop moves on to 30. Row 36 has text, so the loop ends inside the menu. Keys other
// than the four tested give 0.
int ColumnMove(const Layout& layout, int scan, int t) {
  const int u = layout.count();
  int to = 0;
  if (t <= u) {
    to = scan == 73 ? 1 : scan == 75 ? u + t + 18 : scan == 77 ? u + t : scan == 81 ? u : 0;
  } else if (t <= u + 18) {
    to = scan == 73 ? u + 1 : scan == 75 ? std::min(t - u, u) : scan == 77 ? t + 18 : scan == 81 ? u + 18 : 0;
  } else {
    to = scan == 73 ? u + 19 : scan == 75 ? t - 18 : scan == 77 ? std::min(t - u - 18, u) : scan == 81 ? u + 36 : 0;
  }
  while (to > u && layout.empty(to)) ++to;
  return to;
}

void DsplBox(int row, int column, int width, int height, const char* title) {
  SETTF1();
  CADRE(row, column, width, height, 1);
  SETTF1();
  HLINE(195, 196, 180, row + 2, column, width);
  int n = static_cast<int>(std::strlen(title));
  CUPST(row + 1, column + (width - n) / 2, n, title);
  NORMAL();
}

void DsplInfoBox(int row, int column, int width, int height) {
  CADREB(row, column, width, height, 1);
  REVERS();
  CUPST(row, column + (width - 6) / 2, 6, " INFO ");
  NORMAL();
  DsplInfo(0);
}

// The position is fixed to the box RunMenu draws at row 13. Padding to 24 characters overwrites
// the previous description.
void DsplInfo(int index) {
  const char* const* lines = Description(index);
  SETTF2();
  for (int i = 0; i < 9; ++i) {
    char text[25];
    std::snprintf(text, sizeof text, "%-24s", lines[i]);
    CUPST(14 + i, 3, 24, text);
  }
  NORMAL();
}

// Without an expanded-memory manager both counts are 0.
void EMSMEM(std::int32_t& total, std::int32_t& free) {
  total = 0;
  free = 0;
  (void)ISEMMD();
}

// No expanded-memory manager runs on this host.
int ISEMMD() { return 0; }

void GetMemSizes(std::uint16_t& conventional, std::uint16_t& expanded, std::uint16_t& extended) {
  conventional = static_cast<std::uint16_t>(MSIZE(0) / 64);
  std::int32_t total = 0, free = 0;
  EMSMEM(total, free);
  expanded = static_cast<std::uint16_t>(free / 1024);
  // Capped before narrowing: 16777216 KB would otherwise wrap to 0 in 16 bits.
  extended = static_cast<std::uint16_t>(std::min<std::uint64_t>(platform::freeMemoryKB(), 65535));
}

void DsplMemLine() {
  std::uint16_t conv = 0, exp = 0, ext = 0;
  GetMemSizes(conv, exp, ext);
  char text[96];
  std::snprintf(text, sizeof text, " ZOR:VELANDRIKA            Available memory, conv: %dK  exp: %dK ext: %uK", conv,
                exp, static_cast<unsigned>(ext));
  lastLine(text, ATTRIB()[5]);
}

int FindProgram(const char* name) { return platform::findProgram(name).empty() ? 0 : 1; }

int CheckProgram(int item) {
  const char* file = ProgramFile(item);
  if (FindProgram(file)) return 1;
  char text[96];
  std::snprintf(text, sizeof text, " File %s not found.", file);
  lastLine(text, static_cast<std::uint8_t>(INVERS(ATTRIB()[3]) & 0x7F), "press any key ", 67);
  BELL();
  ReadKey();
  NORMAL();
  return 0;
}

int SelectModule(std::int16_t& item) {
  int count = 0, items[kUserMenuMax] = {};
  GETUMN(count, items);
  Layout layout = MakeLayout(UserItems(count, items));
  const int u = layout.count();
  int current = StartOption(layout, item);
  Key pending;
  bool first = true;
  auto execute = [&] {
    item = static_cast<std::int16_t>(layout.itemOf(current));
    if (CheckProgram(item)) return true;
    DsplMemLine();
    return false;
  };
  for (;;) {
    LetterMenu(layout, pending, current);
    // LetterMenu has just moved the cursor to the letter's option, so the key also runs it. No row
    // in kRowTexts begins with j, u or z, so they must not run the option under the cursor.
    // Capitals arrive here lower-cased one turn later.
    if (!pending.extended && (std::islower(pending.code) || (pending.code >= '1' && pending.code <= '6')) &&
        !std::strchr("juz", pending.code)) {
      pending = {};
      if (execute()) return 0;
      continue;
    }
    pending = {};
    // Skipped on the first pass, so the USER MENU text from DsplInfoBox stays until a key is
    // pressed.
    if (!first) DsplInfo(layout.itemOf(current));
    first = false;
    Key key = ReadKey();
    if (!key.extended && key.code == 27) return 1;
    if (!key.extended && std::isupper(key.code)) {
      pending = {std::tolower(key.code), false};
    } else if (key.extended) {
      int to = ColumnMove(layout, key.code, current);
      // A result of 0 hands the key to LetterMenu on the next turn, which handles Up, Down, Home
      // and End.
      if (to >= 1 && to <= u + kRows) current = to;
      else pending = key;
    } else if (key.code == 13 || key.code == 32) {
      if (execute()) return 0;
    } else {
      pending = key;
    }
  }
}

int RunMenu(std::int16_t& item) {
  auto& z = ZOR();
  const std::uint8_t lines[2] = {z.screenLines, z.screenLines2};
  bool switched = ScreenLines() != 25;
  if (switched) {
    NewScreen();
    z.screenLines = z.screenLines2 = 25;
  }
  CLSSUB(1, 1, 80, 25);
  platform::console().moveCursor(25, 0);
  DsplBox(1, 1, 27, 12, "USER MENU");
  DsplBox(1, 28, 53, 23, "MAIN MENU");
  REVERS();
  ccupst(23, 41, " <space>-execute  <esc>-exit  F9-help ");
  NORMAL();
  DsplInfoBox(13, 1, 27, 11);
  DsplMemLine();
  int result = SelectModule(item);
  SETTF1();
  // The 38 line characters cover exactly the 38-character hint written at column 41.
  CUP(23, 41);
  VID1CH(38, 0xC4);
  REVERS();
  ccupst(23, 55, " Loading ZOR module ... ");
  NORMAL();
  if (switched) {
    NewScreen();
    z.screenLines = lines[0];
    z.screenLines2 = lines[1];
  }
  return result;
}

void MNWIND() {
  auto& m = MEMPAR();
  // A nonzero size means the area is already set up. If MALLOC fails, it stays 0.
  if (m.areaSize != 0) return;
  Linear area = MALLOC((kWindowArea + 15) / 16);
  if (area == 0) return;
  m.saveAreaBlock = static_cast<std::int32_t>(area);
  m.areaSize = kWindowArea;
  m.areaStart = static_cast<std::int32_t>(area);
  m.top[0] = m.areaStart + kWindowArea - 1;
  m.depth = 1;
}

void SZORX(std::int16_t status) { zor::SZORX(status); }

void MNMAIN() {
  clearModuleTable();
  INISWI(kSwitches);
  HLPPAG() = 0;
  ID_PRG() = 0;
  NOCHXX().idle = 1;
  setEndHook(finish);
  setBreakQuestion(" INTERRUPT the program and exit to DOS? (Y/N)");
  INPRI();
  MNWIND();
  std::int16_t item = ZOR().exitStatus;
  int result = RunMenu(item);
  ZOR().exitStatus = item;
  if (result == 0) {
    // finish would exit with 0, which stops the launcher, so the hook is removed before the exit
    // code with the item is used.
    setEndHook(nullptr);
    ZOR().keepScreen = 1;
    OUTPRI();
    platform::console().present();
    RELBRK();
    platform::exitProcess(EXBASE + item);
  }
  if (ZOR().outputDest == 3 && B().pageEject == 0x0C0D) {
    DISK().setCount(2);
    OUTPRN("\r\f");
  }
  B().pageNumber = 1;
  SZORX(0);
}

}  // namespace zor::menu
