// MEMPAR: the window save stack with its save area, and the ten work-memory slots.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/block.h"

namespace zor {

struct MemparBlock {
  std::int32_t areaSize;          // 0 while no area is registered
  std::int32_t areaStart;         // linear address of the lowest usable byte
  std::int32_t top[9];            // top-of-stack address by depth 1..9
  std::uint8_t geometry[8][4];    // column, row, width, height of each saved rectangle
  std::uint8_t depth;             // 1 when empty, k + 1 after k saves
  std::uint8_t spare[3];
  std::int32_t workBlock[10];     // linear addresses of the work-memory slots (0 free)
  std::int32_t saveAreaBlock;     // far block holding the registered save area (0 none)
};
static_assert(offsetof(MemparBlock, workBlock) % 4 == 0);

inline MemparBlock& MEMPAR() { return arenaBlock<MemparBlock>(); }

}  // namespace zor
