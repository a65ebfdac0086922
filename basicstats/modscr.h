// Least forms of the module's screen helpers that the result-table browser needs: the table
// frame and the output check before printing.
#pragma once

namespace zor::basic {

// The frame of the result-table screen: the module's name at the top left (with the mode
// text below it when frameOption is above 0), a double frame around the table area with a
// double line after the row headings and single lines between columns wider than 5, and the
// browse prompt (OUTCHO mode 1).
void MODFRM(int top, int left, int rowHeadWidth, int cellWidth, int colsShown, int rowsShown,
            int scrollFlags, int frameOption, int options, int right);
// True when an output destination is set; otherwise a beep, message 12 and the hot-key
// window, and true when the user set one there.
bool OUTCHK();

}  // namespace zor::basic
