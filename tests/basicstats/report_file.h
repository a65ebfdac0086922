// Opens a report file on unit 6 in the current directory as the output destination "disk".
#pragma once

#include <cstring>

#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/zorblk.h"

namespace zor::basic::test {

inline void openReportFile(const char* fileName) {
  ZOR().outputDest = 2;
  B().outputUnit = 6;
  B().linesUsed = 5;
  char name[40];
  std::memset(name, ' ', sizeof name);
  std::memcpy(name, fileName, std::strlen(fileName));
  CREATF(6, name);
}

}  // namespace zor::basic::test
