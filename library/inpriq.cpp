// Program start-up: the defaults of the shared blocks, the adapter's attribute set, the
// cursor, the mouse, then conf_zor over the defaults.
#include <cstdlib>
#include <cstring>

#include "library/conf.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/noecho.h"
#include "library/brkcap.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/console.h"

namespace zor {

namespace {
bool breakCaptured = false;

void fill(char* field, std::size_t n, const char* text) {
  std::size_t len = std::strlen(text);
  for (std::size_t i = 0; i < n; ++i) field[i] = i < len ? text[i] : ' ';
}

void captureOnce() {
  if (breakCaptured) return;
  installBreakCapture();
  breakCaptured = true;
}

// The mouse settings that follow from the tuning digits.
void applyTuning() {
  auto& z = ZOR();
  int d = z.tuningDigits;
  if (d < 0) d = -d;
  int bell = d % 10;
  int wait = (d / 10) % 10;
  int divisor = (d / 100) % 10;
  if (wait < 1) wait = 1;
  if (divisor < 1) divisor = 1;
  BELLC() = static_cast<float>(bell) / 9.0f;
  MOUSE().horizontalDivisor = static_cast<std::int16_t>(divisor);
  MOUSE().verticalDivisor = static_cast<std::int16_t>(divisor);
  MOUSE().doubleClickWait = static_cast<std::int16_t>(1000 * wait);
}

template <class T>
void clamp(T& v, int lo, int hi) {
  if (v < lo) v = static_cast<T>(lo);
  if (v > hi) v = static_cast<T>(hi);
}

void defaults() {
  auto& z = ZOR();
  auto& b = B();
  fill(z.jobHeader, sizeof z.jobHeader, "");
  std::memcpy(z.dataFileName, BAKNAM().dataDirectory, 31);
  std::memset(z.dataFileName + 31, ' ', 9);
  z.dataFileName[40] = ' ';
  std::memcpy(z.selectionFileName, z.dataFileName, 41);
  std::memcpy(BAKNAM().previousDataFile, z.dataFileName, 41);
  z.outputDest = 1;
  z.selectionState = 2;
  b.lineWidth = 79;
  b.linesUsed = 1;
  b.pageNumber = 1;
  b.pageEject = 0x0C0D;
  b.linesPerPage = 60;
  b.charStyle = 2;
  z.dataFileState = 1;
  z.reportStyle = 1;
  z.headerOptions = 0;
  z.keepScreen = 0;
  z.tuningDigits = 555;
  BELLC() = 1.0f;
  MOUSE().horizontalDivisor = 5;
  MOUSE().verticalDivisor = 5;
  MOUSE().doubleClickWait = 5000;
  FERROR() = 0;
  z.workDirMode = 1;
}
}  // namespace

StartupAddresses& startupAddresses() {
  static StartupAddresses addresses{};
  return addresses;
}

void INISWI(std::int16_t switches) {
  std::int16_t page = static_cast<std::int16_t>(std::abs(HLPPAG()));
  HLPPAG() = (switches & 1) ? page : static_cast<std::int16_t>(-page);
  auto& services = FNOECH().services;
  for (int k = 1; k <= 10; ++k) services[k - 1] = (switches >> k) & 1 ? kServiceOn : 0x00;
}

void CLARKB() {
  auto& con = platform::console();
  // Mouse reset; the motion is counted from where the mouse is now.
  M_RES();
  int buttons = 0, x = 0, y = 0;
  M_STAT(buttons, x, y);
  LXLY01().x = static_cast<std::int16_t>(x);
  LXLY01().y = static_cast<std::int16_t>(y);
  while (con.peekKey() != -1) con.waitKey();
}

int INPRI() {
  auto& con = platform::console();
  auto& z = ZOR();
  // 1. Linear addresses of the output line and the header buffer.
  startupAddresses().outputLine = linearOf(B1().line);
  startupAddresses().headerBuffer = linearOf(B1().header);
  // 2. The adapter's attribute set.
  bool mono = con.monochrome();
  std::memcpy(ATTRIB().entry, mono ? kMonoAttributes : kColourAttributes, 8);
  if (!mono) {
    SAVEC().cursorShape[0] = 1;
    SAVEC().cursorShape[1] = 7;
  }
  // 3. Normal cursor, 25 lines, the hardware cursor hidden below the last line.
  z.screenLines = 25;
  z.screenLines2 = 25;
  con.screenRows = 25;
  if (mono) con.cursorShape(12, 13);
  else con.cursorShape(6, 7);
  con.moveCursor(25, 0);
  // 4. Machine state noted once; keyboard emptied.
  if (SAVEC().cursorStart == 0 && SAVEC().cursorEnd == 0) {
    SAVEC().cursorStart = mono ? 12 : 6;
    SAVEC().cursorEnd = mono ? 13 : 7;
  }
  CLARKB();
  // 5. Mouse.
  MOUSE().present = con.mouse().present ? 1 : 0;
  if (MOUSE().present) MOUSE().cleared = 0;
  // 6-7. conf_zor over the defaults.
  FERROR() = 0;
  defaults();
  if (readConfiguration() != 0) {
    defaults();
    ENDFIL(8);
    captureOnce();
    return 1;
  }
  // 8-12. Clamps and checks.
  auto& b = B();
  if (b.pageEject != 0x0A0D) b.pageEject = 0x0C0D;
  clamp(z.workDirMode, 1, 3);
  clamp(z.outputDest, 1, 3);
  clamp(z.selectionState, 2, 3);
  clamp(b.lineWidth, 79, 220);
  clamp(z.reportStyle, 1, 4);
  clamp(z.keepScreen, 0, 1);
  if (z.screenLines != 25 || z.screenLines2 != 25) {
    std::uint8_t lines = con.terminalRows() >= 43 ? 43 : 25;
    z.screenLines = lines;
    z.screenLines2 = lines;
  }
  applyTuning();
  clamp(z.dataFileState, 1, 3);
  CHKNAM(z.dataFileName, 41, z.dataFileState);
  CHKNAM(z.selectionFileName, 41, z.selectionState);
  WGHT().on[0] = WGHT().on[1] = z.weightVariable > 0 ? 1 : 0;
  WGHT().variable = z.weightVariable > 0 ? z.weightVariable : std::int16_t{1};
  ENDFIL(8);
  captureOnce();
  return 0;
}

void INIFOR() {
  ID_PRG() = 1;
  JOBEXE() = 1;
  INPRI();
  INIMEM();
  CLARKB();
}

}  // namespace zor
