// The program-wide state blocks every library part reads: ZOR (program state), SAVEC
// (machine state given back at the end), ATTRIB (attributes by role), BAKNAM, ID_PRG,
// JOBEXE, BELLC, MOUSE and WGHT. All live in the arena (see block.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/block.h"

namespace zor {

inline constexpr int EXBASE = 211;  // exit-code base of the hand-over protocol

struct ZorBlock {
  char workDirectory[10];
  std::int16_t workDirMode;       // 1 data-file directory, 2 work directory, 3 current
  std::int16_t outputDest;        // 1 screen, 2 disk file, 3 printer
  std::int16_t dataFileState;     // 1 none, 2 named, 3 opened and checked
  std::int16_t selectionState;
  std::int16_t weightVariable;
  std::int16_t reportStyle;       // 1..4
  std::int16_t keyReaderOption;
  std::int16_t zclFlags;          // bit 0 under a ZCL stream, bit 1 error exit taken
  std::int16_t headerOptions;     // 01h no date, 02h no time, 04h centre job header
  std::int16_t keepScreen;
  std::int16_t tuningDigits;
  std::uint8_t screenLines;       // 25, 43 or 50
  std::uint8_t screenLines2;
  std::int16_t exitStatus;
  std::int16_t streamMode;        // bit 0 playing, bit 1 recording
  std::int16_t moduleOptions[15];
  char programTitle[50];
  std::int16_t programTitleLength;
  char shortTitle[50];
  std::int16_t shortTitleLength;
  char dataFileName[41];
  char secondFileName[41];
  char selectionFileName[41];
  char defaultJobHeader[79];
  char moduleTexts[161];
  char jobHeader[80];
  char lowerModuleText[24];       // three words of 8: the middle one is the data-type word
  char upperModuleText[24];
  char modulePrompts[249];
};
static_assert(sizeof(ZorBlock) == 912);
static_assert(offsetof(ZorBlock, workDirMode) == 10);
static_assert(offsetof(ZorBlock, screenLines) == 32);
static_assert(offsetof(ZorBlock, exitStatus) == 34);
static_assert(offsetof(ZorBlock, moduleOptions) == 38);
static_assert(offsetof(ZorBlock, programTitle) == 68);
static_assert(offsetof(ZorBlock, dataFileName) == 172);
static_assert(offsetof(ZorBlock, selectionFileName) == 254);
static_assert(offsetof(ZorBlock, jobHeader) == 535);
static_assert(offsetof(ZorBlock, lowerModuleText) == 615);

struct SavecBlock {
  std::int16_t cursorStart;
  std::int16_t cursorEnd;
  std::int16_t breakChecking;
  std::int16_t cursorShape[2] = {7, 13};
};

struct AttribBlock {
  // 1 normal, 2 emphasised, 3 hot letters, 4 window text, 5 filled window, 6 reverse, 7-8 spare
  std::uint8_t entry[8] = {0x70, 0x79, 0x74, 0x7F, 0x17, 0x07, 0x07, 0x07};
  std::uint8_t& operator[](int role) { return entry[role - 1]; }
};
inline constexpr std::uint8_t kColourAttributes[8] = {0x70, 0x79, 0x74, 0x7F, 0x17, 0x07, 0x07, 0x07};
inline constexpr std::uint8_t kMonoAttributes[8] = {0x07, 0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x07};

struct BaknamBlock {
  char dataDirectory[31];
  char previousDataFile[41];
};

struct MouseBlock {
  std::uint8_t present;
  std::uint8_t cleared;
  std::uint8_t lastWasMouse;
  std::int16_t doubleClickWait;   // poll count 1000..9000
  std::int16_t horizontalDivisor; // 1..9
  std::int16_t verticalDivisor;
};

struct WghtBlock {
  std::uint8_t on[2];             // both set alike
  std::int16_t variable;          // 1 when weighting is off
  double weight;                  // weight of the case being read
  float weight4 = 1.0f;           // the same weight as a 4-byte real
  char name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};  // the weight variable's name
};

struct WordBlock {
  std::int16_t value;
};

struct RealBlock {
  float value;
};

inline ZorBlock& ZOR() { return arenaBlock<ZorBlock>(); }
inline SavecBlock& SAVEC() { return arenaBlock<SavecBlock>(); }
inline AttribBlock& ATTRIB() { return arenaBlock<AttribBlock>(); }
inline BaknamBlock& BAKNAM() { return arenaBlock<BaknamBlock>(); }
inline MouseBlock& MOUSE() { return arenaBlock<MouseBlock>(); }
inline WghtBlock& WGHT() { return arenaBlock<WghtBlock>(); }

struct IdPrgTag : WordBlock {};
struct JobexeTag : WordBlock {};
struct HlppagTag : WordBlock {};
struct BellcTag : RealBlock {};
// Menu item number of the running program.
inline std::int16_t& ID_PRG() { return arenaBlock<IdPrgTag>().value; }
inline std::int16_t& JOBEXE() { return arenaBlock<JobexeTag>().value; }
// Help page of the module's help file for the current screen.
inline std::int16_t& HLPPAG() { return arenaBlock<HlppagTag>().value; }
// Bell strength 0.0 .. 1.0.
inline float& BELLC() { return arenaBlock<BellcTag>().value; }

}  // namespace zor
