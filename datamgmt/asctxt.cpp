#include "datamgmt/asctxt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/fldcnv.h"
#include "datamgmt/vqdfil.h"
#include "library/filmem.h"
#include "library/msgs.h"

namespace zor::datmgmt {

namespace {

constexpr int kMostLine = 65000;       // longer lines are no text
constexpr int kMostFields = 4000;      // fields of a statement once its counts are spread
constexpr int kMostDepth = 8;          // nested groups
constexpr int kMostColumn = kMostLine;
constexpr std::size_t kWriteBlock = 64000;

// ---- The format statement -------------------------------------------------------------------

class Parser {
 public:
  Parser(const std::string& s, bool fixed) : s_(s), fixed_(fixed) {}

  FormatError run(std::vector<FormatItem>& items) {
    skipBlanks();
    if (p_ >= s_.size()) return {" Empty format specification.", 0};
    if (!list(items, 0)) return error_;
    skipBlanks();
    if (p_ < s_.size()) return fail(s_[p_] == ')' ? " Unexpected symbol " : " ',' expected ");
    if (std::none_of(items.begin(), items.end(), [](const FormatItem& i) { return i.kind == FormatItem::Field; }))
      return {" Empty format specification.", 0};
    return {};
  }

 private:
  FormatError fail(const char* text) {
    error_ = {text, static_cast<int>(p_)};
    return error_;
  }
  void skipBlanks() {
    while (p_ < s_.size() && s_[p_] == ' ') ++p_;
  }
  char peek() {
    skipBlanks();
    return p_ < s_.size() ? s_[p_] : '\0';
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  bool number(int& n) {
    skipBlanks();
    if (p_ >= s_.size() || !digit(s_[p_])) return false;
    long v = 0;
    while (p_ < s_.size() && digit(s_[p_])) {
      v = std::min(v * 10 + (s_[p_] - '0'), 1000000L);
      ++p_;
    }
    n = static_cast<int>(v);
    return true;
  }
  // The specifier at p_, false when there is none.
  bool specifier(FormatItem& f) {
    skipBlanks();
    if (p_ >= s_.size()) return false;
    char c = static_cast<char>(s_[p_] | 0x20);
    if (c == 'l' && p_ + 1 < s_.size() && (s_[p_ + 1] | 0x20) == 'i') {
      f.type = kInteger;
      f.size = 4;
      p_ += 2;
      return true;
    }
    switch (c) {
      case 'a': f.type = kText; f.size = 0; break;
      case 'd': f.type = kReal; f.size = 8; break;
      case 'f': f.type = kReal; f.size = 4; break;
      case 'i': f.type = kInteger; f.size = 2; break;
      case 's': f.type = kInteger; f.size = 1; break;
      case 'l': f.type = kLogical; f.size = 1; break;
      default: return false;
    }
    ++p_;
    return true;
  }
  bool push(std::vector<FormatItem>& items, const FormatItem& item, int count) {
    for (int i = 0; i < count; ++i) {
      if (item.kind == FormatItem::Field &&
          std::count_if(items.begin(), items.end(), [](const FormatItem& x) { return x.kind == FormatItem::Field; }) >=
              kMostFields) {
        fail(" Too many labeled columns defined ");
        return false;
      }
      items.push_back(item);
    }
    return true;
  }
  bool item(std::vector<FormatItem>& items, int depth) {
    char c = peek();
    if (c == '/') {
      ++p_;
      FormatItem f;
      f.kind = FormatItem::NextLine;
      return push(items, f, 1);
    }
    if ((c | 0x20) == 't' && fixed_) {
      ++p_;
      FormatItem f;
      f.kind = FormatItem::Column;
      if (!number(f.column)) return fail(" Column number expected "), false;
      if (f.column < 1 || f.column > kMostColumn) return fail(" Invalid column number "), false;
      return push(items, f, 1);
    }
    int count = 1;
    bool counted = number(count);
    if (counted && count < 1) return fail(" Number expected "), false;
    if (peek() == '(') {
      if (depth >= kMostDepth) {
        error_ = {" Format definition too complex.", static_cast<int>(p_)};
        return false;
      }
      ++p_;
      std::vector<FormatItem> group;
      if (!list(group, depth + 1)) return false;
      if (peek() != ')') return fail(" ')' expected "), false;
      ++p_;
      for (int i = 0; i < count; ++i)
        for (const auto& g : group)
          if (!push(items, g, 1)) return false;
      return true;
    }
    FormatItem f;
    if (!specifier(f)) return fail(counted ? " Format after number expected " : " Unexpected symbol "), false;
    bool hasWidth = number(f.width);
    if (fixed_ && !hasWidth) return fail(" Number after format expected "), false;
    if (p_ < s_.size() && s_[p_] == '.') {
      ++p_;
      if (f.type != kReal || !number(f.decimals)) return fail(" Wrong format for number "), false;
    }
    if (hasWidth && (f.width < 1 || f.width > kMostText || f.decimals >= f.width))
      return fail(" Wrong format for number "), false;
    if (f.type == kText) f.size = hasWidth ? f.width : 8;
    return push(items, f, count);
  }
  bool list(std::vector<FormatItem>& items, int depth) {
    for (;;) {
      if (!item(items, depth)) return false;
      char c = peek();
      if (c == ',') {
        ++p_;
        continue;
      }
      if (c == '/') continue;  // a case break needs no comma
      if (c == '\0' || c == ')') return true;
      if (items.empty() || items.back().kind != FormatItem::NextLine) return fail(" ',' expected "), false;
    }
  }

  const std::string& s_;
  bool fixed_;
  std::size_t p_ = 0;
  FormatError error_;
};

std::vector<FieldDesc> fieldsOf(const std::vector<FormatItem>& items) {
  std::vector<FieldDesc> fields;
  for (const auto& i : items) {
    if (i.kind != FormatItem::Field) continue;
    FieldDesc d;
    d.type = i.type;
    d.size = i.size;
    d.width = i.type == kText ? i.size : i.width;
    d.decimals = i.decimals;
    fields.push_back(d);
  }
  return fields;
}

// The field's value from its text; a blank or faulty text leaves the marker.
void putValue(const FieldDesc& d, const std::string& text, std::uint8_t* dst) {
  if (d.type == kText) {
    std::memset(dst, 0, static_cast<std::size_t>(d.size));
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(d.size));
    while (n > 0 && text[n - 1] == ' ') --n;
    std::memcpy(dst, text.data(), n);
    return;
  }
  if (text.empty() || ParseField(text.data(), static_cast<int>(text.size()), -1, dst, d.type, d.size))
    MissingMarker(dst, d.type, d.size);
}

bool isNumber(const std::string& text) {
  std::uint8_t out[8];
  return !text.empty() && ParseField(text.data(), static_cast<int>(text.size()), -1, out, kReal, 8) == 0;
}

bool isNa(const Token& t) { return !t.quoted && (t.text.empty() || t.text == "NA"); }

}  // namespace

FormatError ParseFormat(const std::string& statement, bool fixed, std::vector<FormatItem>& items) {
  items.clear();
  Parser parser(statement, fixed);
  FormatError e = parser.run(items);
  if (!e.text.empty()) items.clear();
  return e;
}

// ---- Separators -----------------------------------------------------------------------------

bool Separators::isSeparator(char ch) const {
  if (additional.find(ch) != std::string::npos) return true;
  switch (basic) {
    case 1: return ch == ' ' || ch == '\t';
    case 2: return ch == ' ' || ch == '\t' || ch == ',' || ch == ';';
    case 3: return !((ch >= '0' && ch <= '9') || std::strchr(".+-eEdD", ch) != nullptr) || ch == '\0';
    default: return false;
  }
}

namespace {
// A quoted text from the quotation mark at i ("" inside is one mark), up to the next separator.
void readQuoted(const std::string& line, std::size_t& i, const Separators& sep, Token& t) {
  const std::size_t n = line.size();
  t.quoted = true;
  for (++i; i < n; ++i) {
    if (line[i] == '"') {
      if (i + 1 < n && line[i + 1] == '"') {
        t.text += '"';
        ++i;
        continue;
      }
      ++i;
      break;
    }
    t.text += line[i];
  }
  while (i < n && !sep.isSeparator(line[i])) ++i;
}
}  // namespace

std::vector<Token> SplitLine(const std::string& line, const Separators& sep) {
  std::vector<Token> tokens;
  auto blank = [&](char c) { return (c == ' ' || c == '\t') && sep.isSeparator(c); };
  bool hardAny = false;
  for (char c : line)
    if (sep.isSeparator(c) && c != ' ' && c != '\t') hardAny = true;
  const std::size_t n = line.size();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && blank(line[i])) ++i;
  };
  if (sep.multipleAsMissing && hardAny) {
    // Every separator other than a blank ends one field; blanks around fields are dropped.
    for (;;) {
      skipBlanks();
      Token t;
      if (sep.quotes && i < n && line[i] == '"') {
        readQuoted(line, i, sep, t);
      } else {
        std::size_t a = i;
        while (i < n && !(sep.isSeparator(line[i]) && !(line[i] == ' ' || line[i] == '\t'))) ++i;
        std::size_t b = i;
        while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
        t.text = line.substr(a, b - a);
      }
      skipBlanks();
      tokens.push_back(t);
      if (i >= n) break;
      ++i;  // the separator
    }
    if (tokens.size() == 1 && tokens[0].text.empty() && !tokens[0].quoted) tokens.clear();
    return tokens;
  }
  for (;;) {
    while (i < n && sep.isSeparator(line[i]) && !(sep.multipleAsMissing && !hardAny && !tokens.empty())) ++i;
    if (i >= n) break;
    Token t;
    if (sep.multipleAsMissing && !hardAny && sep.isSeparator(line[i])) {
      ++i;  // a blank after a blank: an empty field
      tokens.push_back(t);
      continue;
    }
    if (sep.quotes && line[i] == '"') {
      readQuoted(line, i, sep, t);
    } else {
      std::size_t a = i;
      while (i < n && !sep.isSeparator(line[i])) ++i;
      t.text = line.substr(a, i - a);
    }
    tokens.push_back(t);
    if (sep.multipleAsMissing && !hardAny && i < n) ++i;  // the one separator after the field
  }
  return tokens;
}

