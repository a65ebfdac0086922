/*
 * Compiles a small Pascal-like language for editing cases, or a single formula, into stack-machine
 * code and runs it on a data file. Compiler splits the text into tokens, parses by recursive
 * descent and emits instructions as it goes, patching jump targets later; a fault is thrown and
 * becomes an error number with a position. Machine visits the cases: load() fetches values,
 * execute() interprets the code, store() writes assigned variables into a copy of the records. The
 * file is replaced at the end, so an error or abort leaves it unchanged. Missing data travels
 * through the machine as NaN.
 */
#include "datamgmt/qvql.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>

namespace zor::datmgmt::qvql {

namespace {

const char* const kCompiler[] = {
    " No errors detected.",
    " Internal Quick VQL error.",
    " Quick VQL memory overflow.",
    " Unexpected end of file.",
    " Invalid number.",
    " Identifier too long.",
    " Local variable expected",
    " \")\" expected.",
    " Loop variable can not be from file.",
    " Too many nested loops.",
    " Unknown identifier.",
    " \"(\" expected.",
    " TO or DOWNTO expected.",
    " DO expected.",
    " Cannot modify loop variable.",
    " Recode name expected.",
    " \";\" or END expected.",
    " Too many recodes.",
    " THEN expected - wrong condition.",
    " No work space for new recodes.",
    " Recode must have unique name.",
    " \":=\" expected.",
    " \",\" expected.",
    " END at the end of recode expected.",
    " Illegal expression (may be empty).",
    " Invalid value of ELSE.",
    " Duplicate \"LO\" in recode.",
    " \";\" before ELSE or UNDEFINED.",
    " Unrecognized symbol.",
    " Unexpected function.",
    " \"..\" or \"TO\" after \"LO\" expected.",
    " Duplicate left side \"MISSING\" in recode.",
    " \"..\" or \"TO\" after \"MISSING\".",
    " LO and HI in one definition.",
    " \"=\" expected.",
    " Invalid right side of assignment.",
    " Invalid right side of interval.",
    " BEGIN expected.",
    " \";\" expected.",
    " Number expected.",
    " Too many items in recode.",
    " Overlapping intervals.",
    " Variable expected.",
    " Declare recodes at the beginning.",
    " Duplicated name.",
};
const char* const kRun[] = {
    " ??",
    "Internal Quick VQL run-time error.",
    "Quick VQL executer memory overflow.",
    "Argument out of domain.",
    "Argument singularity.",
    "Range overflow.",
    "Floating-point error.",
    "Invalid operation.",
    "Division by zero.",
    "Argument out of domain.",
    " 10.",
    "Limit of MD assignments exceeded.     ",
    "Index of variable out of range.",
    "Index of MEMORY out of range.",
    "JUMP to nonexistent case.",
};
const char* const kFormula[] = {
    " Expression O.K.",
    " Unexpected end of expression.",
    " Constant integer out of range.",
    " Unexpected character.",
    " Identifier too long.",
    " Memory overflow - code too large.",
    " Internal error.",
    " Wrong format of v variable.",
    " Index of v variable out of range.",
    " Internal error.",
    " Digits after \"E\" or \"D\" expected.",
    " Integer after \"E\" or \"D\" expected.",
    " Real constant out of range.",
    " \"(\" after function expected.",
    " \")\" after function expected.",
    " Skipped \")\" in expression.",
    " Error in expresion (empty?).",
    " Internal error.",
    " Variable do not permitted.",
    " Parameter do not permitted.",
    " Unknown name.",
};
// The text functions at the end check their argument against these constants and then index the
// tables, so a table shorter than its constant would be read past its end.
static_assert(std::size(kCompiler) == kCompilerMessages && std::size(kRun) == kRunMessages &&
              std::size(kFormula) == kFormulaMessages);

// Missing data is a NaN, which compares unequal even to itself, so test for it with std::isnan and
// not with ==.
const double kMissing = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Run-time errors.
enum : int { kDomain = 3, kSingular = 4, kOverflow = 5, kOtherFunction = 6, kInvalid = 7, kDivZero = 8, kUnderflow = 9,
             // The values index kRun, so a message and its number must move together; 13, for
             // example, selects the text about the index of MEMORY.
             kMdLimit = 11, kVarIndex = 12, kMemIndex = 13, kBadJump = 14 };

// A new code needs a case in Machine::execute() and, if it changes the stack depth, one in
// Compiler::emit(), which works out the stack size from it.
enum Op : std::uint8_t {
  Const, LoadVar, LoadVarAt, LoadLocal, LoadMem, LoadCase,
  StoreVar, StoreVarAt, StoreLocal, StoreMem,
  Add, Sub, Mul, Div, IDiv, Mod, Pow, And, Or, Eq, Ne, Lt, Gt, Le, Ge, Neg, Not,
  Func, ValCount, ValSum, RecodeOp,
  Jump, Branch3, ForTest, ForStep, Exit, Delete, Stop, Abort, JumpCase, Iniall, Halt,
};

enum Fn : std::uint8_t {
  FAbs, FArcSin, FArcCos, FCos, FCosH, FExp, FLog, FLog10, FLog2, FRound, FSign, FSin, FSinH, FSqrt, FTan, FTanH,
  FTrunc, FRnd, FNormal, FPoisson, FValid, FValue,
};

struct FunctionName {
  const char* name;
  Fn fn;
  // False hides the function from formulas, where its name is then looked up as a variable.
  bool inFormula;
};
const FunctionName kFunctions[] = {
    {"ABS", FAbs, true},      {"ARCSIN", FArcSin, true}, {"ARCCOS", FArcCos, false}, {"COS", FCos, true},
    {"COSH", FCosH, false},   {"EXP", FExp, true},       {"LOG", FLog, true},        {"LOG10", FLog10, true},
    {"LOG2", FLog2, true},    {"ROUND", FRound, false},  {"SIGN", FSign, true},      {"SIN", FSin, true},
    {"SINH", FSinH, true},    {"SQRT", FSqrt, true},     {"TAN", FTan, true},        {"TANH", FTanH, false},
    {"TRUNC", FTrunc, true},  {"RND", FRnd, true},       {"UNIFORM", FRnd, false},   {"NORMAL", FNormal, false},
    {"POISSON", FPoisson, false}, {"VALID", FValid, false}, {"VALUE", FValue, false},
};

// These words can't name a local variable or a recode, because reserved() tests them.
const char* const kKeywords[] = {"BEGIN", "END", "IF", "THEN", "ELSE", "UNDEFINED", "FOR", "TO", "DOWNTO", "DO",
                                 "EXIT", "JUMP", "DELETE", "STOP", "ABORT", "INIALL", "RECODE", "LO", "HI",
                                 "OLD", "DIV", "MOD", "AND", "OR", "NOT"};

// ---------------------------------------------------------------- lexer

enum class Tk { Ident, Number, Assign, Dots, Plus, Minus, Star, Slash, Power, Eq, Lt, Gt, Ne, Le, Ge, LParen, RParen,
                Comma, Semi, End };

struct Token {
  Tk kind = Tk::End;
  std::string text;  // identifiers in upper case
  double number = 0;
  // Offset in the source text, passed on with a fault so that the caller can point at the place.
  std::size_t position = 0;
};

// Lexer faults, mapped to the numbers of each language.
enum class Fault { UnexpectedEnd, BadChar, LongName, Number, IntegerRange, ExponentDigits, ExponentInteger, RealRange,
                   Empty, NoRParen, NoLParenFn, NoRParenFn, Unknown, Memory, WrongV, VIndex, SelfRef, Parameter };

// Thrown by fail() from any depth of the parser and caught in Compiler::run(), so the parsing
// methods need no error returns.
struct Failure {
  int code;
  std::size_t position;
};

// The text is held as a view and the file by reference, so both must outlive run(). An object
// compiles once, since run() moves the finished program out of it.
class Compiler {
 public:
  Compiler(std::string_view text, const zorfil::DataFile& file, bool formula, int target)
      : text_(text), file_(file), formula_(formula), target_(target) {}

