// Lotus 1-2-3 and Symphony worksheets (".WKS", ".WK1", ".WKR", ".WK3") read into a Workbook
// (three-dimensional files give a sheet each) and a Worksheet written in each variant.
#pragma once
#include <string>

#include "sheet.h"

namespace zor::datmgmt {

// The export menu's variants, in the order Space steps through them.
enum WksVariant : int { kWksRelease1 = 0, kWksRelease2 = 1, kWksSymphony = 2, kWksRelease3 = 3 };

// What a variant can hold.
SheetLimits WksLimits(int variant);
// Reads the worksheet file `path`: 0, or the number of the message to show (78 not a
// worksheet, 7 a read failure); nothing is shown.
int ReadWks(const std::string& path, Workbook& book);
// Writes `sheet` (within WksLimits(variant)) as the scratch file `name`: 0, or 1 after its
// message.
int WriteWks(const Worksheet& sheet, int variant, const std::string& name);

}  // namespace zor::datmgmt
