// Selection records and selection-conditions files: checking a record against the data
// file, reading and writing it field by field, evaluating it for a case, and the whole
// *.sel container (header, two sections, the record at byte 512).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "library/expcmp.h"

namespace zor::basic {

inline constexpr std::int32_t kSelKind = -9874;
inline constexpr std::size_t kSelDataStart = 512;
inline constexpr std::size_t kSelHeadBytes = 10;
inline constexpr std::size_t kSelHeaderText = 80;

// Byte transfers at a unit's current position: true when all n bytes moved.
using ReadBytes = std::function<bool(std::uint8_t* to, std::size_t n)>;
using WriteBytes = std::function<bool(const std::uint8_t* from, std::size_t n)>;

// 0 when the record is sound for a data file of nvars variables and value width `width`:
// counts within the record's areas, every operand the case number, a variable up to nvars
// or one of its constants, and a postfix program that leaves exactly one truth value.
int SELCHK(const SELREC& rec, int nvars, int width);

// Reads a record (head, constants, opcodes, text) into `rec`; 1 on a short read or a record
// SELCHK refuses, `rec` then untouched; 0 and the changed flag cleared.
int RDSELF(const ReadBytes& read, SELREC& rec, int nvars, int width);

// Writes the record in four pieces, the changed byte as 0; 1 on a write failure or counts
// outside the areas; 0 and the changed flag cleared.
int WRSELF(const WriteBytes& write, SELREC& rec, int width);

// Evaluates the condition for the case whose buffer starts at its case-number slot: the
// case number, then one value a variable, each `width` bytes. 0 use the case, 1 leave it
// out (also for a record that would read outside the case or its constants).
int SELEVL(const SELREC& rec, int width, std::span<const std::uint8_t> lead);

// True while the condition in memory differs from any saved file; CNDMRK marks it so.
bool CNDCHG();
void CNDMRK();

// The data-file facts a selection-conditions file carries.
struct SelFileHead {
  std::int32_t cases = 0;
  std::int32_t variables = 0;
  std::int32_t width = 4;
  char header[kSelHeaderText];
};

// Writes a whole selection-conditions file; 1 on a write failure.
int writeSelFile(const WriteBytes& write, const SelFileHead& head, SELREC& rec);

// Reads a whole selection-conditions file for a data file of nvars variables and value
// width `width`: 0 loaded, 1 read failure or record refused, 2 not a selection-conditions
// file, 3 its value width differs (nothing loaded but `head`).
int readSelFile(const ReadBytes& read, SelFileHead& head, SELREC& rec, int nvars, int width);

}  // namespace zor::basic