  CompileError run(Program& out) {
    try {
      lex();
      if (formula_) {
        compileFormula();
      } else {
        // Must come before parsing: the slots of loop limits start after the last named local, so
        // the number of named locals has to be final by then.
        scanLocals();
        compileProgram();
      }
    } catch (const Failure& f) {
      // The caller's program is left untouched on failure, as it is assigned only at the end.
      return {f.code, f.position};
    }
    // Gives execute() its stopping point. Jumps to the end of the last statement also land on this
    // instruction.
    emit(Halt);
    program_.locals = static_cast<int>(locals_.size()) + hidden_;
    // Each use of a variable adds an entry to the list; sorting puts equal numbers side by side so
    // that unique() can drop them, and load() then decodes each variable once per case.
    std::sort(program_.reads.begin(), program_.reads.end());
    program_.reads.erase(std::unique(program_.reads.begin(), program_.reads.end()), program_.reads.end());
    out = std::move(program_);
    return {};
  }

 private:
  std::string_view text_;
  const zorfil::DataFile& file_;
  bool formula_;
  int target_;
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  Program program_;
  std::map<std::string, int> locals_;
  int hidden_ = 0;  // loop limits, after the named locals
  // Slots of the counters whose loop bodies are being parsed; an assignment to one of them is
  // refused.
  std::vector<int> activeLoops_;
  // depth_ counts nested constructs to bound the recursion, and stack_ follows the depth the
  // machine's stack will have at the current instruction.
  int depth_ = 0, stack_ = 0;
  bool statementSeen_ = false;

  // ----- faults
  [[noreturn]] void fail(int code, std::size_t position) { throw Failure{code, position}; }
  [[noreturn]] void fail(int code) { fail(code, peek().position); }
  [[noreturn]] void fault(Fault f, std::size_t position) {
    // Both tables are indexed by Fault and must keep its order and length. A missing closing
    // parenthesis, NoRParen, is the tenth entry: 7 in programs and 15 in formulas.
    static const int kProgram[] = {3, 28, 5, 4, 4, 4, 4, 4, 24, 7, 11, 7, 10, 2, 10, 10, 10, 10};
    static const int kFormulaCodes[] = {1, 3, 4, 3, 2, 10, 11, 12, 16, 15, 13, 14, 20, 5, 7, 8, 18, 19};
    fail((formula_ ? kFormulaCodes : kProgram)[static_cast<int>(f)], position);
  }
  [[noreturn]] void fault(Fault f) { fault(f, peek().position); }

