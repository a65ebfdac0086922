// zor_tv: the text viewer, started with one file name; ends with exit code 0.
#include <cstdio>
#include <string>

#include "companions/tv/tv.h"
#include "platform/arena.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  std::string name = argc > 1 ? argv[1] : "";
  try {
    zor::tv::TvMain(name);
  } catch (const zor::platform::BadAddress& bad) {
    zor::platform::console().shutdown();
    std::fprintf(stderr, "ZOR: bad memory address %08X\n", bad.address);
    return 0;
  }
  if (!name.empty()) zor::platform::console().shutdown();
  return 0;
}
