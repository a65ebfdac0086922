// Helpers of the whole-file feature tests: a fixture file as the code's model, and values
// read straight from the bytes of a file.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "library/zorfil.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {

inline zorfil::DataFile modelOf(ZorFixture& f) {
  std::string bytes = f.build();
  zorfil::DataFile file;
  auto error = zorfil::read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), file);
  if (error) throw std::runtime_error(error.text);
  return file;
}

// Little-endian integer of n bytes at the offset.
inline std::uint64_t leBytes(const std::string& bytes, std::size_t at, int n) {
  std::uint64_t x = 0;
  for (int i = n - 1; i >= 0; --i) x = x << 8 | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
  return x;
}

// Value j (from 1) of case c (from 1) as a number, read from the file's own header fields.
inline double valueAt(const std::string& bytes, std::int32_t c, int j) {
  auto v = static_cast<std::int64_t>(leBytes(bytes, 12, 4));
  int w = static_cast<int>(leBytes(bytes, 16, 4));
  int k = static_cast<int>(leBytes(bytes, 20, 4));
  std::int64_t end = 24 + 2 * k;
  for (int s = 0; s < k; ++s) end += static_cast<std::int64_t>(leBytes(bytes, 24 + 2 * static_cast<std::size_t>(s), 2));
  std::size_t siz = 24 + 2 * static_cast<std::size_t>(k);
  for (int a = 0; a < 3; ++a) end += static_cast<std::int32_t>(leBytes(bytes, siz + 4 * static_cast<std::size_t>(a), 4));
  auto n = static_cast<std::int64_t>(static_cast<std::int32_t>(leBytes(bytes, siz + 12, 4)));
  std::int64_t start = (end + 511) / 512 * 512;
  auto at = static_cast<std::size_t>(start + (c - 1) * (n + v * w) + n + (j - 1) * w);
  std::uint64_t bits = leBytes(bytes, at, w);
  return w == 8 ? std::bit_cast<double>(bits) : static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
}

inline std::vector<double> column(const zorfil::DataFile& f, int j) {
  std::vector<double> out;
  for (std::int32_t c = 1; c <= f.cases; ++c) out.push_back(f.value(c, j).toDouble());
  return out;
}

inline std::vector<std::string> names(const zorfil::DataFile& f) {
  std::vector<std::string> out;
  for (std::int32_t c = 1; c <= f.cases; ++c) out.push_back(f.caseName(c));
  return out;
}

}  // namespace zor::testing
