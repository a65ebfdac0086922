// Terminal backend: the arena's video buffer drawn through ncursesw (changed cells only),
// keys read as raw bytes and decoded into BIOS words, SGR mouse reports, SIGINT as the
// Ctrl-Break word. The only file that includes curses.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cwchar>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/launch.h"
#include "platform/signals.h"

namespace zor::platform {

namespace {

// --- terminating signals and exit: the terminal given back ------------------------------
// What leaving takes is prepared while the terminal is held, so that a signal handler only
// writes it and restores the saved modes (both async-signal-safe).
termios startModes{};
bool haveStartModes = false;
char leaveText[256];
std::size_t leaveLength = 0;
volatile std::sig_atomic_t terminalHeld = 0;

void giveBackTerminal() {
  if (!terminalHeld) return;
  terminalHeld = 0;
  if (leaveLength && ::write(1, leaveText, leaveLength) < 0) {
    // the terminal may be gone; the modes are restored all the same
  }
  if (haveStartModes) ::tcsetattr(0, TCSANOW, &startModes);
}

void appendLeave(const char* text) {
  if (!text || text == reinterpret_cast<char*>(-1)) return;
  std::size_t n = std::strlen(text);
  if (leaveLength + n >= sizeof leaveText) return;
  std::memcpy(leaveText + leaveLength, text, n);
  leaveLength += n;
}

// Before initscr: the modes to give back.
void rememberTerminalModes() { haveStartModes = ::tcgetattr(0, &startModes) == 0; }

// After initscr: mouse reporting off, attributes reset, cursor shown, the user's screen back.
void holdTerminal() {
  leaveLength = 0;
  appendLeave("\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m");
  appendLeave(tigetstr(const_cast<char*>("rmcup")));
  appendLeave(tigetstr(const_cast<char*>("cnorm")));  // after the screen switch, which may restore modes
  terminalHeld = 1;
  installEndSignals(giveBackTerminal);
  static bool atExitSet = false;
  if (!atExitSet) std::atexit(giveBackTerminal);
  atExitSet = true;
}

void releaseTerminal() { terminalHeld = 0; }

// --- the terminal ---------------------------------------------------------------------

volatile std::sig_atomic_t breakRequested = 0;
void onInterrupt(int) { breakRequested = 1; }

// --- terminals the suite cannot use ---------------------------------------------------

// Ends the program before it starts, saying why once (the launcher adds nothing).
[[noreturn]] void refuseTerminal(const std::string& why) {
  endwin();
  std::fprintf(stderr, "ZOR %s\n", why.c_str());
  std::exit(kRefusedToStart);
}

// A terminal without cursor addressing (TERM=dumb and the like) cannot show a screen.
void refuseWithoutCursorAddressing() {
  const char* cup = tigetstr(const_cast<char*>("cup"));
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
    const char* term = std::getenv("TERM");
    refuseTerminal(std::string("needs a terminal with cursor addressing (TERM=") + (term ? term : "") +
                   " has none).");
  }
}

std::string sizeNeeded(int rows) {
  return "needs a terminal of at least 80 x " + std::to_string(rows) + " (this one has " + std::to_string(COLS) +
         " x " + std::to_string(LINES) + ").";
}

// --- characters the locale cannot show ------------------------------------------------

// How each CP437 code is drawn: as its Unicode character where the locale can show it, else
// as a line character of the terminal's alternate set (ASCII where it has none), else as an
// ASCII stand-in.
struct CellGlyph {
  wchar_t wide = L' ';
  attr_t extra = A_NORMAL;  // A_ALTCHARSET for a line character
};

// The alternate-set character standing in for a CP437 code, or 0 for none.
chtype lineCharacterOf(std::uint8_t code) {
  switch (code) {
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0x07: case 0x09: case 0xF9: case 0xFA: case 0xFE: return ACS_BULLET;
    case 0x10: case 0x1A: return ACS_RARROW;
    case 0x11: case 0x1B: return ACS_LARROW;
    case 0x18: case 0x1E: return ACS_UARROW;
    case 0x19: case 0x1F: return ACS_DARROW;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xE3: return ACS_PI;
    default: return 0;
  }
}

bool localeShows(wchar_t wc) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wc, &state) != static_cast<std::size_t>(-1);
}

// The table for all 256 codes under the current locale (after initscr: ACS needs it).
std::vector<CellGlyph> glyphTable() {
  std::vector<CellGlyph> table(256);
  const char* codeset = nl_langinfo(CODESET);
  bool unicode = codeset && std::strcmp(codeset, "UTF-8") == 0;
  for (int code = 0; code < 256; ++code) {
    auto& g = table[static_cast<std::size_t>(code)];
    auto wc = static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(code)));
    if (code >= 0x20 && code < 0x7F) {
      g.wide = static_cast<wchar_t>(code);
    } else if (unicode || (code >= 0x80 && localeShows(wc) && lineCharacterOf(static_cast<std::uint8_t>(code)) == 0)) {
      g.wide = wc;
    } else if (chtype line = lineCharacterOf(static_cast<std::uint8_t>(code))) {
      g.wide = static_cast<wchar_t>(line & A_CHARTEXT);
      g.extra = line & A_ATTRIBUTES;
    } else {
      g.wide = code == 0 || code == 0xFF ? L' ' : L'?';
    }
  }
  return table;
}

