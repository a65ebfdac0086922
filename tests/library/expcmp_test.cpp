// Selection-condition compiler: lexing, postfix order, errors with their cursor, and the
// compiled words run by an evaluator of the test's own against a direct reading of the text.
#include "library/expcmp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace zor {
namespace {

// The code is kept as raw float bits, and the text field has no terminator, only blanks up to 8
// characters. Callers must pass at most 8 characters, because strlen alone sets how much is
// copied.
TextValue entry(float code, const char* text) {
  TextValue t{std::bit_cast<std::uint32_t>(code), {}};
  std::memset(t.text, ' ', 8);
  std::memcpy(t.text, text, std::strlen(text));
  return t;
}

// Variable 2 has text values (one stored in lower case), variable 3 none, variable 4 fails
// to read, variable 5 holds special codes.
int textValues(int variable, std::vector<TextValue>& out) {
  // The return value tells the compiler how the lookup went: 0 with out filled, 1 for a variable
  // without text values, 2 for a failed read. The error table below expects 1 and 2 to give the
  // same error, as V3='YES' and V4='YES' both stop with error 1 at cursor 4.
  switch (variable) {
    case 2:
      out = {entry(9.0f, "DONT KNO"), entry(1.0f, "YES"), entry(2.0f, "no")};
      return 0;
    case 4:
      return 2;
    case 5: {
      TextValue missing = entry(0, "MISSING");
      // The bits are set directly because this pattern is a NaN as a float, so no ordinary float
      // argument to entry could express it.
      missing.codeBits = 0xFFFFFFFEu;  // special code -2
      out = {missing};
      return 0;
    }
    default:
      return 1;
  }
}

// Rebuilds each constant from little-endian bytes, so the result does not depend on the host's
// byte order or on alignment. Both widths come back as double, which lets one expected list serve
// for 4-byte and 8-byte programs.
std::vector<double> constantsOf(const std::vector<std::uint8_t>& bytes, int width) {
  std::vector<double> values;
  // The bound admits whole constants only; a tail shorter than width is dropped instead of being
  // read past the end.
  for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
    std::uint64_t bits = 0;
    for (int i = 0; i < width; ++i) bits |= std::uint64_t{bytes[at + i]} << (8 * i);
    values.push_back(width == 8 ? std::bit_cast<double>(bits)
                                : std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  return values;
}

struct LexCase {
  const char* text;
  std::vector<int> tokens;
  std::vector<double> constants;
};

TEST(Expcmp, LexesNumbersVariablesTextsAndEverySpelling) {
  // A variable's code is its number, with 0 for V0, and constants are numbered from 1001 in order
  // of appearance. Operators are negative and -99 ends the list, so "V1=0 OR V1=1" becomes 1 -1
  // 1001 -9 1 -1 1002 -99. Lexing does not judge order: "V1< =V2" passes as the two relations -2
  // and -1, where "<=" without the blank is the single -5.
  const LexCase cases[] = {
      {"V1=0 OR V1=1", {1, -1, 1001, -9, 1, -1, 1002, -99}, {0, 1}},
      {"v12 >= -2.5", {12, -6, 1001, -99}, {-2.5}},
      {"V1<>+3", {1, -4, 1001, -99}, {3}},
      {"V1><5.", {1, -4, 1001, -99}, {5}},
      {"V1#0.25", {1, -4, 1001, -99}, {0.25}},
      {"V1<V2", {1, -2, 2, -99}, {}},
      {"V1>V2", {1, -3, 2, -99}, {}},
      {"V1<=V2", {1, -5, 2, -99}, {}},
      {"V1< =V2", {1, -2, -1, 2, -99}, {}},
      {"not V1=1 and V2=2 or V3=3",
       {-7, 1, -1, 1001, -8, 2, -1, 1002, -9, 3, -1, 1003, -99},
       {1, 2, 3}},
      {"~V1=1&V2=2!V3=3", {-7, 1, -1, 1001, -8, 2, -1, 1002, -9, 3, -1, 1003, -99}, {1, 2, 3}},
      {"V1=1ANDV2=2", {1, -1, 1001, -8, 2, -1, 1002, -99}, {1, 2}},
      {"(V0>100)", {-10, 0, -3, 1001, -11, -99}, {100}},
      {"V20=V0", {20, -1, 0, -99}, {}},
      {"V2='yes'", {2, -1, 1001, -99}, {1}},
      {"'No'=V2", {1001, -1, 2, -99}, {2}},
      {"V2 = 'DONT KNO' OR V1=7", {2, -1, 1001, -9, 1, -1, 1002, -99}, {9, 7}},
      {"V1=99999999999999999999999999999999", {1, -1, 1001, -99}, {1e32}},
  };
  for (const LexCase& c : cases) {
    SCOPED_TRACE(c.text);
    ExprLexed out;
    int cursor = -1;
    ASSERT_EQ(EXPCMP(c.text, 20, 8, textValues, out, cursor), kExprOk);
    std::vector<int> codes;
    for (const ExprToken& t : out.tokens) codes.push_back(t.code);
    EXPECT_EQ(codes, c.tokens);
    EXPECT_EQ(constantsOf(out.constants, 8), c.constants);
  }
}

TEST(Expcmp, TokensKeepWhereTheyStart) {
  ExprLexed out;
  int cursor = 0;
  // Positions count from 1 and include blanks: V1 starts at 3, ">=" at 6, 10 at 9 and AND at 12.
  // The end token stands at 15, one past the 14 characters. The dangling AND is accepted because
  // order is checked only in the later step.
  ASSERT_EQ(EXPCMP("  V1 >= 10 AND", 20, 4, textValues, out, cursor), kExprOk);
  std::vector<int> positions;
  for (const ExprToken& t : out.tokens) positions.push_back(t.pos);
  EXPECT_EQ(positions, (std::vector<int>{3, 6, 9, 12, 15}));
}

TEST(Expcmp, ConstantsTakeTheProgramsWidth) {
  // Returns the first constant as raw bits rather than as a number, since special codes are NaN
  // patterns and would not compare equal to themselves. The at() call throws if fewer than width
  // bytes were produced.
  auto first = [](const char* text, int width) {
    ExprLexed out;
    int cursor = 0;
    EXPECT_EQ(EXPCMP(text, 20, width, textValues, out, cursor), kExprOk) << text;
    std::uint64_t bits = 0;
    for (int i = 0; i < width; ++i) bits |= std::uint64_t{out.constants.at(i)} << (8 * i);
    return bits;
  };
  EXPECT_EQ(first("V1=0.1", 4), std::bit_cast<std::uint32_t>(0.1f));
  EXPECT_EQ(first("V1=0.1", 8), std::bit_cast<std::uint64_t>(0.1));
  // 16777217 is 2 to the 24th plus 1, which a 4-byte float cannot hold, so it rounds to 16777216.
  // The next line shows that 8 bytes keep the same digits exact.
  EXPECT_EQ(first("V1=16777217", 4), std::bit_cast<std::uint32_t>(16777216.0f));
  EXPECT_EQ(first("V1=-16777217", 8), std::bit_cast<std::uint64_t>(-16777217.0));
  // A text value's 4-byte code widened, a special code keeping its code.
  EXPECT_EQ(first("V2='NO'", 8), std::bit_cast<std::uint64_t>(2.0));
  EXPECT_EQ(first("V5='missing'", 4), 0xFFFFFFFEu);
  // The special code -2 must become the 64-bit pattern of -2. Converting the 4 bytes as a float
  // would yield some other NaN and lose the code.
  EXPECT_EQ(first("V5='missing'", 8), 0xFFFFFFFFFFFFFFFEull);
}

struct OrderCase {
  const char* text;
  std::vector<int> words;
};

TEST(Expord, PostfixOrder) {
  // Ten nested brackets are the deepest that compile, and they leave no words behind. The error
  // table has the eleventh, which stops with error 6 at cursor 11.
  const std::string ten = "((((((((((V1=1))))))))))";
  // Each comparison is written as operand, operand, relation, and a logical operator follows what
  // it joins. NOT binds tighter than AND, and AND tighter than OR: "V1=1 OR V2=2 AND V3=3" ends in
  // -8 -9, so the AND is applied first. Equal operators group from the left, which puts the first
  // -8 of a double AND before the third comparison.
  const OrderCase cases[] = {
      {"V1=0 OR V1=1", {1, 1001, -1, 1, 1002, -1, -9}},
      {"NOT V1=1 AND V2=2", {1, 1001, -1, -7, 2, 1002, -1, -8}},
      {"V1=1 OR V2=2 AND V3=3", {1, 1001, -1, 2, 1002, -1, 3, 1003, -1, -8, -9}},
      {"V1=1 AND V2=2 OR V3=3", {1, 1001, -1, 2, 1002, -1, -8, 3, 1003, -1, -9}},
      {"V1=1 AND V2=2 AND V3=3", {1, 1001, -1, 2, 1002, -1, -8, 3, 1003, -1, -8}},
      {"V1=1 OR V2=2 OR V3=3", {1, 1001, -1, 2, 1002, -1, -9, 3, 1003, -1, -9}},
      {"(V1=1 OR V2=2) AND V3=3", {1, 1001, -1, 2, 1002, -1, -9, 3, 1003, -1, -8}},
      {"NOT (V1=1 OR V2=2)", {1, 1001, -1, 2, 1002, -1, -9, -7}},
      {"V1=1 AND NOT V2=2 OR V3=3", {1, 1001, -1, 2, 1002, -1, -7, -8, 3, 1003, -1, -9}},
      {"NOT NOT V1<V2", {1, 2, -2, -7, -7}},
      {"1>=V1", {1001, 1, -6}},
      {ten.c_str(), {1, 1001, -1}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.text);
    ExprCompiled out = compileCondition(c.text, 20, 4, textValues);
    ASSERT_EQ(out.error, kExprOk) << expErrorText(out.error);
    EXPECT_EQ(std::vector<int>(out.words.begin(), out.words.end()), c.words);
  }
}

struct ErrorCase {
  std::string text;
  int error;
  int cursor;
};

TEST(Expcmp, ErrorsAndWhereTheCursorGoes) {
  // The cursor counts from 1 and may stand one past the text: "V1=1 AND" has 8 characters and
  // fails at 9, where a further comparison was due. A number out of range is reported after its
  // last digit, so "V21=1" gives 4. With 33 nines the constant fails at 36, its last digit, while
  // the 32 nines of the lexing test still pass.
  const ErrorCase cases[] = {
      // Numbers.
      {".5", 3, 1},
      {"V1=.5", 3, 4},
      {"V1=-.5", 3, 5},
      {"V1=-", 3, 4},
      {"1E5", 1, 2},
      {"V1=" + std::string(33, '9'), 2, 36},
      // Variables.
      {"Vx", 4, 2},
      {"V", 4, 1},
      {"V21=1", 5, 4},
      {"V1=1 AND V99999999999=1", 5, 22},
      // Symbols.
      {"V1=1 NOX", 1, 8},
      {"V1=1 O", 1, 6},
      {"V1=1 ? V2=2", 1, 6},
      // Text values.
      {"V2='ABCDEFGHI'", 1, 13},
      {"V2=''", 2, 5},
      {"V2='YES", 1, 7},
      {"V2='MAYBE'", 1, 4},
      {"V3='YES'", 1, 4},
      {"V4='YES'", 1, 4},
      {"V0='YES'", 5, 4},
      {"'YES'=V0", 5, 1},
      {"'YES'=5", 10, 7},
      {"5='YES'", 10, 3},
      {"'YES' AND V1=1", 10, 7},
      {"'YES'", 10, 6},
      {"'YES'='NO'", 11, 7},
      // Order.
      {"(V1=1", 9, 6},
      {"V1=1)", 8, 5},
      {"V1 OR V2", 10, 4},
      {"V1= AND", 11, 5},
      {"V1=(V2)", 11, 4},
      {"V1=1 V2=2", 9, 6},
      {"AND V1=1", 7, 1},
      {"", 7, 1},
      {"V1=1 AND", 7, 9},
      {"V1=1 AND (V2=2", 9, 15},
      {"(((((((((((V1=1)))))))))))", 6, 11},
      // 152 words do not fit a selection record.
      {std::string(149, '~') + "0=0", 12, 152},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    ExprCompiled out = compileCondition(c.text, 20, 4, textValues);
    EXPECT_EQ(out.error, c.error) << expErrorText(out.error);
    EXPECT_EQ(out.cursor, c.cursor);
    // A failed compilation hands back no words at all, so a caller cannot run half a condition.
    EXPECT_TRUE(out.words.empty());
  }
  // Each ~ adds one word and "0=0" adds three: 148 + 3 = 151 words is the longest condition
  // accepted, and one more ~ gives the 152 refused above.
  ExprCompiled longest = compileCondition(std::string(148, '~') + "0=0", 20, 4, textValues);
  EXPECT_EQ(longest.error, kExprOk);
  EXPECT_EQ(longest.words.size(), 151u);
}

TEST(Expcmp, ErrorTexts) {
  const char* texts[] = {"Unrecognizable value",           "Constant out of range",
                         "Bad constant symbol",            "Bad variable symbol",
                         "Variable number out of range",   "Too many left brackets",
                         "Logical expression expected",    "Too many rigth brackets",
                         "Logical operator or ) expected", "Relational operator expected",
                         "Variable or constant expected",  "Logical expression too long"};
  // Error codes run from 1 and the array from 0, hence e - 1. The texts are compared at their full
  // padded width of 30, because the editor shows them in a field of that size.
  for (int e = 1; e <= 12; ++e) {
    std::string padded = texts[e - 1];
    padded.resize(30, ' ');
    EXPECT_EQ(expErrorText(e), padded);
  }
}

// The test's own evaluator of compiled words, every value read as a double.
bool runWords(const ExprCompiled& c, int width, double caseNo, const std::vector<double>& v) {
  // The constants must be decoded with the width they were compiled for; with the other one both
  // their number and their values would be wrong.
  std::vector<double> k = constantsOf(c.constants, width);
  // One number range serves three kinds of operand: 0 is the case number, 1 to 1000 a variable,
  // and 1001 upward a constant, so 1002 reads k[1]. A word outside the lists throws through at().
  auto value = [&](int w) { return w == 0 ? caseNo : w <= 1000 ? v.at(w) : k.at(w - 1001); };
  std::vector<bool> stack;
  for (std::size_t i = 0; i < c.words.size(); ++i) {
    int w = c.words[i];
    // An operand can only open a group of three, because relations directly follow their two
    // operands. Adding 2 here and 1 in the loop header moves on to the word after the relation.
    if (w >= 0) {
      double a = value(w), b = value(c.words[i + 1]);
      int rel = c.words[i + 2];
      i += 2;
      stack.push_back(rel == -1 ? a == b : rel == -2 ? a < b : rel == -3 ? a > b
                      : rel == -4 ? a != b : rel == -5 ? a <= b : a >= b);
    } else if (w == -7) {
      stack.back() = !stack.back();
    } else {
      // The right-hand result is popped and the left one overwritten in place, so each AND or OR
      // shortens the stack by one.
      bool b = stack.back();
      stack.pop_back();
      stack.back() = w == -8 ? (stack.back() && b) : (stack.back() || b);
    }
  }
  // A well-formed condition leaves exactly one result; leftovers count as false, which shows up
  // where the direct reading is true.
  return stack.size() == 1 && stack[0];
}

TEST(Expcmp, CompiledWordsAgreeWithTheText) {
  using Reading = std::function<bool(double, const std::vector<double>&)>;
  struct Condition {
    const char* text;
    Reading direct;
  };
  // Each lambda states the condition in C++ with its brackets written out, so precedence is
  // checked against a reading that does not pass through the compiler.
  const Condition conditions[] = {
      {"V1=0 OR V1=1", [](double, auto& v) { return v[1] == 0 || v[1] == 1; }},
      {"NOT V1=1 AND V2=2", [](double, auto& v) { return !(v[1] == 1) && v[2] == 2; }},
      {"V1=1 OR V2=2 AND V3=3",
       [](double, auto& v) { return v[1] == 1 || (v[2] == 2 && v[3] == 3); }},
      {"(V1=1 OR V2=2) AND V3=3",
       [](double, auto& v) { return (v[1] == 1 || v[2] == 2) && v[3] == 3; }},
      {"V1<>5", [](double, auto& v) { return v[1] != 5; }},
      {"V1#V2", [](double, auto& v) { return v[1] != v[2]; }},
      {"V1=V1", [](double, auto& v) { return v[1] == v[1]; }},
      {"V2>=99 OR V3<0.5", [](double, auto& v) { return v[2] >= 99 || v[3] < 0.5; }},
      {"V0>2 AND NOT (V1<1 OR V2>2)",
       [](double n, auto& v) { return n > 2 && !(v[1] < 1 || v[2] > 2); }},
      {"~~V1<=2 ! V3>V1 & V2><-3",
       [](double, auto& v) { return v[1] <= 2 || (v[3] > v[1] && v[2] != -3); }},
  };
  // As a NaN this value makes every comparison false except "not equal". V1=V1 must therefore come
  // out false and V1<>5 true for the case that holds it.
  const double nan = std::bit_cast<double>(0xFFFFFFFFFFFFFFFFull);  // special code 1
  // Element 0 of each row is a filler that keeps variable n at index n, since V0 is answered from
  // the case number. The fractions 0.25 and 0.5 are exact in both widths.
  const std::vector<std::vector<double>> cases = {
      {0, 0, 2, 3},  {0, 1, 2, 0.25}, {0, 5, 99, 3},   {0, nan, 2, 3},
      {0, 2, nan, 7}, {0, 1, -3, nan}, {0, 99, 99, 99}, {0, -3, 0.5, 0.5},
  };
  for (int width : {4, 8}) {
    for (const Condition& c : conditions) {
      SCOPED_TRACE(c.text);
      ExprCompiled compiled = compileCondition(c.text, 3, width, textValues);
      ASSERT_EQ(compiled.error, kExprOk);
      for (std::size_t n = 0; n < cases.size(); ++n) {
        double caseNo = static_cast<double>(n + 1);
        EXPECT_EQ(runWords(compiled, width, caseNo, cases[n]), c.direct(caseNo, cases[n]))
            << "case " << n + 1 << " width " << width;
      }
    }
  }
}

// Only the characters are copied, without a terminator, so the rest of the field keeps what a new
// INCLUD holds. The include switch is set to 0 so that a check that altered it would be noticed.
INCLUD blockWith(const char* text) {
  INCLUD block;
  std::memcpy(block.rec.text, text, std::strlen(text));
  block.rec.include = 0;
  block.mode = kExprCheck;
  return block;
}

TEST(Edexpr, CheckOnlyCompilesTheStoredText) {
  INCLUD block = blockWith("V1=0 OR V2='YES'");
  ExprContext context{8, textValues, {}};
  ASSERT_EQ(EDEXPR(5, context, block), kExprOk);
  EXPECT_EQ(block.mode, kExprEdit);
  EXPECT_EQ(block.error, 0);
  // n is the number the next constant would get, 1003 after 1001 and 1002, and m is one more than
  // the seven words stored.
  EXPECT_EQ(block.rec.n, 1003);
  EXPECT_EQ(block.rec.m, 8);
  const int words[] = {1, 1001, -1, 2, 1002, -1, -9};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(block.rec.opcodes[i], words[i]);
  double k[2];
  std::memcpy(k, block.rec.constants, 16);
  EXPECT_EQ(k[0], 0.0);
  EXPECT_EQ(k[1], 1.0);
  EXPECT_EQ(block.rec.include, 0);
  EXPECT_EQ(block.rec.changed, 0);
}

TEST(Edexpr, FailedCheckSetsTheErrorFlags) {
  INCLUD block = blockWith("V1=0 OR V9=1");
  // These marker values would be overwritten by a compilation that wrote into the record before it
  // knew the outcome.
  block.rec.m = 4;
  block.rec.opcodes[0] = 7;
  ExprContext context{4, textValues, {}};
  EXPECT_EQ(EDEXPR(5, context, block), kExprVarRange);
  EXPECT_EQ(block.mode, kExprEdit);
  EXPECT_EQ(block.error, kExprVarRange);
  EXPECT_EQ(block.errorCursor, 11);
  EXPECT_EQ(block.rec.m, 4);  // the block's record is left as it was
  EXPECT_EQ(block.rec.opcodes[0], 7);
}

TEST(Edexpr, EditModeGoesToTheEditor) {
  INCLUD block = blockWith("V1=1");
  block.mode = kExprEdit;
  EXPECT_EQ(EDEXPR(5, ExprContext{4, textValues, {}}, block), 1);  // no editor: abandoned
  int calls = 0;
  // The comma expression counts the call and then returns 0, which EDEXPR must pass on as its own
  // result.
  ExprContext context{4, textValues, [&](INCLUD&) { return ++calls, 0; }};
  EXPECT_EQ(EDEXPR(5, context, block), 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zor
