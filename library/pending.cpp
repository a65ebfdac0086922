// Least forms of routines whose own parts are not built yet.
#include "library/pending.h"

#include "platform/console.h"

namespace zor {

int LOOKBR() { return 0; }
void ERRORR() {}
void ERRORW() {}
int TESMEM(int shortage) {
  if (shortage) platform::console().bell();
  return shortage ? 1 : 0;
}
int OUTERR(int) { return 1; }
int ASKYES(const char*) { return 0; }
void ZORERR(int) { platform::exitProcess(211); }
std::uint8_t* NOCHXX() {
  static std::uint8_t flags[4] = {};
  return flags;
}
void stopProgress() {}
std::uint8_t& BRK__P() {
  static std::uint8_t pending = 0;
  return pending;
}

}  // namespace zor

namespace zor {
std::uint8_t* FNOECH_services() {
  static std::uint8_t services[10] = {};
  return services;
}
int readConfiguration() { return 1; }
void installBreakCapture() {}
void releaseBreakCapture() {}
}  // namespace zor
