// Quick VQL: the transformation language of the data manager, its compiler to a compact
// stack-machine code, and the run of a compiled program over every case of a data file.
// Formula variables (a long label beginning with "=") compile through the same code with
// their own, smaller language and message table, and run as one assignment.
//
// Inside a run every value is a double; missing data is a quiet NaN, so that arithmetic
// carries it through, and every operator and function checks its own result for the math
// errors (no floating-point traps, no signal handler).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt::qvql {

inline constexpr int kCompilerMessages = 45, kRunMessages = 15, kFormulaMessages = 21;
const char* compilerText(int n);  // " No errors detected." ... ; "" out of range
const char* runText(int n);
const char* formulaText(int n);

inline constexpr int kMaxRecodes = 50, kMaxRecodeItems = 100, kMaxAllRecodeItems = 2000;
inline constexpr int kMaxNestedLoops = 10, kMaxNesting = 100, kMaxCode = 200000, kMaxLocals = 200;
inline constexpr int kMaxMdAssignments = 100;  // the value stack of missing-data assignments
inline constexpr int kMaxMemorySize = 1000000;

struct Instr {
  std::uint8_t op = 0;
  std::uint8_t fn = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
  double x = 0;
};

struct RecodeRule {
  double lo = 0, hi = 0;   // closed interval; LO and HI are the infinities
  bool missing = false;    // the rule's left side is MISSING (alone or with an interval)
  bool interval = true;    // false: MISSING alone
  int result = 0;          // 0 the value, 1 OLD, 2 missing
  double value = 0;
};
struct Recode {
  std::string name;
  std::vector<RecodeRule> rules;
  int otherwise = 2;       // ELSE: 0 a value, 1 OLD, 2 missing (no ELSE)
  double otherValue = 0;
};

struct Program {
  std::vector<Instr> code;
  std::vector<Recode> recodes;
  int locals = 0;
  bool usesMemory = false;
  bool readsAll = false;                 // V(expression), ValCount or ValSum
  std::vector<int> reads;                // variables read by number (from 1)
  int maxStack = 0;
  bool empty() const { return code.size() <= 1; }
};

struct CompileError {
  int code = 0;            // 0 no error; else the message number of the language
  std::size_t position = 0;  // offset of the fault in the text
  explicit operator bool() const { return code != 0; }
};

// Compiles a program against the file's variables (their count and names).
CompileError Compile(std::string_view text, const zorfil::DataFile& file, Program& out);
// Compiles the formula of variable target (from 1) as "v(target) := formula"; the text is
// the long label, beginning with "=". Codes are the formula messages (0 to 20).
CompileError CompileFormula(std::string_view formula, const zorfil::DataFile& file, int target, Program& out);

struct Options {
  int errorLevel = 0;
  int memorySize = 100;
  bool stopOnMathError = true;   // "stop"; false: "set MD"
  std::uint64_t seed = 0;        // 0: from the clock at the start of the run
};

struct Outcome {
  int error = 0;                 // run-time message number, 0 none
  std::int32_t caseNumber = 0;   // the case of the error
  bool aborted = false;          // ABORT, or the run interrupted
};

// Called now and then with the running case number; true asks to abandon the run.
using Progress = std::function<bool(std::int32_t)>;

// Runs the program over every case. The file is changed only when the run ends without
// error and without ABORT; then assigned values are written in the file's width (missing or
// invalid results as the variable's missing-data code) and deleted cases are dropped.
Outcome Execute(const Program& program, zorfil::DataFile& file, const Options& options, const Progress& progress = {});

}  // namespace zor::datmgmt::qvql
