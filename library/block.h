// Shared state blocks: program-wide records that live inside the arena, so that their
// linear addresses are real. Each block is a struct of fixed-length fields in natural
// alignment (so fields can be passed by reference); the file that owns a block checks the
// byte offsets it relies on with static_assert. A field the layout puts off its natural
// alignment is kept as bytes with accessors instead.
#pragma once
#include <new>
#include <type_traits>
#include <vector>

#include "platform/arena.h"

namespace zor {

// For a block whose layout puts fields off their natural alignment. Packed fields cannot be
// bound to references: pass copies or use accessors.
#define ZOR_PACKED __attribute__((packed))

// The routines that give each placed block its initial data again.
inline std::vector<void (*)()>& blockResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

// The one instance of block T, placed in the arena on first use with T's initial data.
template <class T>
T& arenaBlock() {
  static_assert(std::is_trivially_destructible_v<T>, "blocks live in the arena for the whole run");
  static T* instance = [] {
    auto& a = platform::arena();
    platform::Linear at = a.reserveBlock(sizeof(T));
    blockResets().push_back([] { new (&arenaBlock<T>()) T(); });
    return new (a.at(at, sizeof(T))) T();
  }();
  return *instance;
}

// Every block back to its initial data and the rest of the arena as at start: the state a
// program begins with (a test run starts each test from it).
inline void restartBlocks() {
  platform::arena().restart();
  for (auto reset : blockResets()) reset();
}

// Linear address of a block or of a field inside one.
template <class T>
platform::Linear linearOf(const T& field) {
  return platform::arena().linearOf(&field, sizeof(T));
}

}  // namespace zor
