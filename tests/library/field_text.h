// Test helpers for blank-padded text fields.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>

namespace zor::testing {

// The field of n characters holds the text, blank-padded (cut at n).
inline void setText(char* field, int n, const std::string& text) {
  std::memset(field, ' ', static_cast<std::size_t>(n));
  std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(n)));
}
// The field's text without its trailing blanks.
inline std::string trimmed(const char* field, int n) {
  std::string s(field, static_cast<std::size_t>(n));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

}  // namespace zor::testing
