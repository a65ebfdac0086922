// The F-key strip at the foot of the job panel: the data file (F1), the weight variable (F2),
// the output destination (F4) and the case selection (F8), with the check of the data file
// whenever the panel comes back.
#pragma once

namespace zor::basic {

// One pass of the strip at `row` (its first row). autoCheck: start with the check of the
// current file without waiting for a key; again: `key` was read by the panel and is acted on
// first. hotLetters: the panel's letters that end the pass (handed back in `key`; 0 else).
// 1 when the data file changed (a new file checked, or the old one dropped), else 0.
int DATFIL(int row, bool autoCheck, bool again, int& key, const char* hotLetters, bool& askSave);

// The strip's parts, for the panel: the file name prompt of F1, the weight entry of F2, the
// destination switch of F4 and the redraw.
int DFNAME(int row);    // 1 when a checked file was dropped
void DFWGHT(int row);
void DFDEST(int row);
// The output destination on the strip's second row ("OFF", "DISK" or "ON").
void showDestination(int row);
void DFDRAW(int row);
// Cases and variables of the checked file, and its width mark "/N" or "/E", at the end of `row`.
void CASVAR(int row, int cases, int nvars);

}  // namespace zor::basic
