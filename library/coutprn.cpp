// Report output: one line at a time to the disk report file (unit 6) or the printer.
#include "library/coutprn.h"

#include <cstring>

#include "library/filmem.h"
#include "library/noecho.h"
#include "library/pending.h"
#include "library/zorerr.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "platform/printer.h"

namespace zor {

namespace {
constexpr std::uint8_t kAsciiRules[20] = {'+', '+', '+', '+', '+', '+', '+', '+', '+', 0x7C,
                                          '-', '=', '*', '+', '#', ' ', ' ', ' ', ' ', ' '};
constexpr std::uint8_t kBoxRules[20] = {0xDA, 0xC3, 0xC0, 0xBF, 0xB4, 0xD9, 0xC2, 0xC1, 0xC5, 0xB3,
                                        0xC4, 0xCD, 0xFE, 0x7F, 0xB2, ' ',  ' ',  ' ',  ' ',  ' '};
}  // namespace

void PRNDSK() {
  auto& p = PRNCHR();
  p.boxDrawing = B().charStyle == 2 ? 1 : 0;
  std::memcpy(p.rule, p.boxDrawing ? kBoxRules : kAsciiRules, 20);
  int unit = B().outputUnit;
  if ((unit == 6 || unit == 7) && DISK().handle(unit) == 0) {
    platform::console().moveCursor(ZOR().screenLines - 1, 0);
    DISK().setHandle(unit, -1);
  }
}

bool StatOK(std::uint8_t status) {
  bool ready = (status & 0x10) || (status & 0x40) || (status & 0x80);
  bool fault = status & (0x01 | 0x08 | 0x20);
  return ready && !fault;
}

std::uint8_t PRN_ST(int port) { return platform::printer::status(port); }

int PrintString(int port, const char* text, int n) {
  if (n <= 0) return 0;
  if (!StatOK(PRN_ST(port))) return 1;
  return platform::printer::send(port, text, static_cast<std::size_t>(n)) ? 0 : 1;
}

void ENDOUT(int unit) {
  ZOR().outputDest = 1;
  ENDFIL(unit);
  if (!NOCHXX().idle) DSTOP();
}

int LineToPrn(int destination, const char* line) {
  int n = DISK().count();
  if (destination == 1) return 0;
  if (LOOKBR()) {
    ZOR().outputDest = 1;
    return 0;
  }
  if (destination == 2) {
    if (B().outputUnit == 6 && DISK().handle(6) != -1) return WRTFIL(6, line);
    ZORERR(1);
    return 1;
  }
  int port = JULPRN().printer;
  for (;;) {
    if (!StatOK(PRN_ST(port))) {
      static const char question[] = " Printer not ready. Try again? (Y/N)";
      if (!ASKYES(question, sizeof question - 1)) {
        ENDOUT(7);
        return 0;
      }
      continue;
    }
    if (PrintString(port, line, n) == 0) return 0;
  }
}

int OUTPRN(const char* line) { return LineToPrn(ZOR().outputDest, line); }

}  // namespace zor