  // ----- lexing
  // Names may hold the characters other programs allow in variable names.
  static bool nameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || (c != 0 && std::strchr("_@#$", c)); }
  void lex() {
    std::size_t i = 0, n = text_.size();
    std::size_t longest = formula_ ? 8 : 32;
    if (formula_) {
      while (i < n && text_[i] == ' ') ++i;
      // A leading "=" is optional. Positions still count from the start of the original text.
      if (i < n && text_[i] == '=') ++i;
    }
    while (true) {
      while (i < n && (std::isspace(static_cast<unsigned char>(text_[i])) || text_[i] == 0x1A)) ++i;
      if (i >= n) break;
      char c = text_[i];
      Token t;
      t.position = i;
      if (formula_ && c == ';') break;  // a comment to the end
      if (!formula_ && c == '{') {
        std::size_t close = text_.find('}', i);
        if (close == std::string_view::npos) fault(Fault::UnexpectedEnd, i);
        i = close + 1;
        continue;
      }
      if (nameStart(c)) {
        std::size_t j = i;
        while (j < n && (nameStart(text_[j]) || std::isdigit(static_cast<unsigned char>(text_[j])))) ++j;
        if (j - i > longest) fault(Fault::LongName, i);
        t.kind = Tk::Ident;
        for (std::size_t k = i; k < j; ++k) t.text += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[k])));
        i = j;
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text_[i + 1])))) {
        i = number(i, t);
      } else {
        auto two = [&](char second) { return i + 1 < n && text_[i + 1] == second; };
        std::size_t len = 1;
        switch (c) {
          case ':':
            if (!two('=')) fault(Fault::BadChar, i);
            t.kind = Tk::Assign, len = 2;
            break;
          case '.':
            if (!two('.')) fault(Fault::BadChar, i);
            t.kind = Tk::Dots, len = 2;
            break;
          case '+': t.kind = Tk::Plus; break;
          case '-': t.kind = Tk::Minus; break;
          case '*':
            if (two('*')) t.kind = Tk::Power, len = 2; else t.kind = Tk::Star;
            break;
          case '^': t.kind = Tk::Power; break;
          case '/': t.kind = Tk::Slash; break;
          case '=': t.kind = Tk::Eq; break;
          case '<':
            if (two('>')) t.kind = Tk::Ne, len = 2;
            else if (two('=')) t.kind = Tk::Le, len = 2;
            else t.kind = Tk::Lt;
            break;
          case '>':
            if (two('=')) t.kind = Tk::Ge, len = 2; else t.kind = Tk::Gt;
            break;
          case '(': t.kind = Tk::LParen; break;
          case ')': t.kind = Tk::RParen; break;
          case ',': t.kind = Tk::Comma; break;
          case ';': t.kind = Tk::Semi; break;
          default: fault(Fault::BadChar, i);
        }
        // No formula construct uses these three, so they are refused here and the formula parser
        // never meets them.
        if ((t.kind == Tk::Assign || t.kind == Tk::Dots || t.kind == Tk::Comma) && formula_) fault(Fault::BadChar, i);
        i += len;
      }
      tokens_.push_back(std::move(t));
    }
    // The list ends with an End token, so peek() always has something to return, even for empty
    // text.
    Token end;
    end.position = n;
    tokens_.push_back(end);
  }

  // A number: digits, a point and digits, an exponent after E or D.
  std::size_t number(std::size_t i, Token& t) {
    std::size_t n = text_.size(), start = i;
    auto digit = [&](std::size_t k) { return k < n && std::isdigit(static_cast<unsigned char>(text_[k])); };
    std::string s;
    bool whole = true;
    while (digit(i)) s += text_[i++];
    // A point followed by another point is left alone, so "1..5" becomes the number 1, the Dots
    // token and the number 5, as intervals in recodes need.
    if (i < n && text_[i] == '.' && !(i + 1 < n && text_[i + 1] == '.')) {
      whole = false;
      s += text_[i++];
      while (digit(i)) s += text_[i++];
    }
    // The test for 0 is needed because strchr matches a zero byte as well. Since D starts an
    // exponent, "7DIV 2" fails for lack of exponent digits, while "7 DIV 2" is fine.
    if (i < n && std::strchr("EeDd", text_[i]) && text_[i] != 0) {
      whole = false;
      // strtod doesn't know D as an exponent letter, so both letters are passed on as "e".
      s += 'e';
      ++i;
      if (i < n && (text_[i] == '+' || text_[i] == '-')) {
        s += text_[i++];
        if (!digit(i)) fault(Fault::ExponentInteger, start);
      } else if (!digit(i)) {
        fault(Fault::ExponentDigits, start);
      }
      while (digit(i)) s += text_[i++];
      if (i < n && text_[i] == '.') fault(Fault::ExponentInteger, start);
    }
    // Refuses a name glued to a number, such as "12abc", which would otherwise split into two
    // tokens.
    if (i < n && nameStart(text_[i])) fault(Fault::Number, start);
    errno = 0;
    char* end = nullptr;
    double x = std::strtod(s.c_str(), &end);
    // 1e400 becomes infinite and is refused. A number too small for a double is accepted if strtod
    // turns it into 0, but refused if it reports a range error with a nonzero result.
    if (!std::isfinite(x) || (errno == ERANGE && x != 0)) fault(Fault::RealRange, start);
    // The limit holds for formulas and for numbers written without point or exponent: 2147483648
    // is refused but 2147483648.0 passes.
    if (whole && x > 2147483647.0 && formula_) fault(Fault::IntegerRange, start);
    t.kind = Tk::Number;
    t.number = x;
    return i;
  }

  // ----- tokens
  const Token& peek(std::size_t ahead = 0) const { return tokens_[std::min(at_ + ahead, tokens_.size() - 1)]; }
  bool is(Tk k) const { return peek().kind == k; }
  bool word(const char* w, std::size_t ahead = 0) const { return peek(ahead).kind == Tk::Ident && peek(ahead).text == w; }
  // Never moves beyond the End token. The returned reference stays valid while parsing goes on,
  // because tokens_ doesn't change after lex().
  const Token& take() {
    const Token& t = peek();
    if (at_ < tokens_.size() - 1) ++at_;
    return t;
  }
  void expect(Tk k, int code) {
    if (!is(k)) {
      // In programs, running out of text is reported as such and not as the particular symbol that
      // was awaited.
      if (is(Tk::End) && !formula_) fail(3);
      fail(code);
    }
    take();
  }
  void expectWord(const char* w, int code) {
    if (!word(w)) {
      if (is(Tk::End)) fail(3);
      fail(code);
    }
    take();
  }

  // ----- names
  static bool isKeyword(const std::string& s) {
    return std::any_of(std::begin(kKeywords), std::end(kKeywords), [&](const char* k) { return s == k; });
  }
  const FunctionName* function(const std::string& s) const {
    for (const auto& f : kFunctions)
      if (s == f.name && (!formula_ || f.inFormula)) return &f;
    return nullptr;
  }
  static bool isConstant(const std::string& s) { return s == "PI" || s == "EULER" || s == "MISSING"; }
  static bool isMemory(const std::string& s) { return s == "MEMORY" || s == "MEM"; }
  // Variable number of a "Vnnn" word, -1 when the word is not of that form.
  static long vNumber(const std::string& s) {
    if (s.size() < 2 || s[0] != 'V') return -1;
    long n = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
      // The cap stops a long row of digits from overflowing; "V7" and "V007" both give 7, and
      // "V1A" is no variable number.
      n = std::min(n * 10 + (s[i] - '0'), 100000L);
    }
    return n;
  }
  // The file variable of that name (from 1), 0 for none.
  int variableNamed(const std::string& s) const {
    // Names are compared in upper case without leading spaces, blank names are skipped, and of two
    // equal names the first wins.
    for (std::size_t j = 0; j < file_.variables.size(); ++j) {
      const std::string& name = file_.variables[j].name;
      std::size_t a = name.find_first_not_of(' ');
      if (a == std::string::npos) continue;
      std::string bare = name.substr(a, static_cast<std::size_t>(zorfil::significantLength(name)) - a);
      std::string upper;
      for (char c : bare) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper == s) return static_cast<int>(j) + 1;
    }
    return 0;
  }
  // A recode enters the list when its END has been read, so its name is unknown before that.
  int recodeNamed(const std::string& s) const {
    for (std::size_t r = 0; r < program_.recodes.size(); ++r)
      if (program_.recodes[r].name == s) return static_cast<int>(r);
    return -1;
  }
  // Names with a fixed meaning: they can become neither locals nor recodes. "V5" belongs here even
  // if the file has fewer than five variables.
  bool reserved(const std::string& s) const {
    return isKeyword(s) || function(s) || isConstant(s) || isMemory(s) || s == "CASENO" || s == "VALCOUNT" ||
           s == "VALSUM" || s == "V" || vNumber(s) >= 0;
  }
  int variables() const { return static_cast<int>(file_.variables.size()); }

  // Locals: every other identifier that is assigned or is a loop counter somewhere.
  void scanLocals() {
    for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
      const Token& t = tokens_[i];
      // A name counts when ":=" follows it or FOR precedes it. The whole text is scanned
      // beforehand, so a local may be read at a place before its first assignment; it is missing
      // until then.
      bool target = t.kind == Tk::Ident && (tokens_[i + 1].kind == Tk::Assign || (i > 0 && tokens_[i - 1].kind == Tk::Ident && tokens_[i - 1].text == "FOR"));
      if (!target || reserved(t.text) || variableNamed(t.text)) continue;
      if (!locals_.count(t.text)) {
        // Slots follow first appearance: in "X := 1; Y := X; X := 2" X gets 0 and Y gets 1.
        if (static_cast<int>(locals_.size()) >= kMaxLocals) fail(2, t.position);
        int slot = static_cast<int>(locals_.size());
        locals_[t.text] = slot;
      }
    }
  }

  // ----- code
  std::size_t emit(Op op, std::int32_t a = 0, std::int32_t b = 0, double x = 0, std::uint8_t fn = 0) {
    if (static_cast<int>(program_.code.size()) >= kMaxCode) fault(Fault::Memory);
    program_.code.push_back(Instr{op, fn, a, b, x});
    // Tracks how each instruction changes the stack depth; those that replace the top or leave the
    // stack alone fall to the default. For "V1 := 2 + 3" the depth goes 1, 2, 1, 0, so maxStack
    // becomes 2. A wrong entry here would make the machine's stack too small, as execute() doesn't
    // check it.
    switch (op) {
      case Const: case LoadVar: case LoadLocal: case LoadCase: push(1); break;
      case StoreVar: case StoreLocal: case Branch3: case JumpCase: case Add: case Sub: case Mul: case Div: case IDiv:
      case Mod: case Pow: case And: case Or: case Eq: case Ne: case Lt: case Gt: case Le: case Ge: case ValCount:
      case ValSum:
        push(-1);
        break;
      case StoreVarAt: case StoreMem: push(-2); break;
      default: break;
    }
    return program_.code.size() - 1;
  }
  void push(int n) {
    stack_ += n;
    program_.maxStack = std::max(program_.maxStack, stack_);
  }
  std::int32_t here() const { return static_cast<std::int32_t>(program_.code.size()); }
  // Limits the depth of the recursive parsing methods, so that deeply nested text ends in an error
  // and not in an exhausted call stack. Each call needs its leave(), except where a fault ends the
  // compilation.
  void enter() {
    if (++depth_ > kMaxNesting) fault(Fault::Memory);
  }
  void leave() { --depth_; }
  void readVariable(int j) {
    if (j >= 1) program_.reads.push_back(j);
  }

  // ----- expressions
  void expression() {
    enter();
    if (is(Tk::End)) fault(Fault::UnexpectedEnd);
    additive();
    while (true) {
      Op op;
      switch (peek().kind) {
        case Tk::Eq: op = Eq; break;
        case Tk::Ne: op = Ne; break;
        case Tk::Lt: op = Lt; break;
        case Tk::Gt: op = Gt; break;
        case Tk::Le: op = Le; break;
        case Tk::Ge: op = Ge; break;
        default: leave(); return;
      }
      take();
      additive();
      emit(op);
    }
  }
  // OR has the rank of "+", and AND in multiplicative() that of "*", as in Pascal. So "A = 1 AND B
  // = 2" is read as (A = (1 AND B)) = 2, and comparisons joined by AND or OR need parentheses.
  void additive() {
    multiplicative();
    while (true) {
      Op op;
      if (is(Tk::Plus)) op = Add;
      else if (is(Tk::Minus)) op = Sub;
      else if (!formula_ && word("OR")) op = Or;
      else return;
      take();
      multiplicative();
      emit(op);
    }
  }
  void multiplicative() {
    power();
    while (true) {
      Op op;
      if (is(Tk::Star)) op = Mul;
      else if (is(Tk::Slash)) op = Div;
      else if (!formula_ && word("DIV")) op = IDiv;
      else if (!formula_ && word("MOD")) op = Mod;
      else if (!formula_ && word("AND")) op = And;
      else return;
      take();
      power();
      emit(op);
    }
  }
  // Groups from the right by calling itself: 2**3**2 is 2**9 = 512. The base comes from unary(),
  // so a sign binds tighter than the power and -2**2 gives 4.
  void power() {
    unary();
    if (is(Tk::Power)) {
      take();
      enter();
      power();
      leave();
      emit(Pow);
    }
  }
  // Handles chains of signs by recursion. A plus emits nothing, and NOT has the same high rank, so
  // "NOT A = 1" means (NOT A) = 1.
  void unary() {
    if (is(Tk::Minus) || is(Tk::Plus) || (!formula_ && word("NOT"))) {
      bool plus = is(Tk::Plus);
      Op op = is(Tk::Minus) ? Neg : Not;
      take();
      enter();
      unary();
      leave();
      if (!plus) emit(op);
      return;
    }
    primary();
  }
  // Parses an argument in parentheses and leaves its value on the stack; the caller chooses the
  // fault for each missing parenthesis and emits the instruction that uses the value.
  void parenthesised(Fault open, Fault close) {
    if (!is(Tk::LParen)) fault(open);
    take();
    expression();
    if (!is(Tk::RParen)) fault(is(Tk::End) && !formula_ ? Fault::UnexpectedEnd : close);
    take();
  }
  void primary() {
    const Token& t = peek();
    if (t.kind == Tk::Number) {
      take();
      emit(Const, 0, 0, t.number);
      return;
    }
    if (t.kind == Tk::LParen) {
      take();
      expression();
      if (!is(Tk::RParen)) fault(is(Tk::End) && !formula_ ? Fault::UnexpectedEnd : Fault::NoRParen);
      take();
      return;
    }
    if (t.kind != Tk::Ident) fault(t.kind == Tk::End ? Fault::UnexpectedEnd : Fault::Empty);
    const std::string& s = t.text;
    std::size_t position = t.position;
    take();
    // The order of the tests below decides what a name means: the "Vnnn" form comes first, so "V5"
    // is the fifth variable even if another one bears that name, and file variables come before
    // locals.
    if (long n = vNumber(s); n >= 0) {
      if (n > variables()) fault(formula_ ? Fault::VIndex : Fault::Unknown, position);
      if (formula_ && n == target_) fault(Fault::SelfRef, position);
      // V0 stands for the number of the current case, so it needs no variable to be loaded.
      if (n == 0) emit(LoadCase);
      else readVariable(static_cast<int>(n)), emit(LoadVar, static_cast<std::int32_t>(n));
      return;
    }
    if (s == "V" && is(Tk::LParen)) {
      if (formula_) fault(Fault::WrongV, position);
      parenthesised(Fault::NoLParenFn, Fault::NoRParen);
      // The index is known at run time only, so every variable has to be loaded for each case.
      program_.readsAll = true;
      emit(LoadVarAt);
      return;
    }
    if (s == "CASENO" && !formula_) {
      emit(LoadCase);
      return;
    }
    // In a formula MISSING is no constant, so it goes on to the search for a variable of that
    // name.
    if (isConstant(s) && !(formula_ && s == "MISSING")) {
      if (is(Tk::LParen)) fault(Fault::Parameter);
      emit(Const, 0, 0, s == "PI" ? 3.14159265358979323846 : s == "EULER" ? 2.71828182845904523536 : kMissing);
      return;
    }
    if (const FunctionName* f = function(s)) {
      parenthesised(Fault::NoLParenFn, Fault::NoRParenFn);
      emit(Func, 0, 0, 0, f->fn);
      return;
    }
    if (formula_) {
      if (int j = variableNamed(s)) {
        // A formula can't read the variable it is stored in, whether by name here or by number
        // above.
        if (j == target_) fault(Fault::SelfRef, position);
        readVariable(j);
        emit(LoadVar, j);
        return;
      }
      if (s.size() > 1 && s[0] == 'V' && std::isdigit(static_cast<unsigned char>(s[1]))) fault(Fault::WrongV, position);
      fault(Fault::Unknown, position);
    }
    if (s == "VALCOUNT" || s == "VALSUM") {
      expect(Tk::LParen, 11);
      variableIndex();
      expect(Tk::Comma, 22);
      variableIndex();
      expect(Tk::RParen, 7);
      program_.readsAll = true;
      emit(s == "VALCOUNT" ? ValCount : ValSum);
      return;
    }
    if (isMemory(s)) {
      parenthesised(Fault::NoLParenFn, Fault::NoRParen);
      program_.usesMemory = true;
      emit(LoadMem);
      return;
    }
    if (int r = recodeNamed(s); r >= 0) {
      parenthesised(Fault::NoLParenFn, Fault::NoRParen);
      emit(RecodeOp, r);
      return;
    }
    if (int j = variableNamed(s)) {
      readVariable(j);
      emit(LoadVar, j);
      return;
    }
    if (auto l = locals_.find(s); l != locals_.end()) {
      emit(LoadLocal, l->second);
      return;
    }
    if (isKeyword(s)) fail(24, position);
    fail(10, position);
  }
  // A variable of ValCount or ValSum: its number on the stack.
  void variableIndex() {
    // Leaves the number of a variable on the stack, not its value. Therefore V(...) gets no
    // LoadVarAt here, and a plain name becomes a constant.
    const Token& t = peek();
    if (t.kind != Tk::Ident) fail(is(Tk::End) ? 3 : 42);
    take();
    if (long n = vNumber(t.text); n >= 1) {
      if (n > variables()) fail(10, t.position);
      emit(Const, 0, 0, static_cast<double>(n));
    } else if (t.text == "V" && is(Tk::LParen)) {
      parenthesised(Fault::NoLParenFn, Fault::NoRParen);
    } else if (int j = variableNamed(t.text)) {
      emit(Const, 0, 0, j);
    } else {
      fail(42, t.position);
    }
  }

  // ----- formulas
  void compileFormula() {
    if (is(Tk::End)) fault(Fault::Empty);
    expression();
    // The expression must use up the whole text. A leftover ")" is reported as an unexpected
    // character, for instance in "1+2)".
    if (!is(Tk::End)) fault(is(Tk::RParen) ? Fault::BadChar : Fault::Empty);
    emit(StoreVar, target_);
  }

  // ----- programs
  void compileProgram() {
    while (word("RECODE")) {
      recode();
      // The last recode may stand at the end of the text without a semicolon.
      if (is(Tk::End)) return;
      expect(Tk::Semi, 38);
    }
    while (true) {
      statement();
      // statement() accepts nothing at all as a statement, so empty text, doubled semicolons and a
      // semicolon at the end are allowed.
      if (is(Tk::End)) return;
      if (is(Tk::Semi)) {
        take();
        continue;
      }
      fail(38);
    }
  }

  void statement() {
    enter();
    const Token& t = peek();
    // An empty statement takes no token; the caller decides whether what follows is allowed there.
    if (t.kind == Tk::End || t.kind == Tk::Semi || word("END") || word("ELSE") || word("UNDEFINED")) {
      leave();
      return;
    }
    if (t.kind != Tk::Ident) fail(42);
    const std::string s = t.text;
    if (s == "RECODE") fail(43);
    // From here on recode() refuses further declarations.
    statementSeen_ = true;
    if (s == "BEGIN") {
      take();
      while (true) {
        statement();
        if (word("END")) break;
        if (is(Tk::Semi)) {
          take();
          continue;
        }
        if (is(Tk::End)) fail(3);
        fail(16);
      }
      take();
    } else if (s == "IF") {
      take();
      ifStatement();
    } else if (s == "FOR") {
      take();
      forStatement();
    } else if (s == "EXIT" || s == "DELETE" || s == "STOP" || s == "ABORT" || s == "INIALL") {
      take();
      emit(s == "EXIT" ? Exit : s == "DELETE" ? Delete : s == "STOP" ? Stop : s == "ABORT" ? Abort : Iniall);
    } else if (s == "JUMP") {
      take();
      expect(Tk::LParen, 11);
      expression();
      expect(Tk::RParen, 7);
      emit(JumpCase);
    } else {
      assignment();
    }
    leave();
  }

  // Emits condition, Branch3, THEN part, Jump, ELSE part, Jump, UNDEFINED part. Branch3 falls
  // through to THEN on a nonzero value, goes to a on 0 and to b on missing. Being parsed
  // recursively, a nested IF takes the nearest ELSE.
  void ifStatement() {
    expression();
    expectWord("THEN", 18);
    std::size_t branch = emit(Branch3);
    statement();
    // Without this check the semicolon would end the IF and the stray ELSE would fail later with a
    // less exact message; the error points at the ELSE or UNDEFINED itself.
    auto semicolonBefore = [&](bool elseToo) {
      if (is(Tk::Semi) && ((elseToo && word("ELSE", 1)) || word("UNDEFINED", 1))) fail(27, peek(1).position);
    };
    semicolonBefore(true);
    std::vector<std::size_t> ends;
    std::int32_t elseAt = -1, undefinedAt = -1;
    if (word("ELSE")) {
      // Lets the THEN part skip what follows; its target isn't known yet and is filled in below.
      ends.push_back(emit(Jump));
      take();
      elseAt = here();
      statement();
      semicolonBefore(false);
    }
    if (word("UNDEFINED")) {
      ends.push_back(emit(Jump));
      take();
      undefinedAt = here();
      statement();
    }
    // For "IF V1 > 0 THEN V2 := 1 ELSE V2 := 0" at the start of a program, Branch3 is instruction
    // 3 and the Jump is 6; Branch3 gets a = 7 for ELSE and b = 9, the end, and the Jump also gets
    // 9. Absent parts thus lead to the end.
    std::int32_t end = here();
    for (std::size_t e : ends) program_.code[e].a = end;
    program_.code[branch].a = elseAt >= 0 ? elseAt : end;
    program_.code[branch].b = undefinedAt >= 0 ? undefinedAt : end;
  }

  // The counter must be a local variable. The limit is worked out once before the loop and kept in
  // a hidden slot, so changes in the body to what it was computed from have no effect on the
  // number of turns.
  void forStatement() {
    const Token& t = peek();
    if (t.kind != Tk::Ident || reserved(t.text)) {
      if (t.kind == Tk::Ident && vNumber(t.text) >= 0) fail(8);
      fail(is(Tk::End) ? 3 : 6);
    }
    if (variableNamed(t.text)) fail(8);
    // The lookup can't fail: scanLocals() registered each name after FOR that is neither reserved
    // nor a file variable, and those were refused above.
    int slot = locals_.at(t.text);
    if (std::find(activeLoops_.begin(), activeLoops_.end(), slot) != activeLoops_.end()) fail(14);
    if (static_cast<int>(activeLoops_.size()) >= kMaxNestedLoops) fail(9);
    take();
    expect(Tk::Assign, 21);
    expression();
    emit(StoreLocal, slot);
    bool down;
    if (word("TO")) down = false;
    else if (word("DOWNTO")) down = true;
    else fail(is(Tk::End) ? 3 : 12);
    take();
    // Each loop gets its own slot behind the named locals. With two locals, the first loop uses
    // slot 2 and the second slot 3, even when they aren't nested.
    int limit = static_cast<int>(locals_.size()) + hidden_++;
    expression();
    emit(StoreLocal, limit);
    expectWord("DO", 13);
    // The limit's slot travels in the floating-point field x, as a and b are taken by the counter
    // and the exit target; fn tells the direction.
    std::size_t test = emit(ForTest, slot, 0, limit, down);
    // Entered after both bounds are parsed, so that the counter is protected just while the body
    // is compiled.
    activeLoops_.push_back(slot);
    statement();
    activeLoops_.pop_back();
    emit(ForStep, slot, static_cast<std::int32_t>(test), 0, down);
    // The exit lies behind ForStep, which jumps back to the test.
    program_.code[test].b = here();
  }

  void assignment() {
    const Token& t = take();
    const std::string& s = t.text;
    // Tested before anything is parsed, so that a function or recode on the left gets its own
    // message.
    if (function(s) || s == "VALCOUNT" || s == "VALSUM" || recodeNamed(s) >= 0) fail(29, t.position);
    if (isKeyword(s) || isConstant(s) || s == "CASENO") fail(42, t.position);
    enum { File, At, Local, Memory } kind;
    int index = 0;
    if (long n = vNumber(s); n >= 0) {
      // V0 is the case number, which can be read but not assigned.
      if (n == 0) fail(42, t.position);
      if (n > variables()) fail(10, t.position);
      kind = File, index = static_cast<int>(n);
    } else if (s == "V" && is(Tk::LParen)) {
      // The index is evaluated before the right side and so lies below the value on the stack,
      // where StoreVarAt and StoreMem expect it.
      parenthesised(Fault::NoLParenFn, Fault::NoRParen);
      program_.readsAll = true;
      kind = At;
    } else if (isMemory(s)) {
      parenthesised(Fault::NoLParenFn, Fault::NoRParen);
      program_.usesMemory = true;
      kind = Memory;
    } else if (int j = variableNamed(s)) {
      kind = File, index = j;
    } else {
      auto l = locals_.find(s);
      // Code 10 arises for a name followed by ":=" that scanLocals() left out, such as a plain
      // "V"; otherwise the missing ":=" is reported.
      if (l == locals_.end()) fail(is(Tk::Assign) ? 10 : 21, t.position);
      if (std::find(activeLoops_.begin(), activeLoops_.end(), l->second) != activeLoops_.end()) fail(14, t.position);
      kind = Local, index = l->second;
    }
    expect(Tk::Assign, 21);
    // Catches an empty right side here, before expression() would report it in other terms.
    if (is(Tk::Semi) || is(Tk::End) || word("END") || word("ELSE") || word("UNDEFINED")) fail(is(Tk::End) ? 3 : 24);
    expression();
    switch (kind) {
      case File: emit(StoreVar, index); break;
      case At: emit(StoreVarAt); break;
      case Local: emit(StoreLocal, index); break;
      case Memory: emit(StoreMem); break;
    }
  }

  // ----- recodes
  double signedNumber(int code) {
    bool negative = false;
    if (is(Tk::Minus) || is(Tk::Plus)) negative = take().kind == Tk::Minus;
    if (!is(Tk::Number)) fail(is(Tk::End) ? 3 : code);
    double x = take().number;
    return negative ? -x : x;
  }
  bool numberAhead() const { return is(Tk::Number) || ((is(Tk::Minus) || is(Tk::Plus)) && peek(1).kind == Tk::Number); }
  bool toWord() {
    if (is(Tk::Dots) || word("TO")) {
      take();
      return true;
    }
    return false;
  }

  // Parses one declaration. Each entry is a list of values or intervals, "=" and a result; the
  // items of a list become separate rules with the same result. ELSE may stand anywhere among the
  // entries but once.
  void recode() {
    if (statementSeen_) fail(43);
    take();
    const Token& name = peek();
    if (name.kind != Tk::Ident) fail(is(Tk::End) ? 3 : 15);
    if (recodeNamed(name.text) >= 0) fail(20);
    // A name that is assigned anywhere in the program is already in locals_, so it can't be a
    // recode too.
    if (reserved(name.text) || variableNamed(name.text) || locals_.count(name.text)) fail(44);
    if (static_cast<int>(program_.recodes.size()) >= kMaxRecodes) fail(17);
    take();
    Recode r;
    r.name = name.text;
    expect(Tk::Semi, 38);
    expectWord("BEGIN", 37);
    bool sawLo = false, sawMissing = false, sawElse = false;
    while (!word("END")) {
      if (is(Tk::End)) fail(3);
      if (word("ELSE")) {
        if (sawElse) fail(25);
        take();
        sawElse = true;
        // Result codes are the same for ELSE and for rules: 0 a number, 1 the old value, 2
        // missing.
        if (word("OLD")) take(), r.otherwise = 1;
        else if (word("MISSING")) take(), r.otherwise = 2;
        else if (numberAhead()) r.otherwise = 0, r.otherValue = signedNumber(25);
        else fail(is(Tk::End) ? 3 : 25);
      } else {
        std::vector<RecodeRule> items;
        while (true) {
          RecodeRule rule;
          if (word("LO")) {
            if (sawLo) fail(26);
            // LO may occur once in a recode, since two intervals open downwards would always
            // overlap.
            sawLo = true;
            take();
            if (!toWord()) fail(is(Tk::End) ? 3 : 30);
            if (word("HI")) fail(33);
            rule.lo = -kInf;
            rule.hi = signedNumber(36);
          } else if (word("MISSING")) {
            if (sawMissing) fail(31);
            sawMissing = true;
            take();
            rule.missing = true;
            // "MISSING = 5" catches missing data alone; "MISSING..3 = 5" catches missing data and
            // also everything up to 3.
            if (is(Tk::Eq) || is(Tk::Comma)) {
              rule.interval = false;
            } else {
              if (!toWord()) fail(is(Tk::End) ? 3 : 32);
              rule.lo = -kInf;
              rule.hi = intervalEnd();
            }
          } else {
            rule.lo = signedNumber(39);
            // A single value is an interval whose two ends are equal.
            rule.hi = rule.lo;
            if (toWord()) rule.hi = intervalEnd();
            if (rule.hi < rule.lo) fail(36);
          }
          // The rules of the current list aren't in r.rules yet, so they are passed separately.
          if (rule.interval) checkOverlap(r, items, rule);
          items.push_back(rule);
          if (!is(Tk::Comma)) break;
          take();
        }
        expect(Tk::Eq, 34);
        int result = 0;
        double value = 0;
        if (word("OLD")) take(), result = 1;
        else if (word("MISSING")) take(), result = 2;
        else if (numberAhead()) value = signedNumber(35);
        else fail(is(Tk::End) ? 3 : 35);
        for (auto& rule : items) {
          rule.result = result;
          rule.value = value;
          r.rules.push_back(rule);
        }
        if (static_cast<int>(r.rules.size()) > kMaxRecodeItems) fail(40);
        // The current recode isn't in program_ yet, so its rules are counted first and those of
        // the finished recodes are added.
        int all = static_cast<int>(r.rules.size());
        for (const auto& other : program_.recodes) all += static_cast<int>(other.rules.size());
        if (all > kMaxAllRecodeItems) fail(19);
      }
      if (word("END")) break;
      if (is(Tk::Semi)) {
        take();
        continue;
      }
      fail(is(Tk::End) ? 3 : 23);
    }
    take();
    program_.recodes.push_back(std::move(r));
  }
  double intervalEnd() {
    if (word("HI")) {
      take();
      return kInf;
    }
    return signedNumber(36);
  }
  void checkOverlap(const Recode& r, const std::vector<RecodeRule>& items, const RecodeRule& rule) {
    // Both ends belong to an interval, so 1..3 and 3..5 overlap at 3.
    auto overlaps = [&](const RecodeRule& o) { return o.interval && o.lo <= rule.hi && rule.lo <= o.hi; };
    if (std::any_of(r.rules.begin(), r.rules.end(), overlaps) || std::any_of(items.begin(), items.end(), overlaps))
      fail(41, tokens_[at_ ? at_ - 1 : 0].position);
  }
};

