// Fixture for the screen layer's tests: the headless backend, 25 screen lines, the colour
// attribute set, a blank screen in 07h and the bell at full strength.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "library/brkcap.h"
#include "library/mempar.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/windows.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "tests/support/headless.h"

namespace zor::testing {

inline void resetScreenState() {
  auto& con = platform::console();
  ZOR().screenLines = ZOR().screenLines2 = static_cast<std::uint8_t>(con.screenRows);
  std::copy(std::begin(kColourAttributes), std::end(kColourAttributes), ATTRIB().entry);
  BELLC() = 1.0f;
  BATCH_() = 0;
  auto& a = platform::arena();
  for (Linear i = 0; i < 8000; i += 2) {
    a.setByte(con.videoBase + i, ' ');
    a.setByte(con.videoBase + i + 1, 0x07);
  }
  SETATT(0x07);
  CUP(1, 1);
}

// Two hex digits of an attribute, as HeadlessConsole::attributes writes them.
inline std::string hex(int attr) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[attr >> 4 & 15], digits[attr & 15]};
}

// The first line where two screens differ ("" when equal), to keep failures short.
inline std::string firstDifference(const std::string& got, const std::string& want) {
  std::size_t a = 0, b = 0;
  for (int line = 1; a < got.size() || b < want.size(); ++line) {
    std::size_t ea = got.find('\n', a), eb = want.find('\n', b);
    std::string la = got.substr(a, ea - a), lb = want.substr(b, eb - b);
    if (la != lb) return "line " + std::to_string(line) + ": got [" + la + "] want [" + lb + "]";
    if (ea == std::string::npos || eb == std::string::npos) break;
    a = ea + 1;
    b = eb + 1;
  }
  return got == want ? "" : "lengths differ";
}

// n characters of a UTF-8 row from character column `from` (1-based).
inline std::string cells(const std::string& row, int from, int n) {
  auto advance = [&](std::size_t at, int chars) {
    while (chars-- > 0 && at < row.size()) {
      unsigned char lead = static_cast<unsigned char>(row[at]);
      at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    return at;
  };
  std::size_t start = advance(0, from - 1);
  return row.substr(start, advance(start, n) - start);
}

// Text of one row (trailing blanks dropped).
inline std::string rowText(const platform::HeadlessConsole* con, int row) {
  std::string t = con->text(row, row);
  t.pop_back();
  return t;
}

class ScreenTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    resetScreenState();
  }
  // Attributes of cells column .. column + n - 1 of a row, two hex digits a cell.
  std::string attrs(int row, int column, int n) const {
    return screen->attributes(row).substr(static_cast<std::size_t>(column - 1) * 2, static_cast<std::size_t>(n) * 2);
  }
  std::string line(int row) const { return rowText(screen, row); }
};

// Keys arrive only when waited for, unless typedAhead says how many are already in the
// buffer; so the buffer flush before a question leaves the script alone. The screen is
// recorded at every wait.
class ScriptedConsole : public platform::HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  int peekKey() override { return typedAhead > 0 ? HeadlessConsole::peekKey() : -1; }
  std::uint16_t waitKey() override {
    Shot shot{text(), {}};
    for (int r = 1; r <= screenRows; ++r) shot.attributes.push_back(attributes(r));
    shots.push_back(shot);
    if (typedAhead > 0) --typedAhead;
    return HeadlessConsole::waitKey();
  }
  struct Shot {
    std::string text;
    std::vector<std::string> attributes;  // by row, from row 1
    std::string row(int r) const {
      std::size_t start = 0;
      for (int i = 1; i < r; ++i) start = text.find('\n', start) + 1;
      return text.substr(start, text.find('\n', start) - start);
    }
  };
  int typedAhead = 0;
  std::vector<Shot> shots;
};

// The windows, messages and menus fixture: a scripted console, an empty save stack over a
// fresh save area, the key reader and the progress bar at rest.
class ScriptedTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    auto backend = std::make_unique<ScriptedConsole>();
    console = backend.get();
    screen = console;
    platform::setConsole(std::move(backend));
    resetScreenState();
    auto& m = MEMPAR();
    if (m.saveAreaBlock) platform::arena().release(static_cast<Linear>(m.saveAreaBlock));
    m = MemparBlock{};
    INIMEM();
    NOECHC() = NoechcBlock{};
    NOCHXX() = NochxxBlock{};
    CCSTAR() = CcstarBlock{};
    MOUSE().lastWasMouse = 0;
    ZOR().moduleOptions[13] = 0;
    ZOR().moduleOptions[6] = 0;
  }
  // Screen text and all attribute rows, to compare a whole screen.
  std::string fullScreen() const {
    std::string s = screen->text();
    for (int r = 1; r <= 25; ++r) s += screen->attributes(r) + "\n";
    return s;
  }
  ScriptedConsole* console = nullptr;
};

}  // namespace zor::testing
