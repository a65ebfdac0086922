// Terminal backend (ncursesw). The only file that includes curses.
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

namespace zor::platform {

std::unique_ptr<Console> openTerminal() {
  std::fputs("terminal backend not available yet\n", stderr);
  std::exit(1);
}

}  // namespace zor::platform
