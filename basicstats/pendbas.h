// Least forms of the module's pieces that are built elsewhere: the data-file step of the
// F-key strip with its header check, the case reader over the checked file, the module's
// message tables, the report header, the output choice and the screen of a square matrix's
// results. Each goes once the real piece is in.
#pragma once
#include <cstdint>

#include "basicstats/casesource.h"
#include "basicstats/square.h"

namespace zor::basic {

// The strip's data-file step for an F key (0 for the automatic pass on panel entry): 1 when
// the data file changed, else 0. F1 data file, F2 weight, F4 output, F8 case selection.
int DATFIL(std::uint16_t key);
// Shows the strip's values (file, weight, output, selection) on row 20.
void showStrip();

// The module's message and question tables through the library's boxes.
void installPanelMessages();
const char* panelMessage(int n);   // 1..33
const char* panelQuestion(int n);  // 1..11

// The checked data file case by case, with the selection condition and the weight.
CaseSource& dataCases();

// Output destination chosen before a job (PRNOPN), the report header of the job (RPTHDR)
// and the progress display (BEGPRG).
void PRNOPN();
void RPTHDR(int job);
void BEGPRG();

// The coefficients of a square matrix in the result-table browser until the results panel
// is in; Esc returns.
void showSquareResults(const SquareLayers& layers, const VarList& list,
                       const char* const* names, SquareKind kind);

}  // namespace zor::basic