// ---- Import ---------------------------------------------------------------------------------

int ImportFixed(int text, const std::vector<FormatItem>& allItems, const FileSize& size, const std::string& vqdName,
                int& vqdHandle) {
  vqdHandle = -1;
  std::vector<FormatItem> items;
  int fieldCount = 0;
  for (const auto& i : allItems) {
    if (i.kind == FormatItem::Field && size.vars > 0 && fieldCount >= size.vars) continue;
    if (i.kind == FormatItem::Field) ++fieldCount;
    items.push_back(i);
  }
  VqdWriter writer;
  if (writer.open(vqdName, fieldsOf(items), std::string())) return 1;
  const auto& fields = writer.fields();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(writer.header().recordLength));
  TextLineReader reader(text);
  std::string line;
  std::int32_t cases = 0;
  for (;;) {
    if (size.cases > 0 && cases >= size.cases) break;
    int got = reader.ReadTextLine(line, kMostLine);
    if (got == -2) return 1;
    if (got == -1) break;
    std::size_t column = 0, field = 0;
    bool ended = false;
    for (const auto& item : items) {
      if (item.kind == FormatItem::NextLine) {
        got = ended ? -1 : reader.ReadTextLine(line, kMostLine);
        if (got == -2) return 1;
        if (got == -1) {
          ended = true;
          line.clear();
        }
        column = 0;
        continue;
      }
      if (item.kind == FormatItem::Column) {
        column = static_cast<std::size_t>(item.column - 1);
        continue;
      }
      const FieldDesc& d = fields[field++];
      std::string part = column < line.size() ? line.substr(column, static_cast<std::size_t>(item.width)) : std::string();
      column += static_cast<std::size_t>(item.width);
      putValue(d, part, record.data() + d.offset);
    }
    if (writer.append(record.data())) return 1;
    ++cases;
    if (ended) break;
  }
  if (size.cases > 0 && cases < size.cases) ErrMsg(87);
  if (writer.finish()) return 1;
  vqdHandle = writer.release();
  return 0;
}

