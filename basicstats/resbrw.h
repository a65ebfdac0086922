// The result-table browser RESBRW: lays a table of results out on the 80-column screen,
// formats its numeric cells, draws it in the table frame, moves a cursor cell over it,
// scrolls, and runs the table's keys (print, graph, edit, more decimals, full-precision view,
// screen lines). Cursor, scroll state, layout and the view flag are kept between calls.
#pragma once
#include <cstdint>

#include "basicstats/restab.h"
#include "library/scrutil.h"

namespace zor::basic {

// The caller's routines. The cell function answers a screen attribute for (row, column,
// is-cursor); with toggle 1 it flips the cell's on/off state first.
using CellFunction = char (*)(int row, int column, bool isCursor, int toggle);
using GraphRoutine = void (*)(const void* values, int ld, int ld2, int& a, int& b, int& selector,
                              int& kind);
using HeaderRoutine = void (*)(bool shown);

// The browser's arguments, in their order. Texts are column-major with leading dimension ld.
struct ResTable {
  const void* values = nullptr;        // 4-byte reals, 8-byte with Values8
  char* cells = nullptr;               // cell texts, cellTextLength each
  const std::int8_t* formats = nullptr;  // one format byte per column (ColumnFormats)
  const char* upperHeads = nullptr;
  const char* lowerHeads = nullptr;
  const char* rowHeads = nullptr;
  const char* titles = nullptr;        // 3 lines of 62
  int ld = 0;                          // rows allocated
  int ld2 = 0;                         // columns allocated
  int rows = 0;                        // rows in use
  int columns = 0;                     // columns in use
  int rowsToShow = 15;
  int columnsToShow = 6;
  int rowHeadWidth = 0;                // least width of the row-heading area
  int cellWidth = 0;                   // least width of a cell
  int titleWidth = 62;
  int frameOption = 0;
  const std::int16_t* dest = nullptr;  // the output-destination word watched (ZOR's by default)
  int rowHeadLength = 8;
  int cellTextLength = 8;
  int headLength = 8;
  int options = 0;
  int graphMode = 0;
  GraphRoutine graph = nullptr;
  HeaderRoutine header = nullptr;
  CellFunction cell = nullptr;
  int key = 0;                         // out: the key that ended the browse
  int row = 0;                         // in/out: cursor row; 0 keeps the last
  int column = 0;                      // in/out: cursor column; negative on exit at lower right
};

// 1 when the user left with Esc, 0 for every other way out.
std::int16_t RESBRW(ResTable& t);

// Forgets the kept cursor, layout and view state (a new module run).
void resetBrowser();

// The screen under a run of tables that replace one another (another layout, view, block or
// part): taken when the run starts and put back before each table after the first, so that
// nothing of a larger table stays around a smaller one.
class TableBackdrop {
 public:
  void beforeTable() {
    if (shown_) under_.restore();
    shown_ = true;
  }

 private:
  ScreenCopy under_;
  bool shown_ = false;
};

}  // namespace zor::basic
