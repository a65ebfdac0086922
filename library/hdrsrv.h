// Data-file header services: the layout of the open data file computed from its variable
// count, value width and the sizes of SIZBLK; values stored into case buffers; long variable
// labels, long value labels and text-value entries read from the file on demand, one record
// at a time or in blocks held in far memory.
//
// Everything read is checked before it is used: label lengths are clamped to what the
// buffers hold, reads never run past an area, and the text-value tables are refused when a
// count or offset lies outside the file's tables (a borrowed table -m must be another
// variable's own, so no chain or cycle is ever followed).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "library/block.h"

namespace zor {

using platform::Linear;

// Header-layout state of the open data file.
struct HdrlayBlock {
  std::int32_t l0;                // bytes of the long-variable-label area
  std::int32_t l1;                // bytes of the text-value area
  std::int32_t l2;                // bytes of the long-value-label area
  std::int16_t caseNameLength;
  std::int16_t width;             // value width w, 4 or 8: set before the layout is computed
  std::int16_t variables;         // v of the last layout
  std::int16_t handle;            // the open data file, for LDVTAB (-1 none)
  std::uint8_t longLabels;        // flags: L0 > 0
  std::uint8_t textValues;        // L1 > 0
  std::uint8_t valueLabels;       // L2 > 0
  std::uint8_t caseNames;         // case-name length > 0
  std::uint8_t eightByte;         // w = 8
  std::uint8_t spare[3];
  std::int32_t section5At;        // file offset of the text-value counts
  std::int32_t l0At;              // the long-variable-label area (end of the sections)
  std::int32_t l1At;
  std::int32_t l2At;
  std::int32_t dataStart;         // the 32-bit data start: use this, not SETHDL's word
};
static_assert(offsetof(HdrlayBlock, caseNameLength) == 12);
static_assert(offsetof(HdrlayBlock, longLabels) == 20);
static_assert(offsetof(HdrlayBlock, section5At) == 28);
static_assert(offsetof(HdrlayBlock, dataStart) == 44);
static_assert(sizeof(HdrlayBlock) == 48);

// The text-value block: entries of a run of consecutive variables held in far memory.
struct TxvblkBlock {
  std::int32_t address;           // the caller's far block
  std::int32_t size;              // its size in bytes
  std::int32_t base;              // block address - L1 offset of the run's first table
  std::int32_t loaded;            // bytes loaded
  std::int32_t start;             // L1 offset of the first byte loaded
  std::int32_t entries;           // far address of the entries located by FNDTXV
  std::int16_t count;             // their number
  std::int16_t first;             // first variable of the run (0 none loaded)
  std::int16_t taken;             // variables in the run
  std::int16_t handle;            // the file RDVHDR read
  std::int16_t variables;
  std::int16_t spare;
};
static_assert(offsetof(TxvblkBlock, count) == 24);
static_assert(offsetof(TxvblkBlock, variables) == 32);
static_assert(sizeof(TxvblkBlock) == 36);

inline HdrlayBlock& headerLayout() {
  static HdrlayBlock& block = [] () -> HdrlayBlock& {
    auto& b = arenaBlock<HdrlayBlock>();
    b.width = 4;
    b.handle = -1;
    return b;
  }();
  return block;
}
inline TxvblkBlock& textValueBlock() { return arenaBlock<TxvblkBlock>(); }

// Takes L0, L1, L2 and the case-name length from the 20-byte SIZBLK record and computes the
// layout; returns the data start's low word (callers take the 32-bit field of the state).
std::uint16_t SETHDL(std::span<const std::uint8_t, 20> record, int v);
// Writes the four sizes of the state into the record and computes the layout.
void GETHDL(std::span<std::uint8_t, 20> record, int v);
// Computes flags and offsets; 1 (and a cleared layout) when v, w or a size is out of range.
int HDRLAY(int v);
// Stores a value of the file's width as item n (from 1) of the buffer; 1 when it does not fit.
int PUTVAL(const std::uint8_t* value, std::span<std::uint8_t> buffer, int n);
int IDXOFF(int n);                                   // (n - 1) w + 1

int FNDLAB(int handle, int variable, int& length, char (&label)[40]);
int RDLTXV(int handle, std::int32_t variableOffset, std::uint16_t labelOffset, int& length, char (&text)[40]);
int RDVHDR(int handle, int v, Linear counts, Linear offsets, Linear block, std::int32_t blockSize);
int FNDTXV(int& variable, Linear counts, Linear offsets, Linear& entries);
int GETTXV(int j, std::uint8_t (&value)[4], char (&text)[8], int& textLength, std::uint16_t& labelOffset);
int LDTXVB(Linear counts, Linear offsets, int first);
int RDTXVT(int handle, Linear address, std::int32_t position, std::int32_t count);
// mode set: the text gives the value; clear: the value gives the text. Reads the file of the
// layout state's handle.
int LDVTAB(int mode, int variable, char (&text)[8], std::uint8_t (&value)[4]);
void RoundUp512(std::int32_t& offset);
int BlankNames(char* names, int n);

}  // namespace zor
