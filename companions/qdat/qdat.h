// zor_qdat, the quick data editor: a raw data file shown as a spreadsheet of cases by
// variables, read through a window of at most 80 cases by 50 variables, with text values,
// case names, split and full names, the header text and long labels; a changed value is
// written at once into the file at its place, and nothing else of the file is written.
#pragma once
#include <cstdint>
#include <string>

namespace zor::qdat {

inline constexpr int kWindowCases = 80;
inline constexpr int kWindowVariables = 50;
inline constexpr std::int32_t kMaxTextArea = 64000;

// Edits the file; returns the exit code (always 0).
int QeMain(const std::string& name);

// First item (1-based) of a window of `span` items out of `total`, centred on anchor + half
// (anchor 1-based): anchor + half - span / 2, at least 1 and at most total - span + 1.
std::int32_t QeCentre(std::int32_t anchor, std::int32_t half, std::int32_t total, std::int32_t span);

// Case records read by the last QeMain, and how many times the window was read.
struct QeCounters {
  long long recordsRead = 0;
  int pageReads = 0;
};
QeCounters& qeCounters();

}  // namespace zor::qdat
