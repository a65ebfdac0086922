#include "xlsfile.h"

#include "dmmsg.h"

namespace zor::datmgmt {

int ReadXls(const std::string&, Workbook&) { return 78; }

int WriteXls(const Worksheet&, const std::string&) {
  ErrMsg(26);
  return 1;
}

}  // namespace zor::datmgmt
