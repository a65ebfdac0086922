// The result-table layout that the browser leaves for the table printer and the graphs (the
// layout part of the output settings), the row and column bases of numbered tables, and the
// module's mode byte. Widths and offsets count from the table's left edge as 1.
#pragma once
#include <cstdint>

#include "library/block.h"

namespace zor::basic {

struct TabLayoutBlock {
  std::int16_t rowHeadLength = 8;   // characters of a row heading
  std::int16_t cellTextLength = 8;  // characters of a cell text
  std::int16_t headLength = 8;      // characters of a column-heading part
  std::int16_t pitch = 10;          // cell width + 1
  std::int16_t firstCell = 12;      // row-heading width + 2: the line after the row headings
  std::int16_t titleColumn = 1;
  std::int16_t headOffset = 2;      // start of a heading part, relative to the previous line
  std::int16_t textOffset = 2;      // start of a cell text, relative to the previous line
  std::int16_t tableWidth = 0;      // printed table width
  std::uint8_t numberedRows = 0;
  std::uint8_t numberedColumns = 0;
  char rowLabel[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  char columnLabel[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  std::int16_t rowBase = 0;
  std::int16_t columnBase = 0;
  std::uint8_t standardMode = 1;    // the mode byte: 1 standard mode, 0 cross-products mode
};

inline TabLayoutBlock& TABLAY() { return arenaBlock<TabLayoutBlock>(); }

}  // namespace zor::basic
