// Little-endian numbers taken from and put into byte buffers, a byte at a time.
#pragma once
#include <bit>
#include <cstdint>
#include <vector>

namespace zor::lebytes {

inline std::uint32_t u16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
inline std::uint32_t u32(const std::uint8_t* p) { return u16(p) | u16(p + 2) << 16; }
inline std::uint64_t u64(const std::uint8_t* p) { return std::uint64_t{u32(p)} | std::uint64_t{u32(p + 4)} << 32; }
inline double f64(const std::uint8_t* p) { return std::bit_cast<double>(u64(p)); }

// The low `bytes` bytes of v at `at`, or after the end of `out`.
inline void store(std::uint8_t* at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void append(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace zor::lebytes
