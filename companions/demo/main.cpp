// zor_demo: a small program of the library side that starts, paints the text screen with a
// frame, shows the BIOS word of every key typed, and ends in the suite's manner: Esc ends
// with exit code 211; Ctrl-C or Ctrl-Break asks whether to interrupt the program.
// "zor_demo -m" reads its keys through NOECHO instead, with the keyboard macros at work, and
// shows the keys it was given on a line of their own; "!" there stands for an error the
// user has to acknowledge. F2 edits a selection condition over the data file "demo.zor" and
// shows its compiled words.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/expcmp.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "library/zorfil.h"
#include "platform/console.h"

using namespace zor;

namespace {

// Keys through the key reader: a character as itself, an extended key as <scan code>.
[[noreturn]] void macroKeys() {
  std::string typed;
  for (;;) {
    int key = 0;
    NOECHO(key);
    if (key == 27) SZORX(0);
    if (key == 255) continue;
    if (key == '!') {  // an error the user has to see: message 5 with a beep
      ERRORR();
      continue;
    }
    if (key == 0) {
      NOECHO(key);
      char code[8];
      std::snprintf(code, sizeof code, "<%02X>", key);
      typed += code;
    } else {
      typed += static_cast<char>(key);
    }
    if (typed.size() > 50) typed.erase(0, typed.size() - 50);
    std::string line = "typed: " + typed + std::string(50 - typed.size(), ' ');
    SETTT2();
    CUPST(10, 12, static_cast<int>(line.size()), line.c_str());
  }
}

// EDEXPR in edit mode over demo.zor's variables and text values; the result on row 10.
void editCondition() {
  zorfil::DataFile file;
  if (zorfil::readFile("demo.zor", file)) {
    CUPST(10, 12, 22, "demo.zor cannot be read");
    return;
  }
  ExprContext context;
  context.width = file.width;
  context.textValues = [&file](int variable, std::vector<TextValue>& out) {
    if (variable < 1 || variable > static_cast<int>(file.variables.size())) return 1;
    const auto& table = file.variables[static_cast<std::size_t>(variable - 1)].textValues;
    if (table.empty()) return 1;
    out.clear();
    for (const auto& t : table) {
      TextValue entry{static_cast<std::uint32_t>(t.code.bits()), {}};
      std::memcpy(entry.text, zorfil::padded(t.text, 8).data(), 8);
      out.push_back(entry);
    }
    return 0;
  };
  INCLUD& block = includ();
  block.mode = kExprEdit;
  int variables = static_cast<int>(file.variables.size());
  std::string line = EDEXPR(variables, context, block) == 0 ? "words:" : "abandoned";
  for (int i = 0; line != "abandoned" && i < block.rec.m - 1; ++i) {
    line += ' ';
    line += std::to_string(block.rec.opcodes[i]);
  }
  if (line != "abandoned") line += block.rec.include ? " include" : " exclude";
  CLEARX(10, 12, 56);
  CUPST(10, 12, static_cast<int>(std::min<std::size_t>(line.size(), 56)), line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    INISWI(0x373);
    INPRI();
    INIMEM();
    NORMAL();
    CLSSUB(1, 1, 80, 25);
    CADREB(3, 10, 60, 9, 2);
    CUPST(4, 12, 35, "ZOR frame demo: type keys, Esc ends");
    std::string glyphs;
    for (int i = 1; i < 32; ++i) glyphs += static_cast<char>(i);
    CUPST(6, 12, static_cast<int>(glyphs.size()), glyphs.c_str());
    const char boxes[] = "\xDA\xC4\xC2\xBF \xB3\xC5\xB3 \xC0\xC1\xD9 \xB0\xB1\xB2\xDB";
    CUPST(7, 12, static_cast<int>(sizeof boxes - 1), boxes);
    if (argc > 1 && std::string(argv[1]) == "-m") macroKeys();
    for (;;) {
      std::uint16_t key = 0;
      if (READKM(key) != 0) continue;
      char line[40];
      std::snprintf(line, sizeof line, "key %04X   ", key);
      SETTT2();
      CUPST(9, 12, 11, line);
      if (key == 0x3C00) editCondition();
      if (key == 0x011B) SZORX(0);
    }
  } catch (const platform::BadAddress& bad) {
    platform::console().shutdown();
    std::fprintf(stderr, "ZOR: bad memory address %08X\n", bad.address);
    return 1;
  }
}