// ---------------------------------------------------------------- the machine

bool finite(double x) { return std::isfinite(x); }
// Zero or a subnormal number; callers treat it as underflow where the exact result couldn't be 0.
bool tiny(double r) { return r == 0 || std::fpclassify(r) == FP_SUBNORMAL; }

// A function's result with its math-error class (0 none).
double applyFunction(Fn fn, double x, int& error, std::mt19937_64& random) {
  // Takes the top 53 bits, as many as a double holds exactly, and scales them to a number from 0
  // up to but not including 1.
  auto unit = [&] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
  double r = 0;
  switch (fn) {
    // These two have a result for missing data too, so they come before the general test: both
    // VALID and VALUE give 0 for it.
    case FValid: return std::isnan(x) ? 0 : 1;
    case FValue: return std::isnan(x) ? 0 : x;
    default: break;
  }
  if (std::isnan(x)) return kMissing;
  switch (fn) {
    case FAbs: return std::fabs(x);
    case FArcSin:
    case FArcCos:
      // The comma expression sets the error class and returns missing in one step; the same form
      // is used throughout the machine.
      if (x < -1 || x > 1) return error = kDomain, kMissing;
      return fn == FArcSin ? std::asin(x) : std::acos(x);
    case FCos: return std::cos(x);
    case FSin: return std::sin(x);
    case FTan: r = std::tan(x); break;
    case FTanH: return std::tanh(x);
    case FCosH: r = std::cosh(x); break;
    case FSinH: r = std::sinh(x); break;
    case FExp:
      r = std::exp(x);
      // The exponential is never exactly 0, so a vanishing result such as that of -1000 is an
      // error. One too large is caught by the overflow test at the end.
      if (finite(r) && tiny(r)) return error = kOtherFunction, kMissing;
      break;
    case FLog:
    case FLog10:
    case FLog2:
      if (x < 0) return error = kDomain, kMissing;
      if (x == 0) return error = kSingular, kMissing;
      return fn == FLog ? std::log(x) : fn == FLog10 ? std::log10(x) : std::log2(x);
    case FRound: return std::round(x);
    case FTrunc: return std::trunc(x);
    case FSign: return x > 0 ? 1 : x < 0 ? -1 : 0;
    case FSqrt:
      if (x < 0) return error = kDomain, kMissing;
      return std::sqrt(x);
    case FRnd: return unit() * x;
    case FNormal: {
      if (x < 0) return error = kDomain, kMissing;
      // Marsaglia's polar method.
      double u, v, s;
      // Repeats until the point lies inside the unit circle. The centre is excluded because log(s)
      // / s has no value at 0.
      do {
        u = 2 * unit() - 1;
        v = 2 * unit() - 1;
        s = u * u + v * v;
      } while (s >= 1 || s == 0);
      return x * u * std::sqrt(-2 * std::log(s) / s);
    }
    case FPoisson: {
      if (x < 0) return error = kDomain, kMissing;
      // The library's distribution needs a mean above 0, so this case is answered directly.
      if (x == 0) return 0;
      // Keeps the drawn counts well inside the range of long long.
      if (x > 1e15) return error = kOverflow, kMissing;
      std::poisson_distribution<long long> d(x);
      return static_cast<double>(d(random));
    }
    default: return error = kOtherFunction, kMissing;
  }
  if (!finite(r)) return error = kOverflow, kMissing;
  return r;
}

