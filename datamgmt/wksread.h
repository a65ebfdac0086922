// The Lotus 1-2-3 and Symphony record layouts shared by the worksheet reader and writer, and
// the reader of a whole file's bytes behind ReadWks. Every file is a run of records, each a
// 16-bit type and a 16-bit body length (little-endian) before its body. Two families share
// that frame:
// - release 1, release 2 and Symphony (BOF versions 0404h, 0406h, 0405h): cells name their
//   column and row in 16 bits after a format byte; reals are 8-byte IEEE numbers;
// - release 3 and later (BOF versions 1000h-1005h): cells name a row in 16 bits, then a
//   sheet and a column in a byte each; reals are 10-byte extended numbers (or packed forms).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sheet.h"

namespace zor::datmgmt {
namespace lotus {

inline constexpr std::size_t kLongestText = 255;

// Record types of the first family.
enum : std::uint16_t {
  kBof = 0x00, kEof = 0x01, kRange = 0x06, kName = 0x0B, kInteger = 0x0D, kNumber = 0x0E, kLabel = 0x0F,
  kFormula = 0x10, kString = 0x33, kSymphonyName = 0x47
};
// Record types of release 3 and later.
enum : std::uint16_t {
  kCalcSettings3 = 0x03, kNamedRange3 = 0x09, kLabel3 = 0x16, kNumber3 = 0x17, kSmallNumber3 = 0x18, kFormula3 = 0x19,
  kFormulaText3 = 0x1A, kFormat3 = 0x1B, kSheetName3 = 0x23, kPackedNumber3 = 0x25, kReal3 = 0x27,
  kRealFormula3 = 0x28
};
inline constexpr std::uint16_t kSheetNameTag = 14000;

inline constexpr std::uint16_t kVersionRelease1 = 0x0404, kVersionSymphony = 0x0405, kVersionRelease2 = 0x0406;
inline constexpr std::uint16_t kVersionRelease3 = 0x1000, kVersionLatest = 0x1005;
}  // namespace lotus

// Reads the whole file `data`: 0, or 78 when it is no worksheet or is damaged (a record past
// the end, a cell record too short for its kind, no end record). `book` is set only on 0.
int ReadWksBytes(const std::uint8_t* data, std::size_t size, Workbook& book);
// The sheet letters of three-dimensional files: A to Z, then AA, AB, ...
std::string SheetLetters(int index);

}  // namespace zor::datmgmt
