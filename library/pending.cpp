// Least forms of routines whose own parts are not built yet.
#include "library/pending.h"

#include "library/scrutil.h"
#include "platform/console.h"

namespace zor {

int LOOKBR() { return 0; }
void ERRORR() {}
void ERRORW() {}
int TESMEM(int shortage) {
  if (shortage) platform::console().bell();
  return shortage ? 1 : 0;
}
int OUTERR() { return 1; }
void ENDOUT() {}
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
void installBreakCapture() {}
void releaseBreakCapture() {}
}  // namespace zor

namespace zor {
void DSPL21(const char* text, int n) {
  int last = LINEND(0);
  CUPEL(last, 1);
  CUPST(last, 1, n > 80 ? 80 : n, text);
  platform::console().present();
  I16A0();
}

UserMenu& userMenu() {
  static UserMenu menu{8, {1, 3, 4, 5, 7, 16, 24, 2, 0, 0}};
  return menu;
}

KeyStream& keyStream() {
  static KeyStream stream{0, 0, {}};
  return stream;
}

void ZclNext() {}
void PRNDSK() {}
}  // namespace zor
