// Large correlation matrices (more than 50 variables): the square-matrix pass, the full layers
// through the module's work file, and the show-back in blocks of at most 50 x 50 that the
// matrix screen shows one at a time, moving between blocks at the blocks' edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basicstats/resmnu.h"
#include "basicstats/core/square.h"

namespace zor::basic {

inline constexpr int kBlockSize = 50;
inline constexpr int kWorkUnit = 2;

// One block of the matrix: rows r0..r0+nr-1 by columns c0..c0+nc-1 (0-based in the list).
// Vectors hold the row variables' entries followed by the column variables' (nr + nc); layers
// are column-major, cell (r, c) at c * nr + r.
struct LargeBlock {
  int nv = 0;
  int number = 1;                    // 1 to 4
  int r0 = 0, c0 = 0, nr = 0, nc = 0;
  bool pairwise = false;
  std::int32_t validCases = 0;
  // All nv variables, as the work file holds them.
  std::vector<std::int16_t> numbers;
  std::string names;                 // 8 characters a variable
  std::vector<float> mean, sd;       // SD with divisor N
  std::vector<std::int32_t> vcount;  // pairwise: the count matrix's diagonal; casewise: valid cases
  // The block's vectors and layers.
  std::string blockNames;
  std::vector<float> blockMean, blockSD;
  std::vector<std::int32_t> blockCount;
  std::vector<float> coef, rowSD, colSD, rowMean, colMean;
  std::vector<std::int32_t> count;
};

// The cursor of the matrix screen within the block (from 1).
struct BlockCursor {
  int row = 1, column = 1;
};

// The screens the show-back opens: each shows the block with the cursor, and returns the key
// word that left it (Esc 27, or a key at an edge) with the cursor where it was left.
struct LargeScreens {
  int (*matrix)(const LargeBlock& b, BlockCursor& c) = nullptr;
  int (*extended)(const LargeBlock& b, BlockCursor& c) = nullptr;  // with partial correlations
  void (*computing)() = nullptr;     // the screen's notice while the work file is written
};

// Spreads a packed lower triangle with diagonal into the lower triangle and diagonal of an
// n x n row-major matrix, from the last entry back (full may start where packed starts).
template <class T>
void TRIFUL(const T* packed, T* full, int n) {
  for (int a = n - 1; a >= 0; --a)
    for (int b = a; b >= 0; --b) full[a * n + b] = packed[a * (a + 1) / 2 + b];
}
// Copies each lower cell (b, a) into the upper cell (a, b).
template <class T>
void MIRLOW(T* full, int n) {
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) full[a * n + b] = full[b * n + a];
}
// Copies each lower cell (b, a) of the source into the upper cell (a, b) of the target.
template <class T>
void MIRFRM(T* target, const T* source, int n) {
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) target[a * n + b] = source[b * n + a];
}
// The block's window of a full n x n matrix into a column-major layer; WINTRN takes the window
// of the transposed matrix.
template <class T>
void WINCPY(const T* full, int n, const LargeBlock& b, T* layer) {
  for (int c = 0; c < b.nc; ++c)
    for (int r = 0; r < b.nr; ++r) layer[c * b.nr + r] = full[(b.r0 + r) * n + (b.c0 + c)];
}
template <class T>
void WINTRN(const T* full, int n, const LargeBlock& b, T* layer) {
  for (int c = 0; c < b.nc; ++c)
    for (int r = 0; r < b.nr; ++r) layer[c * b.nr + r] = full[(b.c0 + c) * n + (b.r0 + r)];
}

// The far block of one full nv x nv matrix that the work file passes through: 0 allocated,
// 1 short of memory (message 8 shown). LRGFRE releases it.
int LRGALC(int nv);
void LRGFRE();

// Writes the work file of unit 2 from the packed results: 0 written, 1 failed or broken off.
int LRGWRT(const Engine& e, const SquareArrays& a, const std::int16_t* numbers, const char* names);

// Reads the work file from its start: what 1 the header and the vectors of all variables, 2 also
// the block's vectors (pairwise with the counts), 3 the whole block of first row r, first column
// c (from 1). 0 read, 1 a read failure.
int LRGBLK(LargeBlock& b, int what, int c, int r);

// The block's SD option and significance marks at the level alpha.
void BLKSDO(const Engine& e, LargeBlock& b, float alpha);
// The direction of an edge key (1 up, 2 left, 3 down, 4 right, 5 home, 6 end), 0 none.
int EDGDIR(int key, const BlockCursor& cur, int nr, int nc);
// The block that a direction leads to from block `from` (0 no move).
int blockMove(int from, int direction);
// Moves to the block of the direction, reads and prepares it: 0 moved, 1 no move, 2 read failure.
int BLKSWP(const Engine& e, LargeBlock& b, BlockCursor& cur, int direction, float alpha);

// The results-panel loop over the blocks; returns 1.
int LRGSHW(ResPanel& panel, LargeBlock& b, const LargeScreens& screens);

// The driver: the square-matrix pass over the list, the work file, the show-back; the work file
// is deleted at the end. numbers and names (8 characters each) are the list's variables.
// Returns 1 (back to the job panel) on every exit.
int LRGMAT(ResPanel& panel, CaseSource& src, const VarList& list, const std::int16_t* numbers,
           const char* names, SquareArrays& a, const LargeScreens& screens);

}  // namespace zor::basic
