// Breakdowns: means, standard deviations and counts of dependent variables in every cell formed
// by the whole-number codes of up to seven grouping variables, walked as a hierarchy of bands,
// with the one-way analysis of variance of the shown dependent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basicstats/core/breakdown.h"
#include "basicstats/core/casesource.h"
#include "basicstats/rdcase.h"

namespace zor::basic {

// The labels: each code's value written with width 8 and no decimals.
void BDLABL(BdData& d);
// The texts of grouping variable i (0-based) over its labels: an entry whose code lies in the
// variable's range replaces that code's label; the rest are left out.
void BDTXTL(BdData& d, int i, const std::vector<TxtEntry>& entries);
// Decimals that leave sign, integer digits and point room for the value in w characters, at most
// `most`; 0 when the integer part alone fills the field.
int BDDECS(double value, int w, int most);
// The line of factor numbers.
std::string BDFLST(const std::vector<std::int16_t>& numbers);

// The printout over a report: the lines of one print of mode 1 (window), 2 (column) or 3 (all)
// for dependent dep (0-based), factors in order (0-based indices into the grouping list),
// positions the band codes for mode 2; names 8 characters a variable; width the page width.
std::vector<std::string> BDPRNL(int mode, const BdData& d, int dep, const std::vector<std::int16_t>& order,
                                const std::vector<std::int16_t>& positions, const std::string& names,
                                bool ssN1, int width);

// The procedure from the job panel; returns 1 (back to the job panel).
int BDMAIN();
// The same over a given source: `all` holds every variable's slot and missing-data code,
// names 8 characters a variable; ssN1 the SD option.
int BDMAIN(CaseSource& src, const VarList& all, const std::string& names, bool ssN1);

}  // namespace zor::basic