// 0 to a negative power is singular, and a negative base takes whole exponents only: (-8)**0.5 is
// a domain error. Missing operands must be handled by the caller, as execute() does.
double power(double a, double b, int& error) {
  if (a == 0 && b < 0) return error = kSingular, kMissing;
  if (a < 0 && b != std::trunc(b)) return error = kDomain, kMissing;
  double r = std::pow(a, b);
  if (!finite(r)) return error = kOverflow, kMissing;
  if (tiny(r) && a != 0) return error = kOtherFunction, kMissing;
  return r;
}

// The result of an arithmetic operator with its floating-point class.
double arithmetic(Op op, double a, double b, int& error) {
  // Missing data gives a missing result but is no error, so it never ends the run.
  if (std::isnan(a) || std::isnan(b)) return kMissing;
  double r = 0;
  switch (op) {
    case Add: r = a + b; break;
    case Sub: r = a - b; break;
    case Mul:
      r = a * b;
      // Nonzero factors can't give an exact 0: 1e-200 * 1e-200 is reported as underflow and not
      // passed on as 0.
      if (tiny(r) && a != 0 && b != 0 && finite(r)) return error = kUnderflow, kMissing;
      break;
    case Div:
      // 0/0 is an invalid operation, while 5/0 is a division by zero.
      if (b == 0) return error = a == 0 ? kInvalid : kDivZero, kMissing;
      r = a / b;
      if (tiny(r) && a != 0 && finite(r)) return error = kUnderflow, kMissing;
      break;
    case IDiv:
      if (b == 0) return error = kDivZero, kMissing;
      // Cuts towards zero, and fmod in MOD takes the sign of the first operand, so the two agree:
      // -7 DIV 2 is -3 and -7 MOD 2 is -1.
      r = std::trunc(a / b);
      break;
    case Mod:
      if (b == 0) return error = kDivZero, kMissing;
      r = std::fmod(a, b);
      break;
    default: return error = kInvalid, kMissing;
  }
  if (!finite(r)) return error = kOverflow, kMissing;
  return r;
}

