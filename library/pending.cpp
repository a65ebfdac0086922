// Least forms of routines whose own parts are not built yet.
#include "library/pending.h"

#include "platform/console.h"

namespace zor {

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
int readConfiguration() { return 1; }
}  // namespace zor