int ImportFree(int text, const std::vector<FormatItem>& given, const Separators& separators, const std::string& vqdName,
               int& vqdHandle) {
  vqdHandle = -1;
  std::vector<FormatItem> items = given;
  std::string line;
  std::vector<std::string> names;
  bool namesRow = false;
  {
    // A first pass finds the fields when no statement gives them, and a first line of names.
    TextLineReader reader(text);
    std::vector<Token> first;
    std::vector<int> kinds;  // 0 unknown, 1 number, 2 text
    std::vector<int> widths;
    bool firstLine = true;
    for (;;) {
      int got = reader.ReadTextLine(line, kMostLine);
      if (got == -2) return 1;
      if (got == -1) break;
      std::vector<Token> tokens = SplitLine(line, separators);
      if (firstLine) {
        first = tokens;
        firstLine = false;
        continue;
      }
      if (tokens.size() > kinds.size()) {
        kinds.resize(tokens.size(), 0);
        widths.resize(tokens.size(), 1);
      }
      for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (isNa(tokens[i])) continue;
        bool number = !tokens[i].quoted && isNumber(tokens[i].text);
        if (!number) kinds[i] = 2;
        if (number && kinds[i] == 0) kinds[i] = 1;
        widths[i] = std::max(widths[i], static_cast<int>(std::min<std::size_t>(tokens[i].text.size(), kMostText)));
      }
      if (!given.empty()) {
        kinds.clear();
        widths.clear();
        break;  // the statement gives the fields: only the first lines matter
      }
    }
    // A first line of names: no number where the fields hold numbers.
    std::vector<int> numeric;
    if (given.empty()) {
      for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == 1) numeric.push_back(static_cast<int>(i));
    } else {
      int k = 0;
      for (const auto& it : given) {
        if (it.kind == FormatItem::NextLine) break;
        if (it.kind == FormatItem::Field && it.type != kText) numeric.push_back(k);
        if (it.kind == FormatItem::Field) ++k;
      }
    }
    namesRow = !first.empty() && !numeric.empty();
    for (int i : numeric)
      if (static_cast<std::size_t>(i) < first.size() && !first[static_cast<std::size_t>(i)].quoted &&
          isNumber(first[static_cast<std::size_t>(i)].text))
        namesRow = false;
    for (const auto& t : first)
      if (!t.quoted && isNumber(t.text)) namesRow = false;
    if (namesRow) {
      for (const auto& t : first) names.push_back(t.text);
    } else if (!first.empty() && given.empty()) {
      // The first line is data too.
      if (first.size() > kinds.size()) {
        kinds.resize(first.size(), 0);
        widths.resize(first.size(), 1);
      }
      for (std::size_t i = 0; i < first.size(); ++i) {
        if (isNa(first[i])) continue;
        bool number = !first[i].quoted && isNumber(first[i].text);
        if (!number) kinds[i] = 2;
        if (number && kinds[i] == 0) kinds[i] = 1;
        widths[i] = std::max(widths[i], static_cast<int>(std::min<std::size_t>(first[i].text.size(), kMostText)));
      }
    }
    if (given.empty()) {
      std::size_t n = std::max(kinds.size(), names.size());
      if (n == 0) {
        ErrMsg(78);
        return 1;
      }
      if (n > static_cast<std::size_t>(kMostFields)) {
        ErrMsg(86);
        return 1;
      }
      kinds.resize(n, 1);
      widths.resize(n, 1);
      for (std::size_t i = 0; i < n; ++i) {
        FormatItem f;
        f.type = kinds[i] == 2 ? kText : kReal;
        f.size = kinds[i] == 2 ? widths[i] : 8;
        items.push_back(f);
      }
    }
  }
  std::vector<FieldDesc> fields = fieldsOf(items);
  // A line of names one short of the fields leaves the first field (the row names) unnamed.
  if (!names.empty() && names.size() + 1 == fields.size()) names.insert(names.begin(), std::string());
  for (std::size_t i = 0; i < fields.size() && i < names.size(); ++i)
    fields[i].setName(names[i].substr(0, 8));
  VqdWriter writer;
  if (writer.open(vqdName, fields, std::string())) return 1;
  const auto& placed = writer.fields();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(writer.header().recordLength));
  TextLineReader reader(text);
  if (namesRow && reader.ReadTextLine(line, kMostLine) == -2) return 1;
  std::int32_t cases = 0;
  std::int64_t length = LenFil8(text);
  FERROR() = 0;
  PROGRS(static_cast<std::int32_t>(std::min<std::int64_t>(length / 1024 + 1, 0x7FFFFFFF)));
  for (;;) {
    int got = reader.ReadTextLine(line, kMostLine);
    if (got == -2) {
      DSTOP();
      return 1;
    }
    if (got == -1) break;
    std::vector<Token> tokens = SplitLine(line, separators);
    if (tokens.empty()) continue;  // an empty line is no case
    std::size_t at = 0, field = 0;
    bool ended = false;
    for (const auto& item : items) {
      if (item.kind == FormatItem::NextLine) {
        got = ended ? -1 : reader.ReadTextLine(line, kMostLine);
        if (got == -2) {
          DSTOP();
          return 1;
        }
        ended = got == -1;
        tokens = ended ? std::vector<Token>{} : SplitLine(line, separators);
        at = 0;
        continue;
      }
      if (item.kind != FormatItem::Field) continue;
      const FieldDesc& d = placed[field++];
      Token t = at < tokens.size() ? tokens[at] : Token{};
      ++at;
      if (isNa(t)) t.text.clear();
      putValue(d, t.text, record.data() + d.offset);
    }
    if (writer.append(record.data())) {
      DSTOP();
      return 1;
    }
    ++cases;
    TERMOM(static_cast<std::int32_t>(reader.position() / 1024));
    if (ended) break;
  }
  DSTOP();
  if (writer.finish()) return 1;
  if (cases == 0) {
    ErrMsg(87);
    return 1;
  }
  vqdHandle = writer.release();
  return 0;
}

