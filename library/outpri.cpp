// The program end: conf_zor written, units closed, machine state given back, the screen
// blanked unless asked to keep it, exit code 211.
#include <cstdio>
#include <cstring>
#include <string>

#include "library/conf.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/brkcap.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/windows.h"
#include "library/szorx.h"
#include "library/zorblk.h"
#include "platform/console.h"

namespace zor {

namespace {
void (*endHook)() = nullptr;
}

void setEndHook(void (*hook)()) { endHook = hook; }

void OUTPRI() {
  OUT498();
  for (int unit = 1; unit <= 9; ++unit) ENDFIL(unit);
  auto& con = platform::console();
  con.cursorShape(SAVEC().cursorStart, SAVEC().cursorEnd);
  FREMEM();
  FREWDW();
  if (endHook) endHook();
}

void SZORX(std::int16_t status) {
  auto& z = ZOR();
  z.exitStatus = status;
  bool keep = z.keepScreen != 0;
  z.keepScreen = 0;
  OUTPRI();
  auto& con = platform::console();
  if (!keep) {
    auto& a = platform::arena();
    int cells = z.screenLines * 80;
    for (int i = 0; i < cells; ++i) {
      a.setByte(con.videoBase + static_cast<platform::Linear>(2 * i), ' ');
      a.setByte(con.videoBase + static_cast<platform::Linear>(2 * i + 1), 0x07);
    }
    con.moveCursor(0, 0);
  }
  con.present();
  releaseBreakCapture();
  platform::exitProcess(EXBASE);
}

void EXITIS(std::int16_t code) { platform::exitProcess(code & 0xFF); }

}  // namespace zor
