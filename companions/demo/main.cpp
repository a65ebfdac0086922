// zor_demo: a small program of the library side that starts, paints the text screen, shows
// the BIOS word of every key typed, and ends in the suite's manner (Esc: exit code 211).
#include <cstdio>
#include <cstring>

#include "library/szorx.h"
#include "library/zorblk.h"
#include "platform/console.h"

using namespace zor;

namespace {
void put(int row, int column, const char* text, std::uint8_t attr) {
  auto& con = platform::console();
  auto& a = platform::arena();
  for (int i = 0; text[i]; ++i) {
    platform::Linear at = con.videoBase + static_cast<platform::Linear>(((row - 1) * 80 + column - 1 + i) * 2);
    a.setByte(at, static_cast<std::uint8_t>(text[i]));
    a.setByte(at + 1, attr);
  }
}
}  // namespace

int main() {
  try {
    INISWI(0x373);
    INPRI();
    std::uint8_t normal = ATTRIB()[1];
    for (int r = 1; r <= 25; ++r) put(r, 1, std::string(80, ' ').c_str(), normal);
    std::string top = "\xC9" + std::string(58, '\xCD') + "\xBB";
    std::string mid = "\xBA" + std::string(58, ' ') + "\xBA";
    std::string bottom = "\xC8" + std::string(58, '\xCD') + "\xBC";
    put(3, 10, top.c_str(), ATTRIB()[4]);
    for (int r = 4; r <= 10; ++r) put(r, 10, mid.c_str(), ATTRIB()[4]);
    put(11, 10, bottom.c_str(), ATTRIB()[4]);
    put(4, 12, "ZOR frame demo: type keys, Esc ends", ATTRIB()[4]);
    char glyphs[32];
    for (int i = 1; i < 32; ++i) glyphs[i - 1] = static_cast<char>(i);
    glyphs[31] = 0;
    put(6, 12, glyphs, ATTRIB()[4]);
    put(7, 12, "\xDA\xC4\xC2\xBF \xB3\xC5\xB3 \xC0\xC1\xD9 \xB0\xB1\xB2\xDB", ATTRIB()[4]);
    auto& con = platform::console();
    for (;;) {
      std::uint16_t key = con.waitKey();
      char line[40];
      std::snprintf(line, sizeof line, "key %04X   ", key);
      put(9, 12, line, ATTRIB()[2]);
      if (key == 0x011B) SZORX(0);
    }
  } catch (const platform::BadAddress& bad) {
    platform::console().shutdown();
    std::fprintf(stderr, "ZOR: bad memory address %08X\n", bad.address);
    return 1;
  }
}
