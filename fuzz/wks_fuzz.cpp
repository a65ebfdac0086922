// Fuzz target of the Lotus reader: any bytes are read as a worksheet file; a file that reads has
// each sheet's cells one a place, row by row, with texts of 1 to 255 bytes.
// Built with clang's libFuzzer and the sanitizers by fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "datamgmt/wksread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zor::datmgmt::Workbook book;
  const int result = zor::datmgmt::ReadWksBytes(data, size, book);
  if (result != 0 && result != 78) std::abort();
  if (result != 0 && (!book.sheets.empty() || !book.names.empty())) std::abort();
  if (book.sheets.size() > 256) std::abort();
  for (const auto& sheet : book.sheets) {
    for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
      const auto& p = sheet.cells[i];
      if (p.row < 0 || p.column < 0) std::abort();
      if (p.cell.kind == zor::datmgmt::SheetCell::kText &&
          (p.cell.text.empty() || p.cell.text.size() > 255 || p.cell.size != static_cast<int>(p.cell.text.size())))
        std::abort();
      if (i > 0) {
        const auto& q = sheet.cells[i - 1];
        if (q.row > p.row || (q.row == p.row && q.column >= p.column)) std::abort();
      }
    }
  }
  return 0;
}
