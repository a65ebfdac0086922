// The " Quick VQL " window (program editor, execute, load, save as, options), the run of a
// compiled program over the work file with its progress box and messages, and the
// recalculation of formula variables from the specifications sheet.
#pragma once
#include <cstddef>
#include <string>

#include "datamgmt/qvql.h"

namespace zor::datmgmt {

// The program of the window, its file name and its options.
struct QvqlSession {
  std::string text;
  bool loaded = false;        // a program was entered or loaded
  bool saved = true;
  std::string name;
  qvql::Options options;
};
QvqlSession& qvqlSession();

// The window; 1 when the work file was replaced by a run.
int QuickVql();
// The program text editor over text; the cursor starts at the offset. Esc leaves; true when
// the text changed.
bool EditProgram(std::string& text, std::size_t cursor);
// Runs the compiled program over the work file: 0 when the work file was replaced (or the
// program ended with ABORT, leaving it unchanged), 1 on failure, its message shown.
int RunQvql(const qvql::Program& program, const qvql::Options& options);
// " Quick VQL Compiler 1A. Syntax error:   " and the message of the number.
void CompilerMessage(int code);
// " QVQL run time error. Case no:" with the case number, a point and the message.
std::string RunTimeText(int code, std::int32_t caseNumber);

// Recalculates variable j (from 0) or, with all, every formula variable: the questions, the
// messages and the run; 1 when the work file was replaced.
int Recalculate(int j, bool all);
// A long label of variable j (from 0) that is a formula and does not compile: its formula
// message is shown and its number returned; 0 otherwise.
int CheckFormula(const std::string& label, int j);

}  // namespace zor::datmgmt
