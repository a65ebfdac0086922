#include "wksfile.h"

#include "dmmsg.h"

namespace zor::datmgmt {

SheetLimits WksLimits(int variant) { return variant == kWksRelease1 ? SheetLimits{2048, 256} : SheetLimits{8192, 256}; }

int ReadWks(const std::string&, Workbook&) { return 78; }

int WriteWks(const Worksheet&, int, const std::string&) {
  ErrMsg(26);
  return 1;
}

}  // namespace zor::datmgmt
