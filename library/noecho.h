// The key reader's state blocks and NOECHO, the one key reader of the library side: one byte
// a call, an extended key as 0 and then its scan code on the next call. Break keys (Ctrl-Break
// 0000h, Ctrl-C 2E03h) lead to the interrupt question. Below NOECHO: READKM (keyboard and
// mouse) and M_MOOV (mouse buttons and motion as keys). The hot keys F1 (file-name fields),
// F10 (variable fields, with the variable list REVMEM), F9 (hot-key window) and Ctrl+End are
// served here, and so are the keyboard macros: Ctrl+Home starts and ends a recording to
// "zorterm.mac", Alt+F1..Alt+F10 save it as "zorAlt01.mac".."zorAlt10.mac" or play one back
// from unit 9 (the command stream plays the same way); "{...}" in a macro is a comment.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/block.h"

namespace zor {

// BATCH_: the error-pending word that BEEP sets and the key reader acts on.
struct BatchBlock {
  std::int16_t errorPending;
};
inline std::int16_t& BATCH_() { return arenaBlock<BatchBlock>().errorPending; }

// NOECHC: the reader's state (carried to the next program through conf_zor line 8).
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
  char macroNumber[2] = {'0', '0'};
  std::int16_t mouseAnswer = 0;
  std::int16_t commentLength = 0;
  std::int16_t listSelection = 0;
  std::int16_t listHeight = 0;
  std::int16_t listTop = 0;
  std::int16_t scratch = 0;
  char streamName[41] = "                                        ";
};
static_assert(offsetof(NoechcBlock, keyWord) == 8);
static_assert(offsetof(NoechcBlock, streamName) == 24);
inline NoechcBlock& NOECHC() { return arenaBlock<NoechcBlock>(); }

// FNOECH: the ten service-enable bytes (81h on) and the field hooks of the key reader.
struct FnoechBlock {
  std::uint8_t services[10] = {};
  std::uint8_t spare[2] = {};
  std::int32_t fieldAddress = 0;  // field that takes a variable number chosen with F10
  std::int32_t namesAddress = 0;  // variable names, 8 characters each
  std::int32_t fileHook = 0;      // not 0 while a file-name field is edited
  std::int32_t variableHook = 0;  // address of the variable field's status word, or 0
};
static_assert(offsetof(FnoechBlock, fieldAddress) == 12);
static_assert(offsetof(FnoechBlock, variableHook) == 24);
inline FnoechBlock& FNOECH() { return arenaBlock<FnoechBlock>(); }
inline constexpr std::uint8_t kServiceOn = 0x81;
// Service-enable byte k (1..10) is on.
inline bool serviceOn(int k) { return FNOECH().services[k - 1] == kServiceOn; }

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

// LXLY01: the last mouse position in driver units (8 a text cell).
struct Lxly01Block {
  std::int16_t x = 320;
  std::int16_t y = 96;
};
inline Lxly01Block& LXLY01() { return arenaBlock<Lxly01Block>(); }

// BRK__P: set when a confirmed break ended report output.
std::uint8_t& BRK__P();

inline bool isBreakKey(int word) { return word == 0x0000 || word == 0x2E03; }

// Scan codes the reader and its callers test.
namespace scan {
inline constexpr int F1 = 0x3B, F9 = 0x43, F10 = 0x44;
inline constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                     PgDn = 81, Insert = 82, Delete = 83;
inline constexpr int CtrlEnd = 0x75, CtrlHome = 0x77, AltF1 = 104, AltF10 = 113;
}  // namespace scan

// One byte: the character, or 0 for an extended key whose scan code the next call gives.
// 255 stands for "no key" (a service window was shown instead).
void NOECHO(int& key);
// The next key word from the keyboard or the mouse. A break key while no progress bar runs
// leads to the interrupt question (CTRLCB) and the next key; during a progress bar it is taken
// and the result is 1 (no key).
int READKM(std::uint16_t& word);
// A program that ends while a comment is typed into the recording closes it with "}", so
// that the keys recorded in the next program are not taken for comment.
void closeComment();
// Ends the playing of a macro or stream: the reader's flags as at rest (unit 9 untouched).
void stopStream();
// The first byte of text to unit 9 at the unit's position (the caller advances it); 1 on
// failure.
int WRITMC(const char* text);
// DISK's count of bytes from the unit at its position, which advances; 1 on failure or at
// the end of the file.
int READUN(int unit, void* buffer);
// Waits for one key through NOECHO and keeps it in LASTCH.
void SKIPCH();
// The mouse as a key word: clicks, double clicks and motion; 0 when nothing happened.
std::uint16_t M_MOOV();

// The list window inside a frame the caller has drawn: items of itemWidth characters at the
// linear address names, in rows of as many columns as fit. Enter gives the item's number in
// selection, Esc 0, the space bar minus the number; Del ends with the number when LASTCH was
// negative on entry. A selection not 0 on entry continues the previous list.
void REVMEM(int top, int column, int width, int height, std::int32_t names, int itemWidth,
            int count, int& selection);
// The first 40 characters of the text at row 2, column 2, the rest (n - 40) at row 3.
void INFORM(int n, const char* text);

// --- mouse driver ------------------------------------------------------------------------
// Reset with the pointer hidden: 0 when a mouse is present.
int M_INIT();
void M_RES();
void M_SHOW();
void M_HIDE();
// Buttons (bit 0 left, bit 1 right) and position in driver units.
void M_STAT(int& buttons, int& x, int& y);
// Presses of a button (0 left, 1 right) since the last call.
int M_REL(int button);

}  // namespace zor
