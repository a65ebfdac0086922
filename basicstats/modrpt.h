// The module's small report-line routines that the result tables use: the boxed text line,
// the table rules, a run of one character and the wait text of printing; and the report
// header that starts every job's report.
#pragma once
#include <cstdint>

namespace zor::basic {

// Kinds of TBLRUL: the top of the title box, the rule that opens the columns under the box,
// the rule under the headings and the closing rule.
enum RuleKind : int { TitleTop = 1, OpenColumns = 2, UnderHeadings = 3, Closing = 4 };

// A rule line of a result table over `cols` columns of the layout in TABLAY; with a negative
// count the rule also closes the title box (right edge `box`) above it. Kind 1 is the top of
// the title box alone. Printed.
void TBLRUL(int kind, int cols, int box);
// The right edge of the title box of a table of `cols` columns with `titleWidth` characters
// of title.
int titleBoxEdge(int cols, int titleWidth);
// The right edge (position of the last vertical line) of `cols` printed columns.
int columnsEdge(int cols);
// A boxed report line: `text` (n characters) from position 3 and `text2` (m characters)
// after it, vertical lines at position 1 and at the title box's edge; printed.
void BOXLIN(int n, const char* text, int m, const char* text2, int edge);
// The character c at report-line positions pos .. pos + n - 1.
void CHRRUN(int pos, int n, char c);
// " WAIT: " and the destination's text at (row, col) in reverse.
void WAITMS(int row, int col, int dest);
// A rule line of the line width, then one empty line.
void RULEMP();
// The n characters of text at pos without leading and trailing blanks and NULs; pos advanced.
void STRDRP(int& pos, int n, const char* text);

// The job's report header (printer or disk output, report style 2 and up): the data file,
// the variable lists of the job (JOBOPT and the work block), the selection, the weighting
// and the formula of the standard deviation.
void RPTHDR();
void RPTFIL();
void RPTSEL();
// "[ <cases> cases with <nvars> variables ]" appended at pos and printed.
void CASLIN(int pos, std::int32_t cases, int nvars);

}  // namespace zor::basic
