// Significance marking of correlation and t-test matrices: the block SIGBLK with one bit per
// cell, the marking of a computed matrix at the level alpha, the browser's cell function, the
// level hint of the matrix screen and the report line under printed tables.
#pragma once
#include <cstdint>

#include "library/block.h"

namespace zor::basic {

// 50 x 50 cells of a square matrix; a two-list matrix has at most 2,000.
inline constexpr int kSigCells = 2500;

struct SigBlock {
  std::uint8_t active = 0;     // marking in force for the current matrix
  std::uint8_t recording = 0;  // SIGSET sets bits only while this is set
  float alpha = 0.0f;          // 0: no marking
  float threshold = 0.0f;      // what the coefficients are compared with
  std::int16_t rows = 0;       // the bitmap's leading dimension
  std::int16_t columns = 0;
  std::uint8_t bitmap[(kSigCells + 7) / 8] = {};
};
static_assert(sizeof(SigBlock::bitmap) == 313);

inline SigBlock& SIGBLK() { return arenaBlock<SigBlock>(); }

// Marker attributes filled by the matrix screen: significant and cursor, significant, not
// significant and cursor, not significant.
struct SigAttrBlock {
  std::uint8_t attr[4] = {0x4F, 0x1F, 0x70, 0x07};
};
inline SigAttrBlock& SIGATT() { return arenaBlock<SigAttrBlock>(); }

// The matrix that SIGSQR marks, as the matrix procedures leave it: its size, the number of
// valid cases, its kind, and its layers. Layer cell k (1-based) is element k - 1; square
// layers are read at (i - 1) * columns + j for row j of column i.
struct SigSource {
  std::int16_t rows = 0;
  std::int16_t columns = 0;
  std::int32_t validCases = 0;
  bool tTest = false;
  bool square = true;
  bool pairwise = true;
  const float* coefficients = nullptr;  // r or t
  const std::int32_t* counts = nullptr; // n of each pair
  const float* p = nullptr;             // two-tailed p of each t
};
SigSource& SIGSRC();

// The distributions SIGSQR uses: one-tailed P(T >= |t|) and the t quantile (PROBT and TINV
// unless a test puts others in).
struct SigLinks {
  float (*probt)(float t, std::int32_t df);
  float (*tinv)(float p, std::int32_t df);
};
SigLinks& sigLinks();

void SIGINI(int rows, int columns);
void SIGSET(int row, int column, bool mirror);
void SIGSQR();
void SIGREC(float threshold, int rows, int columns, const float* coefficients,
            const std::int32_t* counts);
// The browser's cell function: mode 0 answers the marker attribute; above 0 sets the cell's
// bit, below 0 clears it, both answering 00h.
char SIGCEL(int row, int column, bool isCursor, int mode);
// True when the cell's bit is set.
bool SIGBIT(int row, int column);
// True when a printed table shows the cell: always, unless marking is active with a level
// above 0; then only significant cells.
bool SIGPRT(int row, int column);
void SIGHNT();
void SIGLIN();

}  // namespace zor::basic
