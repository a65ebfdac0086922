// Result tables on their way out: the frame lines and prompts above and below the table on
// the screen (OUTCHO) and the boxed printed table (OUTTAB). Both read the layout that the
// browser leaves in TABLAY.
#pragma once
#include <cstdint>

namespace zor::basic {

// Option bits of the browser that these routines read.
struct TabOption {
  enum : int {
    CellFunction = 0x0001,
    Supplied = 0x0002,
    NoGraph = 0x0004,
    Separators = 0x0008,
    NoEditHint = 0x0010,
    SelectionGrid = 0x0020,
    TwoPartHeads = 0x0040,
    NoUpperHead = 0x0080,
    PrintAll = 0x0100,
    Resume = 0x0200,
    Values8 = 0x0400,
    NoShow = 0x0800,
    ColumnFormats = 0x2000,
    FKeys = 0x4000,
    LeaveAtEdge = 0x8000,
  };
};

// The texts of a result table: column-major cell texts with leading dimension `ld`.
struct TableTexts {
  const char* titles = nullptr;       // 3 lines of 62 characters
  const char* upperHeads = nullptr;   // one heading part per column (two with TwoPartHeads)
  const char* lowerHeads = nullptr;
  const char* rowHeads = nullptr;     // one row heading per row
  const char* cells = nullptr;        // text of (r, c) at ((c - 1) * ld + r - 1) * length
  int ld = 0;
};

// Mode 0 frame lines (and the wait text unless the flags are negative), 1 the browse
// prompt, 2 the print choice.
void OUTCHO(int top, int rowsShown, int right, int scrollFlags, int mode, int dest, int left,
            int rowHeadColumn, int cellWidth, int options);
// Prints rows rowOffset + 1 .. rowOffset + rowCount of columns colOffset + 1 .. colOffset +
// colCount as a boxed table. With CellFunction set, cells that the significance bitmap does
// not mark are left blank.
void OUTTAB(int rowOffset, int colOffset, int rowCount, int colCount, int titleWidth, int top,
            int rowsShown, int right, int scrollFlags, const TableTexts& texts, int frameOption,
            int left, int rowHeadColumn, int cellWidth, int options);

void FRMBOT(int right, int left, int line, int& scratch, int rowHeadColumn, int cellWidth, int width);
void FRMTOP(int line, int left, int rowHeadColumn, int width);
// One printed heading line; `heads` null prints blank parts. `start` is the offset of the
// part within a column's step.
void TABHDL(int colOffset, int colCount, const char* heads, bool modeText, bool upper, int step,
            int start);
void TABROW(int row, int colOffset, int colCount, const TableTexts& texts, int options);

}  // namespace zor::basic
