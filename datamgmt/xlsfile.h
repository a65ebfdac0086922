// Excel worksheets (".XLS"): the early worksheet record set and the later workbooks inside
// their compound document read into a Workbook; a Worksheet written in the early record set.
#pragma once
#include <string>

#include "sheet.h"

namespace zor::datmgmt {

// What the early worksheet can hold.
inline constexpr SheetLimits kXlsLimits{16384, 256};

// Reads the worksheet file `path`: 0, or the number of the message to show (81 a damaged
// file, 78 not a worksheet, 7 a read failure); nothing is shown.
int ReadXls(const std::string& path, Workbook& book);
// Writes `sheet` (within kXlsLimits) as the scratch file `name`: 0, or 1 after its message.
int WriteXls(const Worksheet& sheet, const std::string& name);

}  // namespace zor::datmgmt
