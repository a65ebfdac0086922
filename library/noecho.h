// The key reader's state blocks and NOECHO, the one key reader of the library side: one byte
// a call, an extended key as 0 and then its scan code on the next call. Break keys (Ctrl-Break
// 0000h, Ctrl-C 2E03h) lead to the interrupt question.
//
// This is the reader's least form: keys come from the keyboard only (no macros, no hot-key
// services, no mouse motion).
#pragma once
#include <cstdint>

#include "library/block.h"

namespace zor {

// BATCH_: the error-pending word that BEEP sets and the key reader acts on.
struct BatchBlock {
  std::int16_t errorPending;
};
inline std::int16_t& BATCH_() { return arenaBlock<BatchBlock>().errorPending; }

// NOECHC: the reader's state (its first fields).
struct NoechcBlock {
  std::uint8_t freshKey = 1;      // 0: the next call gives the scan code of keyWord
  std::uint8_t windowOn = 0;
  std::uint8_t recording = 0;
  std::uint8_t recorded = 0;
  std::uint8_t playing = 0;       // keys come from a macro file or the command stream
  std::uint8_t commentEntry = 0;
  std::uint8_t scanNext = 0;
  std::uint8_t spare = 0;
  std::uint16_t keyWord = 0;      // character low, scan code high
};
inline NoechcBlock& NOECHC() { return arenaBlock<NoechcBlock>(); }

// NOCHXX: byte 0 is the idle flag, 1 while no progress bar runs.
struct NochxxBlock {
  std::uint8_t idle = 1;
  std::uint8_t outputSuppress = 0;
};
inline NochxxBlock& NOCHXX() { return arenaBlock<NochxxBlock>(); }

// LASTCH: the last key of SKIPCH and of the answer readers.
struct LastchBlock {
  std::int16_t key;
};
inline std::int16_t& LASTCH() { return arenaBlock<LastchBlock>().key; }

inline bool isBreakKey(int word) { return word == 0x0000 || word == 0x2E03; }

// One byte: the character, or 0 for an extended key whose scan code the next call gives.
void NOECHO(int& key);
// The next key word from the keyboard. A break key while no progress bar runs leads to the
// interrupt question (CTRLCB) and the next key; during a progress bar it is taken and the
// result is 1 (no key).
int READKM(std::uint16_t& word);
// Waits for one key through NOECHO and keeps it in LASTCH.
void SKIPCH();

}  // namespace zor
