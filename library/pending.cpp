// Least forms of routines whose own parts are not built yet.
#include "library/pending.h"

#include "library/noecho.h"

namespace zor {

std::uint8_t& BRK__P() {
  static std::uint8_t pending = 0;
  return pending;
}

}  // namespace zor

namespace zor {
char* NOECHC_streamName() { return NOECHC().streamName; }
}  // namespace zor

namespace zor {
}  // namespace zor
