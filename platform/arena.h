// The program's emulated real-mode memory: one 1 MiB arena addressed by 32-bit linear
// addresses (segment x 16 + offset). Shared blocks, the text video buffer and far-memory
// blocks all live here; every access is bounds-checked and a bad address is fatal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zor::platform {

using Linear = std::uint32_t;

inline constexpr Linear kArenaSize = 0x100000;    // 1 MiB
inline constexpr Linear kBlocksBase = 0x00600;    // shared state blocks ("data segment")
inline constexpr Linear kBlocksEnd = 0x20000;
inline constexpr Linear kHeapBase = 0x20000;      // far-memory blocks (paragraph allocator)
inline constexpr Linear kHeapEnd = 0xA0000;
inline constexpr Linear kColourVideo = 0xB8000;
inline constexpr Linear kMonoVideo = 0xB0000;

// Raised for an access outside the arena: the program stops, nothing is written.
struct BadAddress {
  Linear address;
  std::uint32_t count;
};

class Arena {
 public:
  Arena();
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Host pointer to n bytes at the address, after checking the whole range.
  std::uint8_t* at(Linear address, std::uint32_t n = 1);
  // Linear address of a host pointer that lies inside the arena; fatal otherwise.
  Linear linearOf(const void* p, std::uint32_t n = 1) const;
  bool contains(const void* p, std::uint32_t n = 1) const;

  std::uint8_t byte(Linear a) { return *at(a); }
  void setByte(Linear a, std::uint8_t v) { *at(a) = v; }
  std::uint16_t word(Linear a) {
    auto* p = at(a, 2);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  void setWord(Linear a, std::uint16_t v) {
    auto* p = at(a, 2);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
  void copyIn(Linear a, const void* src, std::uint32_t n) {
    if (n) std::memmove(at(a, n), src, n);
  }
  void copyOut(void* dst, Linear a, std::uint32_t n) {
    if (n) std::memmove(dst, at(a, n), n);
  }

  // Paragraph allocator over [kHeapBase, heap limit). Addresses are paragraph aligned.
  // Returns 0 and the DOS error in *error (8 insufficient memory) on failure.
  Linear allocate(std::uint32_t paragraphs, int* error);
  int release(Linear address);                              // 0, or DOS error 9
  int resize(Linear address, std::uint32_t paragraphs);     // 0, 8 or 9
  std::uint32_t largestFree() const;                        // in paragraphs
  // Lowers the top of the heap so that at most `bytes` are free (tests, low-memory roads).
  void limitFree(std::uint32_t bytes);
  void resetHeap();

  // Room for one shared state block in the blocks region (16-byte aligned, zeroed).
  Linear reserveBlock(std::uint32_t size);

  // The memory file the arena is mapped from, for a child that edits it in place; -1 when the
  // host gave private memory only.
  int shareHandle() const { return shareFd_; }

  // Memory as a program starts with it: the heap whole and free, every byte outside the
  // shared blocks zero (the blocks keep their places; library/block.h resets their data).
  void restart();

 private:
  struct Block {
    std::uint32_t start;       // paragraph
    std::uint32_t paragraphs;
    bool used;
  };
  std::uint8_t* base_;
  int shareFd_ = -1;           // the memory file behind a shared arena, -1 for private memory
  std::uint32_t heapTop_;      // paragraph
  Linear nextBlock_ = kBlocksBase;
  std::vector<Block> blocks_;  // covers the heap in address order
  void merge();
};

// The one arena of this process.
Arena& arena();

// While it lives, a child program started by this process inherits the arena: the variable
// ZOR_ARENA_FD names the descriptor of its memory file, which the child maps (mapParentArena)
// to read and edit the blocks at their linear addresses.
class ArenaShare {
 public:
  ArenaShare();
  ~ArenaShare();
  ArenaShare(const ArenaShare&) = delete;
  ArenaShare& operator=(const ArenaShare&) = delete;

 private:
  int fd_ = -1;
};

// In a child: the parent's arena mapped shared (kArenaSize bytes), or null when none was handed.
std::uint8_t* mapParentArena();

// Host memory that data held outside the arena (a loaded data file's records) may still take:
// the kernel's estimate of available memory. ZOR_HOST_MEMORY (bytes) stands in for it, so
// tests reach the roads of too little memory without filling the machine.
std::uint64_t hostMemoryAvailable();

}  // namespace zor::platform