// With the entries "1..3 = 10" and "ELSE = OLD" in effect, 2 becomes 10, 7 stays 7 and missing
// stays missing, because ELSE doesn't apply to missing data.
double recode(const Recode& r, double x) {
  bool missing = std::isnan(x);
  for (const auto& rule : r.rules) {
    bool hit = missing ? rule.missing : rule.interval && x >= rule.lo && x <= rule.hi;
    if (!hit) continue;
    return rule.result == 0 ? rule.value : rule.result == 1 ? x : kMissing;
  }
  if (missing) return kMissing;
  return r.otherwise == 0 ? r.otherValue : r.otherwise == 1 ? x : kMissing;
}

// Index of a variable or MEMORY cell from a value: whole numbers only.
bool indexOf(double x, long lo, long hi, long& out) {
  // The range is tested before the cast, as converting a double that doesn't fit is undefined. A
  // value such as 2.5 passes here but fails the comparison after the cast.
  if (std::isnan(x) || x < static_cast<double>(lo) || x > static_cast<double>(hi)) return false;
  out = static_cast<long>(x);
  return static_cast<double>(out) == x;
}

// Holds references to the program, file, options and progress callback, so they must live until
// run() returns.
class Machine {
 public:
  Machine(const Program& p, zorfil::DataFile& file, const Options& o, const Progress& progress)
      : p_(p), f_(file), o_(o), progress_(progress) {}

