// Selection-condition compiler: the lexical pass EXPCMP, the reordering pass EXPORD and
// the check-only road of EDEXPR. The two-line editing screen plugs in through
// ExprContext::editor.
#include "library/expcmp.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>

namespace zor {

namespace {

constexpr std::string_view kErrorTexts[] = {
    "Unrecognizable value          ", "Constant out of range         ",
    "Bad constant symbol           ", "Bad variable symbol           ",
    "Variable number out of range  ", "Too many left brackets        ",
    "Logical expression expected   ", "Too many rigth brackets       ",
    "Logical operator or ) expected", "Relational operator expected  ",
    "Variable or constant expected ", "Logical expression too long   ",
};
static_assert(kErrorTexts[8].size() == 30);

constexpr int kEndChar = -1;

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isRelation(int code) { return code >= kExprGe && code <= kExprEq; }
bool isVariable(int code) { return code >= 0 && code <= kMaxVariableCode; }

void storeLE(std::uint8_t* at, std::uint64_t bits, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// A 4-byte code in the program's width; a special code keeps its code when widened.
std::uint64_t widenCode(std::uint32_t bits, int width) {
  if (width == 4) return bits;
  auto asInt = static_cast<std::int32_t>(bits);
  if (asInt >= -999 && asInt <= -1) return 0xFFFFFFFF00000000ULL | bits;
  return std::bit_cast<std::uint64_t>(static_cast<double>(std::bit_cast<float>(bits)));
}

// An 8-character text as the lookup compares it: upper case, NUL read as blank.
void normalizeText(const char* in, std::size_t n, char out[8]) {
  for (std::size_t i = 0; i < 8; ++i) {
    char c = i < n ? in[i] : ' ';
    if (c == '\0') c = ' ';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out[i] = c;
  }
}

// Orders codes as the readers sort a text-value table: by value, NaN patterns last.
bool codeBefore(std::uint32_t a, std::uint32_t b) {
  float fa = std::bit_cast<float>(a), fb = std::bit_cast<float>(b);
  bool na = fa != fa, nb = fb != fb;
  if (na != nb) return nb;
  if (na) return a < b;
  return fa < fb;
}

class Lexer {
 public:
  Lexer(std::string_view text, int nvars, int width, const TextValueSource& textValues,
        ExprLexed& out)
      : text_(text.substr(0, std::min<std::size_t>(text.size(), kExprTextLen))),
        nvars_(std::min(nvars, int{kMaxVariableCode})),
        width_(width),
        textValues_(textValues),
        out_(out) {
    sig_ = static_cast<int>(text_.size());
    while (sig_ > 0 && (text_[sig_ - 1] == ' ' || text_[sig_ - 1] == '\0')) --sig_;
  }

  int run(int& cursor) {
    NXTCHR();
    for (;;) {
      if (ch_ == ' ') {
        NXTCHR();
        continue;
      }
      int start = at_;
      int e;
      if (ch_ == kEndChar) {
        e = token(kExprEnd, start);
        if (e == kExprOk) return kExprOk;
      } else if (isDigit(ch_) || ch_ == '.' || ch_ == '+' || ch_ == '-') {
        e = number(start);
      } else if (ch_ == 'V') {
        e = variable(start);
      } else if (ch_ == '\'') {
        e = quoted(start);
      } else {
        e = symbol(start);
      }
      if (e != kExprOk) {
        cursor = cursor_;
        return e;
      }
    }
  }

 private:
  // The next character upper-cased; past the last non-blank the end, position unmoved.
  void NXTCHR() {
    at_ = pos_;
    if (pos_ <= sig_) {
      char c = text_[pos_ - 1];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      ch_ = static_cast<unsigned char>(c);
      ++pos_;
    } else {
      ch_ = kEndChar;
    }
  }

  // Appends a token and its position.
  void PUTOPC(int code, int start) {
    out_.tokens.push_back({static_cast<std::int16_t>(code), static_cast<std::int16_t>(start)});
  }

  // An error found while reading a character: the cursor goes on that character.
  int fail(int e) {
    cursor_ = pos_ > 1 ? pos_ - 1 : pos_;
    return e;
  }
  int failAt(int e, int position) {
    cursor_ = position;
    return e;
  }

  int newConstant() {
    out_.constants.resize(out_.constants.size() + static_cast<std::size_t>(width_));
    return kFirstConstant + constants_++;
  }
  std::uint8_t* constantAt(int code) {
    return out_.constants.data() + static_cast<std::size_t>(code - kFirstConstant) * width_;
  }

  // A token other than a text value, checked against a text waiting for its variable.
  int token(int code, int start) {
    if (pending_) {
      std::size_t t = out_.tokens.size();
      if (t == pendingIndex_ + 1 && !isRelation(code)) return failAt(kExprRelationExpected, start);
      if (t == pendingIndex_ + 2) {
        if (!isVariable(code)) return failAt(kExprRelationExpected, start);
        pending_ = false;
        int e = resolve(code, pendingCode_, pendingText_, pendingStart_);
        if (e != kExprOk) return e;
      }
    }
    PUTOPC(code, start);
    return kExprOk;
  }

  int number(int start) {
    bool negative = false;
    if (ch_ == '+' || ch_ == '-') {
      negative = ch_ == '-';
      NXTCHR();
    }
    if (!isDigit(ch_)) return fail(kExprBadConstant);
    std::string digits;
    double value = 0;
    while (isDigit(ch_)) {
      if (value > 1.0e31) return fail(kExprConstRange);
      value = value * 10 + (ch_ - '0');
      digits += static_cast<char>(ch_);
      NXTCHR();
    }
    if (ch_ == '.') {
      digits += '.';
      NXTCHR();
      while (isDigit(ch_)) {
        digits += static_cast<char>(ch_);
        NXTCHR();
      }
    }
    if (digits.back() == '.') digits += '0';
    int code = newConstant();
    const char* first = digits.data();
    const char* last = first + digits.size();
    if (width_ == 4) {
      float f = 0;
      std::from_chars(first, last, f);
      storeLE(constantAt(code), std::bit_cast<std::uint32_t>(negative ? -f : f), 4);
    } else {
      double d = 0;
      std::from_chars(first, last, d);
      storeLE(constantAt(code), std::bit_cast<std::uint64_t>(negative ? -d : d), 8);
    }
    return token(code, start);
  }

  int variable(int start) {
    NXTCHR();
    if (!isDigit(ch_)) return fail(kExprBadVariable);
    int k = 0;
    while (isDigit(ch_)) {
      k = std::min(k * 10 + (ch_ - '0'), 99999);
      NXTCHR();
    }
    if (k > nvars_) return fail(kExprVarRange);
    return token(k, start);
  }

  // A quoted text value: resolved at once against the variable before its relation, or
  // kept until the variable after it is read.
  int quoted(int start) {
    NXTCHR();
    std::string text;
    while (ch_ != '\'') {
      if (ch_ == kEndChar || text.size() == 8) return fail(kExprUnrecognizable);
      text += static_cast<char>(ch_);
      NXTCHR();
    }
    if (text.empty()) return fail(kExprConstRange);
    NXTCHR();
    if (pending_) return failAt(kExprOperandExpected, start);
    std::size_t t = out_.tokens.size();
    int code = newConstant();
    if (t >= 2 && isRelation(out_.tokens[t - 1].code)) {
      int before = out_.tokens[t - 2].code;
      if (!isVariable(before)) return failAt(kExprRelationExpected, start);
      int e = resolve(before, code, text, start);
      if (e != kExprOk) return e;
    } else {
      pending_ = true;
      pendingIndex_ = t;
      pendingCode_ = code;
      pendingText_ = text;
      pendingStart_ = start;
    }
    PUTOPC(code, start);
    return kExprOk;
  }

  // The coded value of a text among the variable's text values becomes the constant.
  int resolve(int variable, int code, const std::string& text, int start) {
    if (variable == 0) return failAt(kExprVarRange, start);
    std::vector<TextValue> entries;
    if (!textValues_ || textValues_(variable, entries) != 0) {
      return failAt(kExprUnrecognizable, start);
    }
    char wanted[8];
    normalizeText(text.data(), text.size(), wanted);
    const TextValue* found = nullptr;
    for (const TextValue& entry : entries) {
      char have[8];
      normalizeText(entry.text, 8, have);
      if (std::memcmp(have, wanted, 8) != 0) continue;
      if (!found || codeBefore(entry.codeBits, found->codeBits)) found = &entry;
    }
    if (!found) return failAt(kExprUnrecognizable, start);
    storeLE(constantAt(code), widenCode(found->codeBits, width_), width_);
    return kExprOk;
  }

  int symbol(int start) {
    int code;
    auto follow = [&](int expected) {
      NXTCHR();
      return ch_ == expected;
    };
    switch (ch_) {
      case '=': code = kExprEq; break;
      case '#': code = kExprNe; break;
      case '(': code = kExprLeft; break;
      case ')': code = kExprRight; break;
      case '~': code = kExprNot; break;
      case '&': code = kExprAnd; break;
      case '!': code = kExprOr; break;
      case '<':
      case '>': {
        bool less = ch_ == '<';
        NXTCHR();
        if (ch_ == (less ? '>' : '<')) {
          code = kExprNe;
        } else if (ch_ == '=') {
          code = less ? kExprLe : kExprGe;
        } else {
          return token(less ? kExprLt : kExprGt, start);  // this character is read as usual
        }
        break;
      }
      case 'N':
        if (!follow('O') || !follow('T')) return fail(kExprUnrecognizable);
        code = kExprNot;
        break;
      case 'A':
        if (!follow('N') || !follow('D')) return fail(kExprUnrecognizable);
        code = kExprAnd;
        break;
      case 'O':
        if (!follow('R')) return fail(kExprUnrecognizable);
        code = kExprOr;
        break;
      default:
        return fail(kExprUnrecognizable);
    }
    NXTCHR();
    return token(code, start);
  }

  std::string_view text_;
  int nvars_;
  int width_;
  const TextValueSource& textValues_;
  ExprLexed& out_;
  int sig_ = 0;
  int pos_ = 1;  // NXTCHR's position: one past the character read
  int ch_ = kEndChar;
  int at_ = 1;  // position of the character read
  int cursor_ = 1;
  int constants_ = 0;
  bool pending_ = false;
  std::size_t pendingIndex_ = 0;
  int pendingCode_ = 0;
  std::string pendingText_;
  int pendingStart_ = 0;
};

}  // namespace

std::string_view expErrorText(int e) {
  if (e < 1 || e > kExprTooLong) return "                              ";
  return kErrorTexts[e - 1];
}

int EXPCMP(std::string_view text, int nvars, int width, const TextValueSource& textValues,
           ExprLexed& out, int& cursor) {
  out = {};
  cursor = 0;
  Lexer lexer(text, nvars, width == 8 ? 8 : 4, textValues, out);
  return lexer.run(cursor);
}

int EXPORD(const std::vector<ExprToken>& tokens, std::vector<std::int16_t>& compiled,
           int& failing) {
  compiled.clear();
  std::vector<std::vector<std::int16_t>> stacks(1);  // one operator stack a bracket level
  int state = 1;
  std::int16_t relation = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    failing = static_cast<int>(i);
    std::int16_t code = tokens[i].code;
    auto& stack = stacks.back();
    bool full = false;
    auto emit = [&](std::int16_t word) {
      if (compiled.size() == kMaxOpcodeWords) full = true;
      else compiled.push_back(word);
    };
    auto flush = [&] {
      while (!stack.empty()) {
        emit(stack.back());
        stack.pop_back();
      }
    };
    switch (state) {
      case 1:
        if (code == kExprNot) {
          stack.push_back(code);
        } else if (code == kExprLeft) {
          if (stacks.size() == kMaxNesting) return kExprLeftBrackets;
          stacks.emplace_back();
        } else if (code >= 0) {
          emit(code);
          state = 3;
        } else {
          return kExprLogicalExpected;
        }
        break;
      case 3:
        if (!isRelation(code)) return kExprRelationExpected;
        relation = code;
        state = 4;
        break;
      case 4:
        if (code < 0) return kExprOperandExpected;
        emit(code);
        emit(relation);
        state = 2;
        break;
      default:
        if (code == kExprAnd || code == kExprOr) {
          while (!stack.empty() && stack.back() >= code) {
            emit(stack.back());
            stack.pop_back();
          }
          stack.push_back(code);
          state = 1;
        } else if (code == kExprRight) {
          if (stacks.size() == 1) return kExprRightBrackets;
          flush();
          if (!full) stacks.pop_back();
        } else if (code == kExprEnd && stacks.size() == 1) {
          flush();
          if (!full) return kExprOk;
        } else {
          return kExprOperatorExpected;
        }
    }
    if (full) return kExprTooLong;
  }
  return kExprOperatorExpected;  // a token list always ends with the end code
}

ExprCompiled compileCondition(std::string_view text, int nvars, int width,
                              const TextValueSource& textValues) {
  ExprCompiled result;
  width = width == 8 ? 8 : 4;
  ExprLexed lexed;
  result.error = EXPCMP(text, nvars, width, textValues, lexed, result.cursor);
  if (result.error == kExprOk) {
    int failing = 0;
    result.error = EXPORD(lexed.tokens, result.words, failing);
    if (result.error != kExprOk) result.cursor = lexed.tokens[failing].pos;
  }
  int constants = static_cast<int>(lexed.constants.size()) / width;
  if (result.error == kExprOk && constants > maxConstants(width)) {
    result.error = kExprTooLong;
    result.cursor = lexed.tokens.back().pos;
  }
  if (result.error != kExprOk) {
    result.words.clear();
    result.cursor = std::min(result.cursor, kExprTextLen);
    return result;
  }
  result.constants = std::move(lexed.constants);
  result.constantCount = constants;
  return result;
}

SELREC::SELREC() { std::memset(text, ' ', sizeof text); }

void storeCompiled(const ExprCompiled& compiled, int width, SELREC& rec) {
  std::size_t bytes = std::min(compiled.constants.size(), sizeof rec.constants);
  std::memcpy(rec.constants, compiled.constants.data(), bytes);
  std::size_t words = std::min<std::size_t>(compiled.words.size(), kMaxOpcodeWords);
  for (std::size_t i = 0; i < words; ++i) rec.opcodes[i] = compiled.words[i];
  rec.n = static_cast<std::int16_t>(kFirstConstant + bytes / (width == 8 ? 8 : 4));
  rec.m = static_cast<std::int16_t>(1 + words);
}

int EDEXPR(int nvars, const ExprContext& context, INCLUD& block) {
  if (block.mode != kExprCheck) return context.editor ? context.editor(block) : 1;
  block.mode = kExprEdit;
  ExprCompiled compiled = compileCondition(std::string_view(block.rec.text, kExprTextLen),
                                           nvars, context.width, context.textValues);
  block.error = static_cast<std::uint8_t>(compiled.error);
  block.errorCursor = static_cast<std::int16_t>(compiled.cursor);
  if (compiled.error != kExprOk) return compiled.error;
  storeCompiled(compiled, context.width, block.rec);
  return kExprOk;
}

}  // namespace zor
