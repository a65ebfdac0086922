// zor_zor: the suite's main menu.
#include <cstdio>

#include "companions/menu/menu.h"
#include "platform/arena.h"
#include "platform/console.h"

// Runs the menu; a bad memory address shuts the console down before the message is printed and
// returns 0.
int main() {
  try {
    zor::menu::MNMAIN();
  } catch (const zor::platform::BadAddress& bad) {
    zor::platform::console().shutdown();
    std::fprintf(stderr, "ZOR: bad memory address %08X\n", bad.address);
    return 0;
  }
}
