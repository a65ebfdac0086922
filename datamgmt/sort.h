// Sorting the work file's cases by up to seven keys, and the step every whole-file feature
// ends with: the new file written as a scratch copy that becomes the work file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

inline constexpr int kMaxSortKeys = 7;
inline constexpr int kScratchSlot = 2;

struct SortKey {
  int variable = 0;        // 0: the case names
  bool descending = false;
  bool alpha = false;      // compared by the texts of the variable's text values
};

// A value's place among numbers: -1, 0 or 1. Numbers by value (a missing-data code is the
// number it is); every other pattern after them, by its bits.
int CompareNumbers(const zorfil::Value& a, const zorfil::Value& b);
// The 4-byte code a cell value stands for in a text-value table.
zorfil::Value CodeOfCell(const zorfil::Value& value);

// What a sort shows and asks while it runs: key(k) as the pass of each key starts (last key
// first), broken() every 65,536 cases a pass and after each key (true ends the sort).
struct SortProgress {
  std::function<void(const SortKey&)> key;
  std::function<bool()> broken;
};

// The case numbers (from 1) in the order of the keys, the first deciding; equal cases keep
// their order. The keys are taken out of the records into one array and radix-sorted, one
// stable pass a key. Empty when broken off.
std::vector<std::int32_t> SortOrder(const zorfil::DataFile& file, const std::vector<SortKey>& keys,
                                    const SortProgress& progress = {});
// Moves the records into that order, in place.
void ReorderCases(zorfil::DataFile& file, const std::vector<std::int32_t>& order);
// Reorders the cases by the keys.
void SortCases(zorfil::DataFile& file, const std::vector<SortKey>& keys);

// Writes the file as the scratch work file of slot 2 and makes it the work file; on
// failure (message 6 or the writer's message) the scratch file is deleted and the work file
// stays as it was.
int ReplaceWorkFile(const zorfil::DataFile& file);

// Dialog helpers of the whole-file features. CommandKey hides the cursor and reads a key:
// -1 Esc, 0 a key that is no command, else the key's character in lower case.
int CommandKey();
// An item line of a window: cleared, its hot-letter text, then its value at valueColumn.
void ItemLine(int row, int left, int width, const char* text, int valueColumn, const std::string& value);

// The feature's report lines when output goes to the printer or a disk file.
void FeatureReport(const std::vector<std::string>& lines);
// The sort's report lines for the keys.
std::vector<std::string> SortReport(const zorfil::DataFile& file, const std::vector<SortKey>& keys);

// The key dialog and the sort: 1 when the work file was replaced.
int SortFile();

}  // namespace zor::datmgmt
