// Fixture for the screen layer's tests: the headless backend, 25 screen lines, the colour
// attribute set, a blank screen in 07h and the bell at full strength.
#pragma once
#include <algorithm>
#include <string>

#include "library/noecho.h"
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

}  // namespace zor::testing
