// The sheets' commands on whole variables and cases: adding and inserting variables, moving,
// copying and deleting ranges of variables or cases, shifting a variable by a lag, and the
// case-name manager. The file operations work on the in-memory file; the commands ask for
// their ranges and questions and report refusals by message.
#pragma once
#include <cstdint>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

// The file with its variables in a new order: source[k] is the old number (from 1) of new
// variable k + 1, or 0 for a new variable made from `pattern` (from 1): its format and
// missing-data code, the name "  NEWVAR", every value missing. A variable whose borrowed
// text table does not come before it any more takes a copy of the table.
zorfil::DataFile RearrangedVariables(const zorfil::DataFile& file, const std::vector<int>& source, int pattern);
// The file with its cases in a new order: source[k] the old number (from 1) of new case k + 1,
// 0 a new case (blank name, every value missing).
zorfil::DataFile RearrangedCases(const zorfil::DataFile& file, const std::vector<std::int32_t>& source);

// The orders of the range operations, for `count` items: the range first..last (from 1)
// moved or copied in front of item `before` (count + 1 for the end), or deleted.
enum class RangeOperation { Move, Copy, Delete };
std::vector<std::int32_t> RangeOrder(std::int32_t count, std::int32_t first, std::int32_t last, std::int32_t before,
                                     RangeOperation operation);

// Shifts the values of variable j (from 1) by `lag` cases: forward appends lag cases and
// moves each value lag cases later; backward inserts lag cases at the start and moves the
// values lag cases earlier. The cases left free take the variable's missing-data code; the
// other variables keep their values in their cases.
zorfil::DataFile ShiftedVariable(const zorfil::DataFile& file, int j, bool forward, std::int32_t lag);

// Every case record rewritten with the new case-name length: the names kept (cut or padded)
// or, with `from` a variable (from 1), made from its values: the value's text where it has a
// text value, else the number as text.
zorfil::DataFile WithCaseNames(const zorfil::DataFile& file, int length, int from);

// The data sheet's commands; true when the file changed.
bool AddVariablesCommand(bool insert);   // Ctrl+A, Ctrl+I
bool VariableRangeCommand();             // Ctrl+O
bool CaseRangeCommand();                 // Alt+O
bool ShiftCommand();                     // Ctrl+T
// The case-name manager (Alt+G): the new case-name length, or names made from a variable.
bool CaseNameManager();

}  // namespace zor::datmgmt
