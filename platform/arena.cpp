// The 1 MiB arena and its paragraph allocator (first fit, neighbours merged on free).
#include "platform/arena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zor::platform {

namespace {
constexpr std::uint32_t kHeapBasePara = kHeapBase / 16;
constexpr std::uint32_t kHeapEndPara = kHeapEnd / 16;
}  // namespace

namespace {

// The arena as a shared mapping of a memory file, so that a child can be handed it.
std::uint8_t* mapShared(int& fd) {
  fd = ::memfd_create("zor-arena", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::ftruncate(fd, kArenaSize) == 0) {
    void* p = ::mmap(nullptr, kArenaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) return static_cast<std::uint8_t*>(p);
  }
  ::close(fd);
  fd = -1;
  return nullptr;
}

}  // namespace

Arena::Arena() : base_(nullptr), heapTop_(kHeapEndPara) {
  base_ = mapShared(shareFd_);
  if (!base_) base_ = static_cast<std::uint8_t*>(std::calloc(kArenaSize, 1));
  if (!base_) std::abort();
  restart();
}

void Arena::restart() {
  std::memset(base_, 0, kBlocksBase);
  std::memset(base_ + nextBlock_, 0, kArenaSize - nextBlock_);
  heapTop_ = kHeapEndPara;
  resetHeap();
  if (const char* limit = std::getenv("ZOR_FREE_MEMORY")) {
    long v = std::strtol(limit, nullptr, 10);
    if (v >= 0) limitFree(static_cast<std::uint32_t>(v));
  }
}

Arena::~Arena() {
  if (shareFd_ >= 0) {
    ::munmap(base_, kArenaSize);
    ::close(shareFd_);
  } else {
    std::free(base_);
  }
}

ArenaShare::ArenaShare() {
  const int fd = arena().shareHandle();
  if (fd < 0) return;
  fd_ = ::fcntl(fd, F_DUPFD, 3);  // without close-on-exec: the next child inherits it
  if (fd_ < 0) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", fd_);
  ::setenv("ZOR_ARENA_FD", text, 1);
}

ArenaShare::~ArenaShare() {
  if (fd_ < 0) return;
  ::unsetenv("ZOR_ARENA_FD");
  ::close(fd_);
}

std::uint8_t* mapParentArena() {
  const char* text = std::getenv("ZOR_ARENA_FD");
  if (!text || !*text) return nullptr;
  const int fd = static_cast<int>(std::strtol(text, nullptr, 10));
  void* p = ::mmap(nullptr, kArenaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

std::uint8_t* Arena::at(Linear address, std::uint32_t n) {
  if (address >= kArenaSize || n > kArenaSize - address) throw BadAddress{address, n};
  return base_ + address;
}

bool Arena::contains(const void* p, std::uint32_t n) const {
  auto* b = static_cast<const std::uint8_t*>(p);
  return b >= base_ && b < base_ + kArenaSize && n <= static_cast<std::uint32_t>(base_ + kArenaSize - b);
}

Linear Arena::linearOf(const void* p, std::uint32_t n) const {
  if (!contains(p, n)) throw BadAddress{0xFFFFFFFFu, n};
  return static_cast<Linear>(static_cast<const std::uint8_t*>(p) - base_);
}

void Arena::resetHeap() {
  blocks_.clear();
  blocks_.push_back({kHeapBasePara, heapTop_ - kHeapBasePara, false});
}

void Arena::limitFree(std::uint32_t bytes) {
  std::uint32_t paras = bytes / 16;
  if (paras > kHeapEndPara - kHeapBasePara) paras = kHeapEndPara - kHeapBasePara;
  heapTop_ = kHeapBasePara + paras;
  resetHeap();
}

Linear Arena::allocate(std::uint32_t paragraphs, int* error) {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    Block& b = blocks_[i];
    if (b.used || b.paragraphs < paragraphs) continue;
    std::uint32_t start = b.start;
    if (b.paragraphs > paragraphs) {
      Block rest{b.start + paragraphs, b.paragraphs - paragraphs, false};
      b.paragraphs = paragraphs;
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
    }
    blocks_[i].used = true;
    std::memset(base_ + start * 16, 0, paragraphs * 16);
    if (error) *error = 0;
    return start * 16;
  }
  if (error) *error = 8;
  return 0;
}

int Arena::release(Linear address) {
  for (Block& b : blocks_) {
    if (b.used && b.start * 16 == address) {
      b.used = false;
      merge();
      return 0;
    }
  }
  return 9;  // invalid memory block address
}

int Arena::resize(Linear address, std::uint32_t paragraphs) {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    Block& b = blocks_[i];
    if (!b.used || b.start * 16 != address) continue;
    if (paragraphs <= b.paragraphs) {
      if (paragraphs < b.paragraphs) {
        Block rest{b.start + paragraphs, b.paragraphs - paragraphs, false};
        b.paragraphs = paragraphs;
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        merge();
      }
      return 0;
    }
    std::uint32_t need = paragraphs - b.paragraphs;
    if (i + 1 < blocks_.size() && !blocks_[i + 1].used && blocks_[i + 1].paragraphs >= need) {
      Block& next = blocks_[i + 1];
      b.paragraphs = paragraphs;
      next.start += need;
      next.paragraphs -= need;
      if (next.paragraphs == 0) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return 0;
    }
    return 8;
  }
  return 9;
}

Linear Arena::reserveBlock(std::uint32_t size) {
  Linear start = nextBlock_;
  Linear end = (start + size + 15) & ~Linear{15};
  if (end > kBlocksEnd) throw BadAddress{start, size};
  nextBlock_ = end;
  std::memset(base_ + start, 0, size);
  return start;
}

std::uint32_t Arena::largestFree() const {
  std::uint32_t best = 0;
  for (const Block& b : blocks_)
    if (!b.used && b.paragraphs > best) best = b.paragraphs;
  return best;
}

void Arena::merge() {
  for (std::size_t i = 0; i + 1 < blocks_.size();) {
    if (!blocks_[i].used && !blocks_[i + 1].used) {
      blocks_[i].paragraphs += blocks_[i + 1].paragraphs;
      blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

Arena& arena() {
  static Arena instance;
  return instance;
}

std::uint64_t hostMemoryAvailable() {
  if (const char* limit = std::getenv("ZOR_HOST_MEMORY")) return std::strtoull(limit, nullptr, 10);
  std::FILE* info = std::fopen("/proc/meminfo", "r");
  if (!info) return UINT64_MAX;  // nothing known: the allocation itself decides
  char line[128];
  std::uint64_t kb = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, info)) found = std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kb) == 1;
  std::fclose(info);
  return found ? kb * 1024 : UINT64_MAX;
}

}  // namespace zor::platform
