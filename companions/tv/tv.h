// zor_tv, the text viewer: a text file shown read-only on every row but the last, through a
// sliding window of 16,000 bytes, with line, page and sideways scrolling, a search that
// ignores letter case, and the 25 / 43-50 line switch.
#pragma once
#include <string>

namespace zor::tv {

inline constexpr int kWindowBytes = 16000;
inline constexpr int kLongestLine = 220;

// Views the file; returns the exit code (always 0).
int TvMain(const std::string& name);

// Bytes read from the file by the last TvMain, and the most held in memory at once.
struct TvCounters {
  long long bytesRead = 0;
  int mostHeld = 0;
};
TvCounters& tvCounters();

}  // namespace zor::tv
