// The state the result-table browser starts from in the screen tests: nothing kept from a
// previous browse, an 80-column report page, the module's name texts, output to the screen.
#pragma once

#include <cstring>

#include "basicstats/resbrw.h"
#include "library/coutprn.h"
#include "library/zorblk.h"

namespace zor::basic::test {

inline void browserAtRest() {
  resetBrowser();
  B().charStyle = 2;
  B().lineWidth = 79;
  B().linesPerPage = 60;
  PRNDSK();
  std::memcpy(ZOR().lowerModuleText, "zor/3:  basic   stats   ", 24);
  std::memcpy(ZOR().upperModuleText, "ZOR/3:  BASIC   STATS   ", 24);
  ZOR().outputDest = 1;
}

}  // namespace zor::basic::test
