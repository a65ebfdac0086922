// Shared blocks of the statistics module: the module's part of the program state (the
// checked data file, the selection switch, the data unit and its saved data start), the
// value-width block ZOR88, the sections of the open data file, the case buffer CASBUF, the
// job options JOBOPT and the work block that holds the job's variable lists.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/block.h"
#include "library/zorfil.h"

namespace zor::basic {

inline constexpr int kMaxVars = zorfil::kMaxVariables;
inline constexpr int kDataUnit = 3;       // the module's data unit
inline constexpr int kSelectionUnit = 5;  // selection-conditions files

// Data-file states of ZOR's data-file word.
enum DataState : std::int16_t { kNoDataFile = 1, kDataNamed = 2, kDataChecked = 3 };
// Output destinations.
enum Destination : std::int16_t { kOutNone = 1, kOutDisk = 2, kOutPrinter = 3 };
// Selection words.
enum SelectionWord : std::int16_t { kSelNone = 1, kSelOff = 2, kSelOn = 3 };

// The checked data file's facts and the module's settings beside ZOR.
struct BasBlock {
  std::int32_t cases = 0;
  std::int16_t variables = 0;
  std::int16_t nameLength = 0;       // significant length of ZOR's data-file name
  std::int16_t dataUnit = kDataUnit;
  std::uint8_t selectionSwitch = 0;  // a loaded condition is in force
  std::uint8_t askSave = 0;          // the strip is to offer saving the condition
  std::int16_t fileStatus = 0;       // FILCRT's status word
  std::int16_t sdDivisor = 1;        // 1: n - 1, 0: n
  std::int16_t bottomRow = 24;       // the panel's bottom-menu row
  std::int32_t savedStart[4] = {};   // data start of raw files on units 1 to 4
  char selectionHeader[79];          // header text of the selection file in force
  BasBlock() {
    for (auto& c : selectionHeader) c = ' ';
  }
};

// ZOR88: the value width of the data file and its case names.
struct Zor88Block {
  std::int16_t width = 4;
  std::uint8_t eightByte = 0;
  std::uint8_t caseNames = 0;
  std::int16_t caseNameLength = 0;
};

// The sections of the open data file that the header check reads (sections 0 to 4).
struct DatsecBlock {
  std::uint8_t sizblk[20] = {};
  char header[80];
  char names[kMaxVars * 8];
  std::uint8_t formats[kMaxVars * 2] = {};
  std::uint8_t missing[kMaxVars * 8] = {};
  DatsecBlock() {
    for (auto& c : header) c = ' ';
    for (auto& c : names) c = ' ';
  }
};

// The case buffer: an 8-byte lead slot, then the values of the case as stored.
struct CasbufBlock {
  std::uint8_t bytes[8 + kMaxVars * 8] = {};
};

// Kinds of variable list of a job.
enum ListKind : std::int16_t { kListSquare = 1, kListTwo = 2, kListPairs = 3, kListPlain = 4 };

// Job options: the list kind and lengths (the job panel clears the lengths at every entry).
struct JoboptBlock {
  std::int16_t listKind = kListSquare;
  std::int16_t length1 = 0;
  std::int16_t length2 = 0;
};

// The work block: the job's variable lists (1-based numbers).
struct WorkBlock {
  std::int16_t list1[2000] = {};
  std::int16_t list2[2000] = {};
};

inline BasBlock& BAS() { return arenaBlock<BasBlock>(); }
inline Zor88Block& ZOR88() { return arenaBlock<Zor88Block>(); }
inline DatsecBlock& DATSEC() { return arenaBlock<DatsecBlock>(); }
inline CasbufBlock& CASBUF() { return arenaBlock<CasbufBlock>(); }
inline JoboptBlock& JOBOPT() { return arenaBlock<JoboptBlock>(); }
inline WorkBlock& WRKBLK() { return arenaBlock<WorkBlock>(); }

}  // namespace zor::basic
