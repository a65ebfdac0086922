// NOECHO and the layers under it. READKM takes a key word from the keyboard, or, while none
// waits and a mouse is there, from M_MOOV; NOECHO splits an extended key into 0 and its scan
// code and serves the hot keys that work in every field before it returns a key.
#include "library/noecho.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "library/brkcap.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/pending.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/console.h"

namespace zor {

namespace {

constexpr int kNoKey = 255;
constexpr std::uint16_t kSpaceWord = 0x3920, kEnterWord = 0x1C0D, kEscWord = 0x011B;
constexpr int kUnitsPerCell = 8;  // driver units of a text cell

// Pumps the terminal's input so that the mouse state is current.
void pumpInput() { (void)platform::console().peekKey(); }

void idleWait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Waits until the buttons differ from `held` (never under the headless backend, whose mouse
// only changes between a test's steps).
void waitButtonsChange(int held) {
  if (platform::headless()) return;
  for (;;) {
    int b = 0, x = 0, y = 0;
    M_STAT(b, x, y);
    if (b != held) return;
    idleWait(5);
  }
}

// A further press of the button within the double-click wait.
bool secondPress(int button) {
  if (M_REL(button) > 0) return true;
  if (platform::headless()) return false;
  int wait = std::max<int>(MOUSE().doubleClickWait, 1000) / 10;  // poll count to milliseconds
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
  while (std::chrono::steady_clock::now() < end) {
    if (M_REL(button) > 0) return true;
    idleWait(5);
  }
  return false;
}

std::uint16_t clickKey(int buttons, int leftPresses, int rightPresses) {
  if (buttons == 3 || (leftPresses > 0 && rightPresses > 0)) {
    waitButtonsChange(buttons);
    return kEscWord;
  }
  bool left = buttons == 1 || (buttons == 0 && leftPresses > 0);
  int presses = left ? leftPresses : rightPresses;
  waitButtonsChange(buttons);
  bool twice = presses >= 2 || secondPress(left ? 0 : 1);
  if (left) return twice ? static_cast<std::uint16_t>(scan::PgDn << 8) : kSpaceWord;
  return twice ? static_cast<std::uint16_t>(scan::PgUp << 8) : kEnterWord;
}

}  // namespace

// --- mouse driver --------------------------------------------------------------------------

int M_INIT() {
  auto& m = platform::console().mouse();
  if (!m.present) return -1;
  M_RES();
  return 0;
}

void M_RES() {
  auto& m = platform::console().mouse();
  for (int& c : m.pressCount) c = 0;
}

void M_SHOW() {}
void M_HIDE() {}

void M_STAT(int& buttons, int& x, int& y) {
  pumpInput();
  auto& m = platform::console().mouse();
  buttons = m.buttons & 3;
  x = m.column * kUnitsPerCell;
  y = m.row * kUnitsPerCell;
}

int M_REL(int button) {
  pumpInput();
  auto& m = platform::console().mouse();
  int n = m.pressCount[button];
  m.pressCount[button] = 0;
  return n;
}

std::uint16_t M_MOOV() {
  int buttons = 0, x = 0, y = 0;
  M_STAT(buttons, x, y);
  int left = M_REL(0), right = M_REL(1);
  auto& kept = LXLY01();
  if (buttons != 0 || left > 0 || right > 0) {
    std::uint16_t word = clickKey(buttons, left, right);
    kept.x = static_cast<std::int16_t>(x);
    kept.y = static_cast<std::int16_t>(y);
    return word;
  }
  int d1 = std::max<int>(MOUSE().horizontalDivisor, 1);
  int d2 = std::max<int>(MOUSE().verticalDivisor, 1);
  int dx = (kept.x - x) / (3 * d1 * d1);
  int dy = (kept.y - y) / (d2 * d2);
  if (dx == 0 && dy == 0) return 0;
  int code;
  if (dx > 0) code = std::abs(dy) < dx ? scan::Left : (dy <= 0 ? scan::Down : scan::Up);
  else code = std::abs(dy) < -dx ? scan::Right : (dy > 0 ? scan::Up : scan::Down);
  M_RES();
  kept.x = static_cast<std::int16_t>(x);
  kept.y = static_cast<std::int16_t>(y);
  return static_cast<std::uint16_t>(code << 8);
}

// --- keyboard ------------------------------------------------------------------------------

int READKM(std::uint16_t& word) {
  auto& con = platform::console();
  for (;;) {
    if (MOUSE().present) {
      con.present();
      while (con.peekKey() == -1) {
        if (std::uint16_t k = M_MOOV()) {
          MOUSE().lastWasMouse = 1;
          word = k;
          return 0;
        }
        if (platform::headless()) break;  // the test's key queue decides what comes next
        idleWait(10);
      }
    }
    std::uint16_t w = I16A0();
    MOUSE().lastWasMouse = 0;
    if (isBreakKey(w)) {
      if (NOCHXX().idle == 0) return 1;
      CTRLCB();
      continue;
    }
    word = w;
    return 0;
  }
}

namespace {

// The variable list of F10: a box at the bottom over the module's variable names. Returns
// the number chosen, or 0.
int chooseVariable() {
  int count = ZOR().moduleOptions[3];
  std::int32_t names = FNOECH().namesAddress;
  if (count < 1 || names == 0) {
    BEEP(1);
    return 0;
  }
  int rows = std::min((count - 1) / 8 + 1, 23);
  int height = rows + 2;
  int top = LINEND(0) - height + 1;
  PUSHSC(top, 1, 80, height);
  CADREB(top, 1, 80, height, 2);
  SETIN2();
  ccupst(top, 30, "  V A R I A B L E S  ");
  int selection = 0;
  do REVMEM(top, 1, 80, height, names, 8, count, selection);
  while (selection < 0);
  RETRSC();
  NORMAL();
  return selection;
}

// Puts variable k into the field of the variable hook, right-aligned in 3 characters, and
// marks its status word 4. False when k does not fit.
bool putVariable(int k) {
  auto& a = platform::arena();
  if (k > 999) {
    BEEP(1);
    return false;
  }
  a.setWord(static_cast<Linear>(FNOECH().variableHook), 4);
  if (FNOECH().fieldAddress == 0) return true;
  char digits[3];
  for (int i = 2; i >= 0; --i, k /= 10) digits[i] = k > 0 ? static_cast<char>('0' + k % 10) : ' ';
  a.copyIn(static_cast<Linear>(FNOECH().fieldAddress), digits, 3);
  return true;
}

// An extended key: 0 now, the scan code on the next call.
int extended(int code) {
  NOECHC().keyWord = static_cast<std::uint16_t>(code << 8);
  NOECHC().freshKey = 0;
  return 0;
}

// One call of NOECHO up to the common ending.
int nextByte() {
  auto& n = NOECHC();
  auto& hooks = FNOECH();
  if (BATCH_() == 1) {
    BATCH_() = 0;
    ONERR();
  }
  BRK__P() = 0;
  if (!n.freshKey) {
    n.freshKey = 1;
    return n.keyWord >> 8;
  }
  for (;;) {
    auto& scroll = ZOR().moduleOptions[13];
    scroll = static_cast<std::int16_t>((scroll & 0xFF00) | ((I16A2() & 0x10) ? 1 : 0));
    std::uint16_t word = 0;
    if (READKM(word) == 1) return kNoKey;
    n.keyWord = word;
    int ch = word & 0xFF, code = word >> 8;
    if (ch != 0) return ch;
    if (code == scan::CtrlEnd && !n.recording) {
      if (serviceOn(2)) REVMAC();
      else msgs21(9);
      continue;
    }
    bool fileField = hooks.fileHook != 0, variableField = hooks.variableHook != 0;
    if (code == scan::F1 && fileField) {
      int result = DOSDIR();
      if (result == 1) return extended(0);  // a name went into the field: taken as Enter
      if (result == 2 || result == 3) {
        if (result == 3) RETRSC();
        return kNoKey;
      }
    } else if (code == scan::F10 && variableField && !fileField) {
      int k = chooseVariable();
      if (k > 0 && putVariable(k)) return extended(0);  // the field holds k: taken as Enter
      return kNoKey;
    } else if (code == scan::F9 && !fileField && !variableField && serviceOn(9)) {
      MENUH0();
      continue;
    }
    return extended(code);
  }
}

}  // namespace

void NOECHO(int& key) {
  key = nextByte();
  FERROR() = 0;
}

void SKIPCH() {
  int key = 0;
  NOECHO(key);
  LASTCH() = static_cast<std::int16_t>(key);
}

void INFORM(int n, const char* text) {
  CUPST(2, 2, std::min(n, 40), text);
  if (n > 40) CUPST(3, 2, n - 40, text + 40);
}

// --- list window ---------------------------------------------------------------------------

namespace {
struct ListState {
  int step = 9, columns = 1, firstColumn = 1, visibleRows = 1, firstRow = 1, totalRows = 1;
  int row = 1, column = 1, offset = 0;
};
ListState& listState() {
  static ListState s;
  return s;
}
}  // namespace

void REVMEM(int top, int column, int width, int height, std::int32_t names, int itemWidth,
            int count, int& selection) {
  if (count < 1) {
    selection = 0;
    return;
  }
  auto& s = listState();
  bool delEnds = LASTCH() < 0;
  if (selection == 0) {
    s.step = itemWidth + 1;
    s.columns = std::max((width - 1) / s.step, 1);
    s.firstColumn = column + ((width - 1) % s.step + 1) / 2 + 1;
    s.visibleRows = std::max(height - 2, 1);
    s.firstRow = top + 1;
    s.totalRows = (count - 1) / s.columns + 1;
    s.row = s.column = 1;
    s.offset = 0;
  }
  auto current = [&] { return (s.offset + s.row - 1) * s.columns + s.column; };
  for (;;) {
    if (current() > count) {  // the highlight past the last item goes to the last item
      int lastRow = (count - 1) / s.columns;
      if (lastRow < s.offset) s.offset = lastRow;
      s.row = lastRow - s.offset + 1;
      s.column = (count - 1) % s.columns + 1;
    }
    for (int i = 1; i <= s.visibleRows; ++i)
      for (int j = 1; j <= s.columns; ++j) {
        int k = (s.offset + i - 1) * s.columns + j;
        int r = s.firstRow + i - 1, c = s.firstColumn + (j - 1) * s.step;
        if (k > count) {
          SETTF2();
          CLSATT(r, c, itemWidth, 1, IGETAT());
          continue;
        }
        if (i == s.row && j == s.column) SETIN2();
        else SETTF2();
        CUP(r, c);
        for (int b = 0; b < itemWidth; ++b)
          WRITCH(platform::arena().byte(static_cast<Linear>(names + (k - 1) * itemWidth + b)));
      }
    std::uint16_t word = 0;
    if (READKM(word) == 1) continue;
    int ch = word & 0xFF, code = word >> 8;
    LASTCH() = static_cast<std::int16_t>(ch ? ch : code);
    if (ch == 13) {
      selection = current();
      break;
    }
    if (ch == 27) {
      selection = 0;
      break;
    }
    if (ch == ' ') {
      selection = -current();
      break;
    }
    if (ch != 0) continue;
    if (code == scan::Delete && delEnds) {
      selection = current();
      break;
    }
    int columnOffset = 0;
    ARROWS(code, s.row, s.column, s.offset, columnOffset, s.visibleRows, s.columns, s.totalRows,
           s.columns, 0);
  }
  CLARKB();
}

}  // namespace zor
