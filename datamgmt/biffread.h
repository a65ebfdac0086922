// The reader of Excel's record streams behind ReadXls: an early worksheet (the file is the
// stream), or a workbook stream taken out of its compound document, into a Workbook.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sheet.h"

namespace zor::datmgmt {

// Reads the whole file `data`: 0, 81 a damaged file, 78 not a worksheet.
int ReadXlsBytes(const std::uint8_t* data, std::size_t size, Workbook& book);
// The suite's CP437 text in Windows code page 1252 ('?' for a character it does not have).
std::string Cp1252Text(const std::string& cp437);

}  // namespace zor::datmgmt
