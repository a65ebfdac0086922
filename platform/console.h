// The terminal behind the suite: the arena's text video buffer shown on a screen, BIOS key
// words from the keyboard, the hardware cursor, the bell and the mouse. Two backends: the
// terminal (ncursesw, in terminal.cpp) and a headless one for tests (keys from a queue).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/arena.h"

namespace zor::platform {

// Raised by the headless backend when a test's key queue runs dry.
struct KeysExhausted {};

// Raised in place of the process exit while a headless backend is installed.
struct ProgramExit {
  int code;
};

struct MouseState {
  bool present = false;
  int column = 0;         // 0-based text cell
  int row = 0;
  int buttons = 0;        // bit 0 left, bit 1 right, bit 2 middle
  int pressCount[3] = {0, 0, 0};  // presses since the last query, by button
};

class Console {
 public:
  virtual ~Console() = default;

  virtual int terminalRows() const = 0;
  virtual int terminalColumns() const = 0;
  virtual bool monochrome() const = 0;

  // Shows the cells of the video buffer that changed (rows x 80 cells at the video address).
  virtual void present() = 0;
  // Repaints everything (after a child program had the terminal).
  virtual void repaint() = 0;

  // BIOS keyboard: wait for a key word / peek without taking (-1 none) / shift-state byte.
  virtual std::uint16_t waitKey() = 0;
  virtual int peekKey() = 0;
  virtual std::uint8_t shiftState() = 0;

  // Hardware cursor: 0-based position; a row past the screen hides it.
  virtual void moveCursor(int row, int column) = 0;
  virtual void cursorShape(int start, int end) = 0;

  virtual void bell() = 0;
  virtual MouseState& mouse() = 0;

  // Gives the terminal to a child program and takes it back.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // While suspended: the prompt after what the child wrote on the terminal's own screen,
  // then one key word read there.
  virtual std::uint16_t keyOnHostScreen(const std::string& prompt) = 0;

  // Returns the terminal to the state it had before the program started.
  virtual void shutdown() = 0;

  // Screen geometry the program works with.
  int screenRows = 25;
  Linear videoBase = kColourVideo;
};

// Headless backend: the same arena screen without a renderer.
class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(int rows = 25, int columns = 80, bool mono = false)
      : rows_(rows), columns_(columns), mono_(mono) {
    videoBase = mono ? kMonoVideo : kColourVideo;
  }
  int terminalRows() const override { return rows_; }
  int terminalColumns() const override { return columns_; }
  bool monochrome() const override { return mono_; }
  void present() override { ++presents; }
  void repaint() override { ++presents; }
  std::uint16_t waitKey() override;
  int peekKey() override { return keys.empty() ? -1 : keys.front(); }
  std::uint8_t shiftState() override { return shift; }
  void moveCursor(int row, int column) override { cursorRow = row; cursorColumn = column; }
  void cursorShape(int start, int end) override { cursorStart = start; cursorEnd = end; }
  void bell() override { ++bells; }
  MouseState& mouse() override { return mouseState; }
  void suspend() override { ++suspends; }
  void resume() override {}
  std::uint16_t keyOnHostScreen(const std::string& prompt) override {
    hostPrompts.push_back(prompt);
    return waitKey();
  }
  void shutdown() override { ++shutdowns; }

  void pushKeys(std::initializer_list<std::uint16_t> words) { keys.insert(keys.end(), words); }
  // Plain characters as their BIOS words (US scan codes).
  void typeText(const std::string& text);

  // The screen as text, one line a row (CP437 shown as UTF-8).
  std::string text(int firstRow = 1, int lastRow = 0) const;
  // One row's attributes as two hex digits a cell.
  std::string attributes(int row) const;

  std::deque<std::uint16_t> keys;
  std::uint8_t shift = 0;
  int cursorRow = 0, cursorColumn = 0, cursorStart = 0, cursorEnd = 0;
  int bells = 0, presents = 0, shutdowns = 0, suspends = 0;
  std::vector<std::string> hostPrompts;  // prompts shown on the terminal's own screen
  MouseState mouseState;

 private:
  int rows_, columns_;
  bool mono_;
};

Console& console();
// Installs a backend; returns the previous one. The first call to console() without one
// installs the terminal backend.
std::unique_ptr<Console> setConsole(std::unique_ptr<Console> backend);
bool headless();

// Opens the real terminal backend (ncursesw); prints a message and ends when the terminal
// is smaller than 80x25.
std::unique_ptr<Console> openTerminal();

// Ends the process with the return code (low 8 bits). Under the headless backend it throws
// ProgramExit instead.
[[noreturn]] void exitProcess(int code);

// BIOS word of a plain character, with its US keyboard scan code.
std::uint16_t keyWordOf(unsigned char ch);

}  // namespace zor::platform
