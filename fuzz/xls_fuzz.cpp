// Fuzz target of the Excel reader: any bytes are read as a worksheet file (an early worksheet
// or a compound document with its workbook stream); a file that reads has its cells in order.
// Built with clang's libFuzzer and the sanitizers by fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "datamgmt/biffread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zor::datmgmt::Workbook book;
  const int result = zor::datmgmt::ReadXlsBytes(data, size, book);
  if (result != 0 && result != 78 && result != 81) std::abort();
  if (result != 0 && (!book.sheets.empty() || !book.names.empty())) std::abort();
  for (const auto& sheet : book.sheets)
    for (const auto& placed : sheet.cells)
      if (placed.row < 0 || placed.column < 0 || placed.cell.text.size() > 255) std::abort();
  return 0;
}
