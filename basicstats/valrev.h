// The value review: the distinct values of one variable of the data file, narrowed to 4-byte
// reals and sorted (numbers ascending, then the special codes by their bit pattern), each with
// its text value, in a window from which the user picks one.
//
// The work buffer is a far block: the distinct values (4 bytes each) and, when the variable
// has text values, a 10-byte label slot a value after them (8 characters of text and the
// 16-bit offset of the long value label, FFFFh for none), so a value takes 14 bytes.
#pragma once
#include <cstdint>

#include "platform/arena.h"

namespace zor::basic {

// Results besides 1 + 2 (text value) + 4 (long value label).
inline constexpr int kReviewEsc = -1;
inline constexpr int kReviewNoCases = -2;

// Orders 4-byte value patterns: numbers by value, then the not-a-number patterns by bits.
bool valueBefore(std::uint32_t a, std::uint32_t b);
// A value of the file's width as a 4-byte pattern; a special code -k stays -k.
std::uint32_t narrowValue(const std::uint8_t* value, int width);

// Shell sort of n 4-byte values, about log2 n passes with gaps n/2, n/4, ...
void VSORT(int n, std::uint32_t* values);
// Drops repeats from a sorted run (equal numbers, equal patterns); the distinct count.
int VUNIQ(int n, std::uint32_t* values);
// 1-based place of x among n sorted values, 0 when absent.
int VFIND(const std::uint32_t* values, int n, std::uint32_t x);
void VFULL(const char* name8);

// Collects the values of variable var (unless reuse says the buffer holds them: count then
// gives their number) and lets the user choose one in a window at (row, col). The chosen
// value (4 bytes), its text (8) and long-label record (45) go to the B1 area after the line.
int VALREV(int row, int col, int height, int var, platform::Linear buffer, std::int32_t size, bool reuse,
           int& count, bool& labels);
// The window: count values at `values`, label slots after them when `labels`.
int VALWIN(int row, int col, int height, int count, platform::Linear values, bool labels, int var,
           const char* name8);

}  // namespace zor::basic
