// A breakdown job over a source in memory: the independent variables and the dependent by
// number (from 1), with the fixtures' missing-data codes.
#pragma once
#include <vector>

#include "basicstats/brkdwn.h"
#include "tests/basicstats/memory_source.h"

namespace zor::basic::test {

inline BdData breakdownJob(const MemorySource& src, const std::vector<int>& indep, int dep) {
  const VarList all = src.allVariables();
  BdData d;
  for (int v : indep) {
    d.indep.slot.push_back(all.slot[static_cast<std::size_t>(v - 1)]);
    d.indep.mdcode.push_back(all.mdcode[static_cast<std::size_t>(v - 1)]);
    d.indepNumbers.push_back(static_cast<std::int16_t>(v));
  }
  d.dep.slot.push_back(all.slot[static_cast<std::size_t>(dep - 1)]);
  d.dep.mdcode.push_back(all.mdcode[static_cast<std::size_t>(dep - 1)]);
  d.depNumbers.push_back(static_cast<std::int16_t>(dep));
  return d;
}

}  // namespace zor::basic::test
