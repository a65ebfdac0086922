// Report output settings and line buffers: B, B1, JULPRN, PRNNAM.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/block.h"

namespace zor {

struct BBlock {
  std::int16_t lineWidth = 79;
  std::int16_t linesUsed = 1;
  std::int16_t pageNumber = 1;
  std::int16_t pageEject = 0x0C0D;  // CR FF (0A0Dh for CR LF)
  std::int16_t charStyle = 2;       // 1 plain ASCII, 2 box drawing
  std::int16_t linesPerPage = 60;
  std::int16_t outputUnit = 0;      // 6 disk report file, 7 printer
};
static_assert(offsetof(BBlock, outputUnit) == 12);

struct B1Block {
  char line[127];                   // the report line, positions 1 to 127
  char header[93];                  // previous job header / saved last screen line
  char blanks[127];
  char rules[127];
  B1Block() {
    for (auto& c : line) c = ' ';
    for (auto& c : header) c = ' ';
    for (auto& c : blanks) c = ' ';
    for (auto& c : rules) c = '-';
  }
};
static_assert(sizeof(B1Block) == 474);

struct JulprnBlock {
  std::int16_t printer = 0;
  std::int16_t spawnMode = 0;       // child programs: 0 automatic, 1 always swap, 2 never
  std::int16_t third = 0;
};

struct PrnnamBlock {
  char name[42];
};

// Rule characters of the current destination: byte 0 is 1 with box drawing, 1..20 the set.
struct PrnchrBlock {
  std::uint8_t boxDrawing;
  std::uint8_t rule[20];
  std::uint8_t operator[](int i) const { return i == 0 ? boxDrawing : rule[i - 1]; }
};

inline BBlock& B() { return arenaBlock<BBlock>(); }
inline B1Block& B1() { return arenaBlock<B1Block>(); }
inline JulprnBlock& JULPRN() { return arenaBlock<JulprnBlock>(); }
inline PrnnamBlock& PRNNAM() { return arenaBlock<PrnnamBlock>(); }
inline PrnchrBlock& PRNCHR() { return arenaBlock<PrnchrBlock>(); }

// Opens the destination of ZOR's output word; it is 1 (off) on return when the user gave up.
void PRNOPN();
// The report-file dialogue: the name, the job header, the overwrite question. 0 when the
// file may be created, 1 cancelled. The name proposed is the data file's unless `proposal`
// (41 characters, blank-padded) is given.
int CREATX(int unit, const char* prompt, int promptLength, char kind, char* nameField, char* jobHeader,
           const char* proposal = nullptr);
// The name window: 0 with a name TESNAM accepts, 1 after Esc.
int GETFXX(const char* proposal, char* nameField, const char* prompt, int promptLength, char kind);
// The job-header window at a row: 0 after Enter (header out set), 1 after Esc.
int GETHDR(int row, const char* header, char* headerOut, const char* fileName);
// " OVERWRITE? (Y/N) " under the name; answer 1 for yes, 0 for no.
void OVERYN(const char* name, int& answer);
// The output-failure dialogue: 1 to abandon the output, 0 to write the line again.
int OUTERR(int unit);
void PRNDSK();                       // loads PRNCHR for the current style
int OUTPRN(const char* line);        // sends DISK-count characters; 1 when the output failed
void ENDOUT(int unit);               // output off, unit closed, progress display stopped
int LineToPrn(int destination, const char* line);
bool StatOK(std::uint8_t status);
int PrintString(int port, const char* text, int n);  // 0 all sent, 1 at the first bad status
std::uint8_t PRN_ST(int port);

}  // namespace zor
