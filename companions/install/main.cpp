// zor_inst: sets the suite up from its installation drives.
#include <cstdio>

#include "companions/install/install.h"
#include "platform/arena.h"
#include "platform/console.h"

int main() {
  try {
    zor::install::InstallMain();
  } catch (const zor::platform::BadAddress& bad) {
    zor::platform::console().shutdown();
    std::fprintf(stderr, "ZOR: bad memory address %08X\n", bad.address);
    return 0;
  }
}
