// The result-table frame and the output check.
#include "basicstats/modscr.h"

#include <algorithm>

#include "basicstats/restab.h"
#include "basicstats/tablay.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/menuh0.h"
#include "library/brkcap.h"
#include "library/newm89.h"
#include "library/windows.h"
#include "library/scrutil.h"
#include "library/zorblk.h"

namespace zor::basic {

void MODFRM(int top, int left, int rowHeadWidth, int cellWidth, int colsShown, int rowsShown,
            int scrollFlags, int frameOption, int options, int right) {
  const int bottom = top + rowsShown + 8;
  const int rowHeadColumn = left + rowHeadWidth + 1;
  const int pitch = cellWidth + 1;
  const int frame = ATTRIB()[4];
  // Only the table's own area is cleared: the panel around it stays whole.
  for (int line = top; line <= bottom; ++line) CLEARX(line, left, right - left + 1);
  int scratch = 0;
  FRMTOP(top, left, rowHeadColumn, right - left + 1);
  FRMBOT(right, left, bottom, scratch, rowHeadColumn, cellWidth, right - left + 1);
  for (int line = top + 1; line < bottom; ++line) {
    CUP(line, left);
    VIA1CH(1, 0xBA, frame);
    CUP(line, right);
    VIA1CH(1, 0xBA, frame);
    CUP(line, rowHeadColumn);
    VIA1CH(1, 0xBA, frame);
    if (cellWidth > 5 && line > top + 4)
      for (int k = 1; k < colsShown; ++k) {
        if (rowHeadColumn + k * pitch >= right) break;
        CUP(line, rowHeadColumn + k * pitch);
        VIA1CH(1, 0xB3, frame);
      }
  }
  const auto& z = ZOR();
  NORMAL();
  const int n = std::clamp(rowHeadWidth - 1, 0, 8);  // the texts stay left of the line
  CUPST(top + 1, left + 1, n, z.lowerModuleText);
  CUPST(top + 2, left + 1, n, z.upperModuleText + 8);
  CUPST(top + 3, left + 1, n, z.upperModuleText + 16);
  if (frameOption > 0) {
    const char* raw = reinterpret_cast<const char*>(&z);
    CUPST(top + 5, left + 1, n, raw + (TABLAY().standardMode ? 706 : 770));
    CUPST(top + 6, left + 1, n, raw + 834);
  }
  OUTCHO(top, rowsShown, right, scrollFlags, 1, ZOR().outputDest, left, rowHeadColumn, cellWidth,
         options);
}

bool OUTCHK() {
  if (ZOR().outputDest >= 2) return true;
  BEEP(1);
  msgs21(12);
  MENUH0();
  LASTCH() = 0;
  return ZOR().outputDest >= 2;
}

}  // namespace zor::basic
