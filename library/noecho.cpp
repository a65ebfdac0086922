// The key reader's least form: keyboard keys one byte a call, break keys to the interrupt
// question, the Scroll Lock state for the grids.
#include "library/noecho.h"

#include "library/brkcap.h"
#include "library/scrutil.h"
#include "library/zorblk.h"

namespace zor {

int READKM(std::uint16_t& word) {
  for (;;) {
    std::uint16_t w = I16A0();
    MOUSE().lastWasMouse = 0;
    if (isBreakKey(w)) {
      if (NOCHXX().idle == 0) return 1;
      CTRLCB();
      continue;
    }
    word = w;
    return 0;
  }
}

void NOECHO(int& key) {
  // The command-stream error exit is not wired to the reader yet: the pending mark is cleared.
  if (BATCH_() == 1) BATCH_() = 0;
  auto& n = NOECHC();
  if (!n.freshKey) {
    n.freshKey = 1;
    key = n.keyWord >> 8;
    return;
  }
  auto& scroll = ZOR().moduleOptions[13];
  scroll = static_cast<std::int16_t>((scroll & 0xFF00) | ((I16A2() & 0x10) ? 1 : 0));
  std::uint16_t word = 0;
  if (READKM(word) == 1) word = 0;  // a break taken during long work: seen as key word 0000h
  n.keyWord = word;
  key = word & 0xFF;
  if (key == 0) n.freshKey = 0;
}

void SKIPCH() {
  int key = 0;
  NOECHO(key);
  LASTCH() = static_cast<std::int16_t>(key);
}

}  // namespace zor