  Outcome run() {
    Outcome out;
    v_ = static_cast<int>(f_.variables.size());
    w_ = f_.width;
    n_ = f_.caseNameLength;
    length_ = static_cast<std::size_t>(f_.recordLength());
    records_ = f_.records;  // the run works on a copy: the file changes only on success
    // Variables are numbered from 1, so the vectors have one more element and element 0 stays
    // unused.
    values_.assign(static_cast<std::size_t>(v_) + 1, kMissing);
    assigned_.assign(static_cast<std::size_t>(v_) + 1, false);
    locals_.assign(static_cast<std::size_t>(p_.locals) + 1, kMissing);
    // Set to 0 once per run and not in load(), so MEMORY carries values from one case to the next.
    memory_.assign(p_.usesMemory ? static_cast<std::size_t>(std::max(o_.memorySize, 0)) : 0, 0.0);
    stack_.assign(static_cast<std::size_t>(p_.maxStack) + 4, 0.0);
    deleted_.assign(static_cast<std::size_t>(f_.cases) + 1, false);
    // A seed of 0 asks for one from the clock; the chosen value is kept because INIALL starts the
    // sequence again from it.
    seed_ = o_.seed ? o_.seed : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    random_.seed(seed_);
    missingBits_.assign(static_cast<std::size_t>(v_) + 1, 0);
    for (int j = 1; j <= v_; ++j) missingBits_[static_cast<std::size_t>(j)] = f_.variables[static_cast<std::size_t>(j - 1)].missing.bits();
    if (p_.readsAll) {
      for (int j = 1; j <= v_; ++j) reads_.push_back(j);
    } else {
      reads_ = p_.reads;
    }
    std::int32_t next = 1;
    std::uint32_t tick = 0;
    while (next >= 1 && next <= f_.cases) {
      case_ = next;
      // The callback is asked at the first visited case and then after every 1024 visits; true
      // from it aborts the run and drops the changes.
      if (progress_ && (++tick & 1023) == 1 && progress_(case_)) return out.aborted = true, out;
      load();
      State s = execute();
      if (s == State::Error) return out.error = error_, out.caseNumber = case_, out;
      if (s == State::Abort) return out.aborted = true, out;
      // The changes of a deleted case are dropped. After STOP or JUMP the current case is still
      // stored.
      if (deleteCase_) deleted_[static_cast<std::size_t>(case_)] = true;
      else store();
      // STOP leaves the remaining cases as they are. JUMP may lead backwards, so a case can be
      // visited more than once; the loop below passes over deleted ones.
      next = s == State::Jump ? jump_ : s == State::Stop ? f_.cases + 1 : case_ + 1;
      while (next <= f_.cases && next >= 1 && deleted_[static_cast<std::size_t>(next)]) ++next;
    }
    // Closes the gaps left by deleted cases. With case 2 of 3 deleted, record 1 stays, record 3
    // moves into the second place and kept becomes 2.
    std::int32_t kept = 0;
    std::size_t to = 0;
    for (std::int32_t c = 1; c <= f_.cases; ++c) {
      if (deleted_[static_cast<std::size_t>(c)]) continue;
      std::size_t from = static_cast<std::size_t>(c - 1) * length_;
      if (from != to) std::memmove(records_.data() + to, records_.data() + from, length_);
      to += length_;
      ++kept;
    }
    records_.resize(to);
    f_.records = std::move(records_);
    f_.cases = kept;
    return out;
  }

 private:
  enum class State { Done, Error, Abort, Stop, Jump };
  const Program& p_;
  zorfil::DataFile& f_;
  const Options& o_;
  const Progress& progress_;
  int v_ = 0, w_ = 4, n_ = 0;
  std::size_t length_ = 0;
  std::vector<std::uint8_t> records_;
  std::vector<double> values_, locals_, memory_, stack_;
  std::vector<bool> assigned_, deleted_;
  std::vector<int> assignedList_, reads_;
  std::vector<std::uint64_t> missingBits_;  // each variable's missing-data code, in the file's width
  std::mt19937_64 random_;
  std::uint64_t seed_ = 0;
  std::int32_t case_ = 0, jump_ = 0;
  int error_ = 0, mdCount_ = 0;
  bool deleteCase_ = false;
  std::uint32_t steps_ = 0;

  // A record is the case name of n_ bytes followed by cells of w_ bytes. With length_ 28, n_ 8 and
  // w_ 4, variable 3 of case 2 starts at 28 + 8 + 8 = 44.
  std::uint8_t* cell(int j) { return records_.data() + static_cast<std::size_t>(case_ - 1) * length_ + n_ + static_cast<std::size_t>((j - 1) * w_); }