// --- a terminal that changes its size -------------------------------------------------

volatile std::sig_atomic_t sizeChanged = 0;
void onSizeChange(int) { sizeChanged = 1; }

void watchSizeChanges() {
  struct sigaction action{};
  action.sa_handler = onSizeChange;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a key wait wakes up
  ::sigaction(SIGWINCH, &action, nullptr);
}

// Takes the terminal's new size into curses; false when it did not change.
bool takeNewSize() {
  if (!sizeChanged) return false;
  sizeChanged = 0;
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  return true;
}

// Until the terminal holds `rows` x 80 again: one line saying the size needed; keys typed
// meanwhile are dropped.
void waitForRoom(int rows) {
  while (LINES < rows || COLS < 80) {
    erase();
    std::string line = "ZOR needs 80 x " + std::to_string(rows) + " (now " + std::to_string(COLS) + " x " +
                       std::to_string(LINES) + "): enlarge the terminal";
    mvaddnstr(0, 0, line.c_str(), COLS);
    refresh();
    while (!sizeChanged) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, -1) > 0) {
        char drop[256];
        if (::read(STDIN_FILENO, drop, sizeof drop) <= 0) break;
      }
    }
    takeNewSize();
  }
}

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, ...) to curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

int escapeDelayMs() {
  const char* e = std::getenv("ESCDELAY");
  int v = e ? std::atoi(e) : 25;
  return v > 0 ? v : 25;
}

class TerminalConsole : public Console {
 public:
  TerminalConsole() {
    std::setlocale(LC_ALL, "");
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    rememberTerminalModes();
    initscr();
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    refuseWithoutCursorAddressing();
    if (LINES < 25 || COLS < 80) refuseTerminal(sizeNeeded(25));
    glyphs_ = glyphTable();
    watchSizeChanges();
    mono_ = !has_colors() || std::getenv("ZOR_MONOCHROME") != nullptr;
    if (!mono_) {
      start_color();
      use_default_colors();
      colours16_ = COLORS >= 16 && COLOR_PAIRS >= 257;
      int n = colours16_ ? 16 : 8;
      for (int fg = 0; fg < n; ++fg)
        for (int bg = 0; bg < n; ++bg)
          init_pair(static_cast<short>(1 + fg * n + bg), colour(fg), colour(bg));
    }
    videoBase = mono_ ? kMonoVideo : kColourVideo;
    shadow_.assign(static_cast<std::size_t>(50 * 80 * 2), 0xFF);
    std::signal(SIGINT, onInterrupt);
    std::fputs("\x1b[?1000h\x1b[?1002h\x1b[?1006h", stdout);
    std::fflush(stdout);
    curs_set(1);
    mouse_.present = true;
    holdTerminal();
  }

  int terminalRows() const override { return LINES; }
  int terminalColumns() const override { return COLS; }
  bool monochrome() const override { return mono_; }

