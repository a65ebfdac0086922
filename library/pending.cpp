// Least forms of routines whose own parts are not built yet.
#include "library/pending.h"

namespace zor {

int OUTERR(int) { return 1; }
std::uint8_t& BRK__P() {
  static std::uint8_t pending = 0;
  return pending;
}
std::uint8_t* FNOECH_services() {
  static std::uint8_t services[10] = {};
  return services;
}

}  // namespace zor

namespace zor {
char* NOECHC_streamName() {
  static char name[41] = "                                        ";
  return name;
}
void ZclNext() {}
}  // namespace zor