  double read(int j) {
    const std::uint8_t* b = cell(j);
    std::uint64_t bits = 0;
    if (w_ == 8) {
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, b, 8);
      } else {
        for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
      }
      // The raw bits are compared and not the numbers, so the test also works if the code is a NaN
      // pattern.
      if (bits == missingBits_[static_cast<std::size_t>(j)]) return kMissing;
      double x = std::bit_cast<double>(bits);
      return finite(x) ? x : kMissing;
    }
    for (int i = 3; i >= 0; --i) bits = bits << 8 | b[i];
    if (bits == missingBits_[static_cast<std::size_t>(j)]) return kMissing;
    double x = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    return finite(x) ? x : kMissing;
  }

  void load() {
    // Reads from the working copy, so a case visited again after JUMP shows the values stored
    // before. Assigned variables that the program doesn't read keep old contents here, which is
    // harmless because store() writes just those assigned in the current visit.
    for (int j : reads_) values_[static_cast<std::size_t>(j)] = read(j);
    for (int j : assignedList_) assigned_[static_cast<std::size_t>(j)] = false;
    assignedList_.clear();
    std::fill(locals_.begin(), locals_.end(), kMissing);
    deleteCase_ = false;
    mdCount_ = 0;
  }

  void store() {
    for (int j : assignedList_) {
      double x = values_[static_cast<std::size_t>(j)];
      // Starts with the missing-data code, which stays if the value is missing or infinite, or too
      // large for a 4-byte float, such as 1e39.
      std::uint64_t bits = missingBits_[static_cast<std::size_t>(j)];
      if (finite(x)) {
        if (w_ == 8) {
          bits = std::bit_cast<std::uint64_t>(x);
        } else if (float narrow = static_cast<float>(x); std::isfinite(narrow)) {
          bits = std::bit_cast<std::uint32_t>(narrow);
        }
      }
      std::uint8_t* b = cell(j);
      if (w_ == 8 && std::endian::native == std::endian::little) {
        std::memcpy(b, &bits, 8);
      } else {
        for (int i = 0; i < w_; ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
      }
    }
  }

  void assign(int j, double x) {
    values_[static_cast<std::size_t>(j)] = x;
    // The flag keeps each variable in the list once, however often it is assigned; the last value
    // counts.
    if (!assigned_[static_cast<std::size_t>(j)]) {
      assigned_[static_cast<std::size_t>(j)] = true;
      assignedList_.push_back(j);
    }
  }

  // A math error: with "stop" the run ends, else the result is missing.
  bool mathError(int& e) {
    if (!e) return false;
    if (o_.stopOnMathError) {
      error_ = e;
      return true;
    }
    // Must be cleared, because the arithmetic functions set the class on an error but don't reset
    // it on success.
    e = 0;
    return false;
  }

  bool tickLoop() {
    // Asks the callback after every 1,048,576 loop steps, counted across cases, so that a long
    // loop within one case can still be aborted.
    if ((++steps_ & 0xFFFFF) == 0 && progress_ && progress_(case_)) return true;
    return false;
  }

  State execute() {
    const Instr* code = p_.code.data();
    // Starts at the bottom for each case, so leaving in the middle of the code needs no clean-up.
    double* sp = stack_.data();  // next free cell
    std::size_t pc = 0;
    int e = 0;
    while (true) {
      const Instr& in = code[pc++];
      switch (static_cast<Op>(in.op)) {
        case Const: *sp++ = in.x; break;
        case LoadVar: *sp++ = values_[static_cast<std::size_t>(in.a)]; break;
        case LoadCase: *sp++ = case_; break;
        case LoadLocal: *sp++ = locals_[static_cast<std::size_t>(in.a)]; break;
        case LoadVarAt: {
          long j;
          if (!indexOf(sp[-1], 0, v_, j)) return error_ = kVarIndex, State::Error;
          // An index of 0 reads the case number, as V0 does; StoreVarAt therefore accepts indexes
          // from 1.
          sp[-1] = j == 0 ? case_ : values_[static_cast<std::size_t>(j)];
          break;
        }
        case LoadMem: {
          long i;
          if (!indexOf(sp[-1], 1, static_cast<long>(memory_.size()), i)) return error_ = kMemIndex, State::Error;
          sp[-1] = memory_[static_cast<std::size_t>(i - 1)];
          break;
        }
        case StoreVar:
          // Counts assignments of missing data within one visit, including repeated ones to the
          // same variable.
          if (std::isnan(sp[-1]) && ++mdCount_ > kMaxMdAssignments) return error_ = kMdLimit, State::Error;
          assign(in.a, *--sp);
          break;
        case StoreVarAt: {
          long j;
          if (!indexOf(sp[-2], 1, v_, j)) return error_ = kVarIndex, State::Error;
          if (std::isnan(sp[-1]) && ++mdCount_ > kMaxMdAssignments) return error_ = kMdLimit, State::Error;
          assign(static_cast<int>(j), sp[-1]);
          sp -= 2;
          break;
        }
        case StoreLocal: locals_[static_cast<std::size_t>(in.a)] = *--sp; break;
        case StoreMem: {
          long i;
          if (!indexOf(sp[-2], 1, static_cast<long>(memory_.size()), i)) return error_ = kMemIndex, State::Error;
          memory_[static_cast<std::size_t>(i - 1)] = sp[-1];
          sp -= 2;
          break;
        }
        case Add: case Sub: case Mul: case Div: case IDiv: case Mod:
          --sp;
          sp[-1] = arithmetic(static_cast<Op>(in.op), sp[-1], sp[0], e);
          if (mathError(e)) return State::Error;
          break;
        case Pow:
          --sp;
          sp[-1] = std::isnan(sp[-1]) || std::isnan(sp[0]) ? kMissing : power(sp[-1], sp[0], e);
          if (mathError(e)) return State::Error;
          break;
        case And: case Or: case Eq: case Ne: case Lt: case Gt: case Le: case Ge: {
          --sp;
          double a = sp[-1], b = sp[0];
          // Both operands are always evaluated, and one missing makes the result missing, even for
          // 0 AND missing.
          if (std::isnan(a) || std::isnan(b)) {
            sp[-1] = kMissing;
            break;
          }
          bool r = false;
          switch (static_cast<Op>(in.op)) {
            case And: r = a != 0 && b != 0; break;
            case Or: r = a != 0 || b != 0; break;
            case Eq: r = a == b; break;
            case Ne: r = a != b; break;
            case Lt: r = a < b; break;
            case Gt: r = a > b; break;
            case Le: r = a <= b; break;
            default: r = a >= b; break;
          }
          sp[-1] = r ? 1.0 : 0.0;
          break;
        }
        case Neg: sp[-1] = -sp[-1]; break;
        case Not: sp[-1] = std::isnan(sp[-1]) ? kMissing : sp[-1] == 0 ? 1.0 : 0.0; break;
        case Func:
          sp[-1] = applyFunction(static_cast<Fn>(in.fn), sp[-1], e, random_);
          if (mathError(e)) return State::Error;
          break;
        case ValCount: case ValSum: {
          --sp;
          long a, b;
          if (!indexOf(sp[-1], 1, v_, a) || !indexOf(sp[0], 1, v_, b)) return error_ = kVarIndex, State::Error;
          // The two ends may come in either order. Missing values are skipped, so a range without
          // valid data gives 0 for both functions.
          if (a > b) std::swap(a, b);
          double count = 0, sum = 0;
          for (long j = a; j <= b; ++j) {
            double x = values_[static_cast<std::size_t>(j)];
            if (std::isnan(x)) continue;
            ++count;
            sum += x;
          }
          if (!finite(sum)) {
            e = kOverflow;
            if (mathError(e)) return State::Error;
            sum = kMissing;
          }
          sp[-1] = in.op == ValCount ? count : sum;
          break;
        }
        case RecodeOp: sp[-1] = recode(p_.recodes[static_cast<std::size_t>(in.a)], sp[-1]); break;
        case Jump: pc = static_cast<std::size_t>(in.a); break;
        case Branch3: {
          double c = *--sp;
          // A nonzero condition changes nothing here and runs on into the THEN part.
          if (std::isnan(c)) pc = static_cast<std::size_t>(in.b);
          else if (c == 0) pc = static_cast<std::size_t>(in.a);
          break;
        }
        case ForTest: {
          double i = locals_[static_cast<std::size_t>(in.a)], limit = locals_[static_cast<std::size_t>(in.x)];
          if (std::isnan(i) || std::isnan(limit) || (in.fn ? i < limit : i > limit)) pc = static_cast<std::size_t>(in.b);
          break;
        }
        case ForStep:
          locals_[static_cast<std::size_t>(in.a)] += in.fn ? -1 : 1;
          pc = static_cast<std::size_t>(in.b);
          if (tickLoop()) return State::Abort;
          break;
        case Exit: return State::Done;
        // Just marks the case; the statements after DELETE still run.
        case Delete: deleteCase_ = true; break;
        case Stop: return State::Stop;
        case Abort: return State::Abort;
        case JumpCase: {
          long target;
          double x = *--sp;
          // The target must be a whole number within the file and not a case already deleted in
          // this run.
          if (!indexOf(x, 1, f_.cases, target) || deleted_[static_cast<std::size_t>(target)])
            return error_ = kBadJump, State::Error;
          jump_ = static_cast<std::int32_t>(target);
          return State::Jump;
        }
        case Iniall: random_.seed(seed_); break;
        case Halt: return State::Done;
      }
    }
  }
};

}  // namespace

// A number outside the table gives an empty text, here and in the next two functions.
const char* compilerText(int n) { return n >= 0 && n < kCompilerMessages ? kCompiler[n] : ""; }
const char* runText(int n) { return n >= 0 && n < kRunMessages ? kRun[n] : ""; }
const char* formulaText(int n) { return n >= 0 && n < kFormulaMessages ? kFormula[n] : ""; }

CompileError Compile(std::string_view text, const zorfil::DataFile& file, Program& out) {
  return Compiler(text, file, false, 0).run(out);
}

// The target is the number, from 1, of the variable that receives the result in every visited
// case; the formula may not refer to it.
CompileError CompileFormula(std::string_view formula, const zorfil::DataFile& file, int target, Program& out) {
  return Compiler(formula, file, true, target).run(out);
}

// The file must have the variables the program was compiled for, because direct loads and stores
// use the compiled numbers without a range check.
Outcome Execute(const Program& program, zorfil::DataFile& file, const Options& options, const Progress& progress) {
  return Machine(program, file, options, progress).run();
}

}  // namespace zor::datmgmt::qvql