// ---- Export ---------------------------------------------------------------------------------

namespace {

// The text of a field's value ("" for a missing one); numbers without leading blanks.
std::string valueText(const std::uint8_t* rec, const std::vector<std::uint8_t>& missing, const FieldDesc& d, int decimals) {
  if (d.type == kText) {
    int n = d.size;
    while (n > 0 && (rec[d.offset + static_cast<std::uint32_t>(n) - 1] == 0 || rec[d.offset + static_cast<std::uint32_t>(n) - 1] == ' ')) --n;
    return std::string(reinterpret_cast<const char*>(rec + d.offset), static_cast<std::size_t>(n));
  }
  if (IsMissingField(rec, missing, d)) return {};
  char field[40];
  int width = 30;
  if (FormatField(rec + d.offset, d.type, d.size, field, width, d.type == kReal ? decimals : 0, 0)) return {};
  std::string s(field, static_cast<std::size_t>(width));
  s.erase(0, s.find_first_not_of(' '));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct TextOut {
  int file = -1;
  std::string name;
  std::vector<std::uint8_t> buffer;
  std::int64_t at = 0;
  int line(const std::string& text) {
    buffer.insert(buffer.end(), text.begin(), text.end());
    buffer.push_back('\r');
    buffer.push_back('\n');
    return buffer.size() >= kWriteBlock ? flush() : 0;
  }
  int flush() {
    int failed = WriteBlock(file, buffer.data(), at, static_cast<std::uint32_t>(buffer.size()));
    at += static_cast<std::int64_t>(buffer.size());
    buffer.clear();
    return failed;
  }
  // The last block, the data on the disk, the file closed; deleted when anything failed.
  int close(bool failed) { return FinishScratch(file, name, failed || flush()); }
};

int startExport(int vqd, VqdHeader& h, std::vector<FieldDesc>& fields, std::vector<std::uint8_t>& missing) {
  if (ReadVqdHeader(vqd, h) || ReadAllDescriptors(vqd, h, fields)) return 1;
  missing.resize(static_cast<std::size_t>(h.recordLength));
  return ReadBlock(vqd, missing.data(), h.missingOffset, static_cast<std::uint32_t>(missing.size()));
}

}  // namespace

int ExportFixed(int vqd, const std::string& name) {
  VqdHeader h;
  std::vector<FieldDesc> fields;
  std::vector<std::uint8_t> missing;
  if (startExport(vqd, h, fields, missing)) return 1;
  // Every field is as wide as its widest value, so the columns stay in line.
  std::vector<int> widths;
  for (const auto& d : fields) widths.push_back(std::max(d.width, 1));
  if (ForEachRecord(vqd, h, [&](const std::uint8_t* rec, std::int32_t) {
        for (std::size_t i = 0; i < fields.size(); ++i)
          widths[i] = std::max(widths[i], static_cast<int>(valueText(rec, missing, fields[i], fields[i].decimals).size()));
        return 0;
      }))
    return 1;
  TextOut out;
  out.name = name;
  out.file = CreateScratch(name);
  if (out.file < 0) return 1;
  PROGRS(h.cases);
  int failed = ForEachRecord(vqd, h, [&](const std::uint8_t* rec, std::int32_t c) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string v = valueText(rec, missing, fields[i], fields[i].decimals);
      auto w = static_cast<std::size_t>(widths[i]);
      line += ' ';
      line += fields[i].type == kText ? v + std::string(w - v.size(), ' ') : std::string(w - v.size(), ' ') + v;
    }
    TERMOM(c);
    return out.line(line);
  });
  DSTOP();
  return out.close(failed != 0);
}

