// A stand-in graphing program for the tests of the graph hand-off. Started under the name of a
// graphing program (zog_see, zog_lay, zog_grhe, zog_util, zog_err1, view_n), it appends what it
// got to $ZOG_STUB_LOG: its name, its arguments, and from the parent's shared memory the block's
// state, kind, series count, output mode and the first series' kind and point count. It then
// leaves the state named by $ZOG_STUB_NEXT_<name> (4, the end, by default) and exits with
// $ZOG_STUB_EXIT_<name> (0 by default). As view_n it copies the graph file to $ZOG_STUB_COPY.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/arena.h"

namespace {

unsigned word(const std::uint8_t* p) { return p[0] | p[1] << 8; }

std::string envFor(const char* what, const std::string& name) {
  const char* v = std::getenv((std::string(what) + name).c_str());
  return v ? v : "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argv[0];
  name = name.substr(name.find_last_of('/') + 1);
  const char* log = std::getenv("ZOG_STUB_LOG");
  FILE* out = log ? std::fopen(log, "a") : nullptr;
  if (out) {
    std::fprintf(out, "%s", name.c_str());
    for (int i = 1; i < argc; ++i) std::fprintf(out, " %s", argv[i]);
  }
  if (name == "view_n") {
    if (const char* copy = std::getenv("ZOG_STUB_COPY"); copy && argc > 1) {
      std::ifstream in(argv[1], std::ios::binary);
      std::ofstream to(copy, std::ios::binary);
      to << in.rdbuf();
    }
  } else if (argc > 1) {
    unsigned segment = 0, offset = 0;
    std::uint8_t* arena = zor::platform::mapParentArena();
    if (arena && std::sscanf(argv[1], "%x:%x", &segment, &offset) == 2) {
      std::uint8_t* b = arena + segment * 16 + offset;
      const std::uint8_t* s = arena + word(b + 266) * 16 + word(b + 264);
      if (out)
        std::fprintf(out, " state=%d kind=%c series=%d mode=%u s1kind=%d s1points=%u", b[92], b[1], b[124],
                     word(b + 106), s[27], word(s + 28));
      const std::string next = envFor("ZOG_STUB_NEXT_", name);
      b[92] = static_cast<std::uint8_t>(next.empty() ? 4 : std::atoi(next.c_str()));
    } else if (out) {
      std::fprintf(out, " no-arena");
    }
  }
  if (out) {
    std::fprintf(out, "\n");
    std::fclose(out);
  }
  const std::string code = envFor("ZOG_STUB_EXIT_", name);
  return code.empty() ? 0 : std::atoi(code.c_str());
}