  void present() override {
    if (takeNewSize()) {
      followNewSize();
      return;
    }
    auto& a = arena();
    int rows = screenRows < LINES ? screenRows : LINES;
    const std::uint8_t* cells = a.at(videoBase, static_cast<std::uint32_t>(rows * 160));
    bool any = false;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < 80; ++c) {
        std::size_t i = static_cast<std::size_t>((r * 80 + c) * 2);
        if (cells[i] == shadow_[i] && cells[i + 1] == shadow_[i + 1]) continue;
        shadow_[i] = cells[i];
        shadow_[i + 1] = cells[i + 1];
        drawCell(r, c, cells[i], cells[i + 1]);
        any = true;
      }
    }
    if (cursorRow_ >= 0 && cursorRow_ < rows) {
      curs_set(cursorVisible_ ? 1 : 0);
      move(cursorRow_, cursorColumn_);
    } else {
      curs_set(0);
    }
    if (any || cursorDirty_) refresh();
    cursorDirty_ = false;
  }

  void repaint() override {
    std::fill(shadow_.begin(), shadow_.end(), 0xFF);
    clearok(stdscr, TRUE);
    present();
  }

  // After a size change: a wait while the terminal is too small, then the whole screen again
  // from the video buffer.
  void followNewSize() {
    waitForRoom(screenRows > 25 ? screenRows : 25);
    erase();
    repaint();
  }

  std::uint16_t keyOnHostScreen(const std::string& prompt) override {
    std::fputs(prompt.c_str(), stdout);
    std::fflush(stdout);
    termios saved{};
    bool tty = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
      termios rawModes = saved;
      ::cfmakeraw(&rawModes);
      rawModes.c_oflag = saved.c_oflag;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
    }
    std::uint16_t key = keyWordOf(13);
    std::string bytes;
    for (;;) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int r = ::poll(&p, 1, bytes.empty() ? -1 : escapeDelayMs());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) break;
      if (r > 0) {
        char buf[64];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
      }
      InputEvent ev = decodeInput(bytes, r == 0);
      if (ev.kind == InputEvent::kIncomplete) continue;
      if (ev.kind == InputEvent::kKey) {
        key = ev.key;
        break;
      }
      bytes.erase(0, ev.length ? ev.length : 1);
    }
    if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
    return key;
  }

  std::uint16_t waitKey() override {
    for (;;) {
      if (!pending_.empty()) {
        std::uint16_t k = pending_.front();
        pending_.pop_front();
        return k;
      }
      present();
      fill(-1);
    }
  }

  int peekKey() override {
    if (pending_.empty()) fill(0);
    return pending_.empty() ? -1 : pending_.front();
  }

  std::uint8_t shiftState() override { return shift_; }

  void moveCursor(int row, int column) override {
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorDirty_ = true;
  }

  void cursorShape(int start, int end) override {
    cursorVisible_ = start <= end && start < 32;
    cursorDirty_ = true;
  }

  void bell() override { beep(); }
  MouseState& mouse() override { return mouse_; }

  void suspend() override {
    std::fputs("\x1b[?1006l\x1b[?1002l\x1b[?1000l", stdout);
    std::fflush(stdout);
    def_prog_mode();
    endwin();
    releaseTerminal();
    std::signal(SIGINT, SIG_IGN);
  }

  void resume() override {
    reset_prog_mode();
    terminalHeld = 1;
    std::signal(SIGINT, onInterrupt);
    std::fputs("\x1b[?1000h\x1b[?1002h\x1b[?1006h", stdout);
    std::fflush(stdout);
    repaint();
  }

  void shutdown() override {
    if (closed_) return;
    closed_ = true;
    std::fputs("\x1b[?1006l\x1b[?1002l\x1b[?1000l", stdout);
    std::fflush(stdout);
    curs_set(1);
    endwin();
    releaseTerminal();
  }

  ~TerminalConsole() override { shutdown(); }

 private:
  short colour(int pc) const {
    short base = kCursesColour[pc & 7];
    return static_cast<short>(pc >= 8 ? base + 8 : base);
  }

  void drawCell(int r, int c, std::uint8_t ch, std::uint8_t at) {
    const CellGlyph& glyph = glyphs_[ch];
    wchar_t wc[2] = {glyph.wide, 0};
    attr_t attrs = glyph.extra;
    short pair = 0;
    int fg = at & 15, bg = (at >> 4) & 7;
    if (at & 0x80) attrs |= A_BLINK;
    if (mono_) {
      if (bg != 0 && fg == 0) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
      if ((at & 7) == 1) attrs |= A_UNDERLINE;
    } else if (colours16_) {
      pair = static_cast<short>(1 + fg * 16 + bg);
    } else {
      pair = static_cast<short>(1 + (fg & 7) * 8 + bg);
      if (fg & 8) attrs |= A_BOLD;
    }
    cchar_t cc;
    setcchar(&cc, wc, attrs, pair, nullptr);
    mvadd_wch(r, c, &cc);
  }

  // Reads what the terminal has sent (waiting up to `timeoutMs`, -1 forever) and decodes it.
  void fill(int timeoutMs) {
    if (breakRequested) {
      breakRequested = 0;
      pending_.push_back(kCtrlBreak);
      return;
    }
    pollfd p{0, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (takeNewSize()) followNewSize();
    if (breakRequested) {
      breakRequested = 0;
      pending_.push_back(kCtrlBreak);
      return;
    }
    if (r <= 0) return;
    readAvailable();
    while (!input_.empty()) {
      InputEvent ev = decodeInput(input_, false);
      if (ev.kind == InputEvent::kIncomplete) {
        pollfd q{0, POLLIN, 0};
        if (::poll(&q, 1, escapeDelayMs()) > 0) {
          readAvailable();
          continue;
        }
        ev = decodeInput(input_, true);
      }
      if (ev.length == 0) ev.length = 1;
      input_.erase(0, ev.length);
      if (ev.kind == InputEvent::kKey) {
        if (ev.key == kScrollLockKey) {
          shift_ ^= 0x10;
          continue;
        }
        pending_.push_back(ev.key);
      } else if (ev.kind == InputEvent::kMouse) {
        mouse_.present = true;
        mouse_.column = ev.column;
        mouse_.row = ev.row;
        mouse_.buttons = ev.buttons;
        if (ev.pressed >= 0) ++mouse_.pressCount[ev.pressed];
      }
    }
  }

  void readAvailable() {
    char buf[256];
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n > 0) input_.append(buf, static_cast<std::size_t>(n));
  }

  bool mono_ = false;
  bool colours16_ = false;
  std::vector<CellGlyph> glyphs_;
  bool closed_ = false;
  std::vector<std::uint8_t> shadow_;
  std::deque<std::uint16_t> pending_;
  std::string input_;
  std::uint8_t shift_ = 0;
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool cursorVisible_ = true, cursorDirty_ = true;
  MouseState mouse_;
};

}  // namespace

std::unique_ptr<Console> openTerminal() { return std::make_unique<TerminalConsole>(); }

}  // namespace zor::platform