int ExportFree(int vqd, const Separators& separators, const std::string& name) {
  char sep = ' ';
  if (!separators.additional.empty()) {
    sep = separators.additional[0];
  } else if (separators.basic == 2 && separators.multipleAsMissing) {
    sep = ',';
  } else if (separators.basic == 0) {
    ErrMsg(76);
    return 1;
  }
  if ((sep >= '0' && sep <= '9') || std::strchr(".+-eE\"", sep) || sep == '\0' || sep == '\r' || sep == '\n') {
    ErrMsg(76);
    return 1;
  }
  VqdHeader h;
  std::vector<FieldDesc> fields;
  std::vector<std::uint8_t> missing;
  if (startExport(vqd, h, fields, missing)) return 1;
  TextOut out;
  out.name = name;
  out.file = CreateScratch(name);
  if (out.file < 0) return 1;
  auto quoted = [&](const std::string& text, bool force) {
    bool needs = force || text.empty() || std::any_of(text.begin(), text.end(), [&](char ch) { return separators.isSeparator(ch) || ch == sep || ch == '"'; });
    if (!separators.quotes || !needs) return text;
    std::string q = "\"";
    for (char ch : text) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
  };
  std::string head;
  for (std::size_t i = 0; i < fields.size(); ++i) head += (i ? std::string(1, sep) : std::string()) + quoted(fields[i].nameText(), false);
  int failed = out.line(head);
  PROGRS(h.cases);
  failed = failed || ForEachRecord(vqd, h, [&](const std::uint8_t* rec, std::int32_t c) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) line += sep;
      std::string v = valueText(rec, missing, fields[i], fields[i].decimals);
      if (fields[i].type == kText) {
        line += quoted(v, true);
      } else {
        line += v.empty() && !(separators.multipleAsMissing && sep != ' ') ? std::string("NA") : v;
      }
    }
    TERMOM(c);
    return out.line(line);
  });
  DSTOP();
  return out.close(failed != 0);
}

}  // namespace zor::datmgmt
