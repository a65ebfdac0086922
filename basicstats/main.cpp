// zor_bas: the basic-statistics module.
#include <cstdio>

#include "basicstats/dispatch.h"
#include "platform/arena.h"
#include "platform/console.h"

int main() {
  try {
    zor::basic::BASMAI();
  } catch (const zor::platform::BadAddress& bad) {
    zor::platform::console().shutdown();
    std::fprintf(stderr, "ZOR: bad memory address %08X\n", bad.address);
    return 1;
  }
}
