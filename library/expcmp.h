// Case-selection conditions: the compiler that turns a condition text such as
// "V1=0 OR V2='Yes'" into postfix opcode words (EXPCMP lexes, EXPORD reorders), the
// in-memory selection record SELREC held by the INCLUD block, and EDEXPR, which compiles
// the block's condition. The statistics module evaluates and files the record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "library/block.h"

namespace zor {

// Token and opcode codes. 0 is the case number, 1 to 1000 a variable, 1001 and up a
// constant (constant index = code - 1000).
enum ExprCode : std::int16_t {
  kExprEq = -1,
  kExprLt = -2,
  kExprGt = -3,
  kExprNe = -4,
  kExprLe = -5,
  kExprGe = -6,
  kExprNot = -7,
  kExprAnd = -8,
  kExprOr = -9,
  kExprLeft = -10,   // compiler only
  kExprRight = -11,  // compiler only
  kExprEnd = -99,    // compiler only
};

inline constexpr int kExprTextLen = 152;     // condition text, two lines of 76
inline constexpr int kFirstConstant = 1001;  // code of constant 1
inline constexpr int kMaxVariableCode = 1000;
inline constexpr int kMaxOpcodeWords = 151;  // the most a selection record holds
inline constexpr int kConstantArea = 608;    // bytes: 151 four-byte or 76 eight-byte constants
inline constexpr int kMaxNesting = 11;       // bracket levels, the outermost included

// Constants a record of value width w (4 or 8) can hold.
constexpr int maxConstants(int width) { return width == 8 ? kConstantArea / 8 : 151; }

// Error numbers of the compiler; 1 to 11 as the editor shows them, 12 for a condition
// that compiles to more words than a selection record holds.
enum ExprError : int {
  kExprOk = 0,
  kExprUnrecognizable = 1,
  kExprConstRange = 2,
  kExprBadConstant = 3,
  kExprBadVariable = 4,
  kExprVarRange = 5,
  kExprLeftBrackets = 6,
  kExprLogicalExpected = 7,
  kExprRightBrackets = 8,
  kExprOperatorExpected = 9,
  kExprRelationExpected = 10,
  kExprOperandExpected = 11,
  kExprTooLong = 12,
};

// The 30-character error text of error e (blank-padded).
std::string_view expErrorText(int e);

// One text value of a variable as the data file holds it: the 4-byte real code (its bits,
// so that a special code passes untouched) and its 8-character text.
struct TextValue {
  std::uint32_t codeBits;
  char text[8];
};

// Hands over variable k's text values: 0 done, 1 the variable has none, 2 read failure.
using TextValueSource = std::function<int(int variable, std::vector<TextValue>& entries)>;

// A token of the lexical pass and the 1-based text position where it starts.
struct ExprToken {
  std::int16_t code;
  std::int16_t pos;
};

struct ExprLexed {
  std::vector<ExprToken> tokens;
  std::vector<std::uint8_t> constants;  // w bytes a constant, little-endian, in index order
};

// Lexical pass over the condition text (up to 152 characters, blank-padded). Returns the
// error number; `cursor` is the 1-based position the editor puts the cursor on.
int EXPCMP(std::string_view text, int nvars, int width, const TextValueSource& textValues,
           ExprLexed& out, int& cursor);

// Reorders the tokens into postfix order. Returns the error number; `failing` is the index
// (0-based) of the failing token.
int EXPORD(const std::vector<ExprToken>& tokens, std::vector<std::int16_t>& compiled,
           int& failing);

struct ExprCompiled {
  int error = kExprOk;
  int cursor = 0;  // where the editor puts the cursor on an error (1-based)
  std::vector<std::int16_t> words;
  std::vector<std::uint8_t> constants;
  int constantCount = 0;
};

// Both passes.
ExprCompiled compileCondition(std::string_view text, int nvars, int width,
                              const TextValueSource& textValues);

// The program's case-selection record in memory; a file holds the same fields back to back
// with only the used parts of the constant and opcode areas.
struct ZOR_PACKED SELREC {
  std::uint8_t changed = 0;  // 1 while it differs from any saved file
  std::uint8_t byte1 = 0;    // kept as read
  std::uint8_t include = 1;  // non-zero: cases that satisfy the condition are used
  std::uint8_t byte3 = 0;    // kept as read
  std::int16_t n = kFirstConstant;  // 1001 + number of constants
  std::int16_t m = 1;               // 1 + number of opcode words
  std::int16_t reserved = 0;        // kept as read
  std::uint8_t constants[kConstantArea] = {};
  std::int16_t opcodes[kMaxOpcodeWords + 1] = {};
  char text[kExprTextLen];

  SELREC();
};
static_assert(offsetof(SELREC, include) == 2);
static_assert(offsetof(SELREC, n) == 4);
static_assert(offsetof(SELREC, m) == 6);
static_assert(offsetof(SELREC, reserved) == 8);
static_assert(offsetof(SELREC, constants) == 10);
static_assert(offsetof(SELREC, opcodes) == 618);
static_assert(offsetof(SELREC, text) == 922);
static_assert(sizeof(SELREC) == 1074);

// Editor mode byte values of INCLUD.
inline constexpr std::uint8_t kExprEdit = 0;
inline constexpr std::uint8_t kExprCheck = 1;

// The selection block: the record and the editor's own fields.
struct ZOR_PACKED INCLUD {
  SELREC rec;
  std::uint8_t mode = kExprEdit;  // kExprCheck: compile the stored text without the editor
  std::uint8_t error = 0;         // error flags of a failed check: the error number ...
  std::int16_t errorCursor = 0;   // ... and where it was found
};
static_assert(offsetof(INCLUD, mode) == 1074);
static_assert(offsetof(INCLUD, error) == 1075);
static_assert(offsetof(INCLUD, errorCursor) == 1076);

// The program's selection block.
inline INCLUD& includ() { return arenaBlock<INCLUD>(); }

// What EDEXPR needs of the open data file. `editor` is the two-line editing screen; the
// check-only mode does without it.
struct ExprContext {
  int width = 4;  // the program's value width
  TextValueSource textValues;
  std::function<int(INCLUD&)> editor;
};

// Compiles (check mode) or edits and compiles the block's condition. Check mode: 0 and the
// compiled condition in the block, or the error number with the block's error fields set.
// Edit mode: the editor's result (0 accepted, 1 abandoned; 1 when there is no editor).
int EDEXPR(int nvars, const ExprContext& context, INCLUD& block);

// Stores a compiled condition into the record (constants, opcodes and their counts).
void storeCompiled(const ExprCompiled& compiled, int width, SELREC& rec);

}  // namespace zor
