// The key reader's state blocks and NOECHO, the one key reader of the library side: one byte
// a call, an extended key as 0 and then its scan code on the next call. Break keys (Ctrl-Break
// 0000h, Ctrl-C 2E03h) lead to the interrupt question.
#pragma once
#include <cstdint>

#include "library/block.h"

namespace zor {

// BATCH_: the error-pending word that BEEP sets and the key reader acts on.
struct BatchBlock {
  std::int16_t errorPending;
};
inline std::int16_t& BATCH_() { return arenaBlock<BatchBlock>().errorPending; }

}  // namespace zor
