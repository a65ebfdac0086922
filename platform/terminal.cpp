// Terminal backend: the arena's video buffer drawn through ncursesw (changed cells only),
// keys read as raw bytes and decoded into BIOS words, SGR mouse reports, SIGINT as the
// Ctrl-Break word. The only file that includes curses.
#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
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
    if (LINES < 25 || COLS < 80) {
      endwin();
      std::fprintf(stderr, "ZOR needs a terminal of at least 80 columns and 25 lines (this one has %d x %d).\n",
                   COLS, LINES);
      std::exit(1);
    }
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
    wchar_t wc[2] = {static_cast<wchar_t>(cp437ToUnicode(ch)), 0};
    attr_t attrs = A_NORMAL;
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
