// The missing-result marker: all bits set, in 4 or 8 bytes. Tests compare bit patterns.
#pragma once

#include <bit>
#include <cstdint>

namespace zor::basic {

inline const float MARK4 = std::bit_cast<float>(std::uint32_t{0xFFFFFFFFu});
inline const double MARK8 = std::bit_cast<double>(std::uint64_t{0xFFFFFFFFFFFFFFFFull});

inline bool isMark4(float v) { return std::bit_cast<std::uint32_t>(v) == 0xFFFFFFFFu; }
inline bool isMark8(double v) { return std::bit_cast<std::uint64_t>(v) == 0xFFFFFFFFFFFFFFFFull; }

// An 8-byte marker narrows to the 4-byte marker; other values round to 4 bytes.
inline float narrow(double v) { return isMark8(v) ? MARK4 : static_cast<float>(v); }

}  // namespace zor::basic
