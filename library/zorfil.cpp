// ZORFIL reader and writer.
#include "library/zorfil.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdint>
#include <map>

#include "platform/dos.h"

namespace zor::zorfil {

// --- values ------------------------------------------------------------------------------

Value Value::ofBytes(const std::uint8_t* bytes, int width) {
  Value v;
  v.width_ = static_cast<std::uint8_t>(width == 8 ? 8 : 4);
  std::memcpy(v.bytes_.data(), bytes, v.width_);
  return v;
}

Value Value::ofBits(std::uint64_t bits, int width) {
  Value v;
  v.width_ = static_cast<std::uint8_t>(width == 8 ? 8 : 4);
  for (int i = 0; i < v.width_; ++i) v.bytes_[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return v;
}

Value Value::ofFloat(float x) { return ofBits(std::bit_cast<std::uint32_t>(x), 4); }

Value Value::ofDouble(double x, int width) {
  if (width == 8) return ofBits(std::bit_cast<std::uint64_t>(x), 8);
  return ofFloat(static_cast<float>(x));
}

Value Value::special(int code, int width) {
  return ofBits(static_cast<std::uint64_t>(-static_cast<std::int64_t>(code)), width);
}

Value Value::missingResult(int width) { return special(1, width); }

std::uint64_t Value::bits() const {
  std::uint64_t b = 0;
  for (int i = 0; i < width_; ++i) b |= static_cast<std::uint64_t>(bytes_[i]) << (8 * i);
  return b;
}

double Value::toDouble() const {
  if (width_ == 8) return std::bit_cast<double>(bits());
  return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits())));
}

int Value::specialCode() const {
  std::int64_t s = width_ == 8 ? static_cast<std::int64_t>(bits())
                               : static_cast<std::int32_t>(static_cast<std::uint32_t>(bits()));
  if (s < -999 || s > -1) return 0;
  return s >= -5 ? static_cast<int>(-s) : 1;
}

bool Value::isInvalid() const {
  if (specialCode() != 0) return false;
  std::uint64_t b = bits();
  if (width_ == 8) return (b >> 52 & 0x7FF) == 0x7FF;
  return (b >> 23 & 0xFF) == 0xFF;
}

int significantLength(std::string_view text) {
  int n = static_cast<int>(text.size());
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

std::string padded(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(n, text.size())));
  s.resize(n, ' ');
  return s;
}

// --- text values -------------------------------------------------------------------------

bool codeBefore(const Value& a, const Value& b) {
  double x = a.toDouble(), y = b.toDouble();
  bool xn = x != x, yn = y != y;
  if (xn != yn) return yn;
  if (!xn && x != y) return x < y;
  return a.bits() < b.bits();
}

namespace {

std::string numbered(const char* what, long long n) { return what + std::to_string(n); }

std::string ofVariable(int variable) { return variable ? numbered(" of variable ", variable) : std::string(); }

Error damaged(std::string text) { return {Fault::Damaged, std::move(text)}; }
Error limit(std::string text) { return {Fault::Limit, std::move(text)}; }

// Codes and texts unique within one table.
Error checkUnique(const std::vector<TextValue>& table, int variable, Error (*fail)(std::string)) {
  std::vector<TextValue> sorted = sortedTextValues(table);
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i].code == sorted[i - 1].code)
      return fail("a code stands twice among the text values" + ofVariable(variable));
  std::vector<std::string> texts;
  for (const auto& t : table) texts.push_back(padded(t.text, kTextLength));
  std::sort(texts.begin(), texts.end());
  if (std::adjacent_find(texts.begin(), texts.end()) != texts.end())
    return fail("a text stands twice among the text values" + ofVariable(variable));
  return {};
}

}  // namespace

std::vector<TextValue> sortedTextValues(const std::vector<TextValue>& table) {
  std::vector<TextValue> sorted = table;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TextValue& a, const TextValue& b) { return codeBefore(a.code, b.code); });
  return sorted;
}

const TextValue* findByCode(const std::vector<TextValue>& sorted, const Value& code) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), code,
                             [](const TextValue& t, const Value& c) { return codeBefore(t.code, c); });
  return it != sorted.end() && it->code == code ? &*it : nullptr;
}

const TextValue* findByText(const std::vector<TextValue>& sorted, std::string_view text) {
  std::string want = padded(text, kTextLength);
  for (const auto& t : sorted)
    if (padded(t.text, kTextLength) == want) return &t;
  return nullptr;
}

Error addTextValue(Variable& variable, const Value& code, std::string_view text,
                   std::optional<std::string> label) {
  if (variable.textValues.size() >= static_cast<std::size_t>(kMaxTextValues))
    return limit(kTooManyValueLabels);
  // An 8-byte code narrows by value; an 8-byte special code keeps its integer.
  Value narrow = code.width() == 4         ? code
                 : code.specialCode() != 0 ? Value::ofBits(code.bits() & 0xFFFFFFFFu, 4)
                                           : Value::ofDouble(code.toDouble(), 4);
  TextValue entry{narrow,
                  padded(text, kTextLength), std::move(label)};
  for (const auto& t : variable.textValues) {
    if (t.code == entry.code) return limit("a code stands twice among the text values");
    if (padded(t.text, kTextLength) == entry.text) return limit("a text stands twice among the text values");
  }
  variable.textValues.push_back(std::move(entry));
  return {};
}

// --- SIZBLK and little-endian fields -----------------------------------------------------

namespace {

std::uint32_t le(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}
std::int32_t le32(const std::uint8_t* p) { return static_cast<std::int32_t>(le(p, 4)); }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(le(p, 2)); }

void putLe(std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put32(std::vector<std::uint8_t>& out, std::int32_t v) { putLe(out, static_cast<std::uint32_t>(v), 4); }
void put16(std::vector<std::uint8_t>& out, std::int32_t v) { putLe(out, static_cast<std::uint32_t>(v), 2); }
void putText(std::vector<std::uint8_t>& out, std::string_view text, std::size_t n) {
  std::string s = padded(text, n);
  out.insert(out.end(), s.begin(), s.end());
}
void putValue(std::vector<std::uint8_t>& out, const Value& v) {
  out.insert(out.end(), v.bytes(), v.bytes() + v.width());
}

}  // namespace

SizBlk SizBlk::decode(const std::uint8_t* b) {
  return {le32(b), le32(b + 4), le32(b + 8), le32(b + 12), le32(b + 16)};
}

void SizBlk::encode(std::uint8_t* b) const {
  std::int32_t f[5] = {l0, l1, l2, caseNameLength, reserved};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(f[i]) >> (8 * k));
}

// --- case records ------------------------------------------------------------------------

int DataFile::recordLength() const {
  return caseNameLength + static_cast<int>(variables.size()) * width;
}

std::int32_t DataFile::matrixValues() const {
  auto v = static_cast<std::int32_t>(variables.size());
  return v * (v + 1) / 2;
}

namespace {
bool caseInRange(const DataFile& f, std::int32_t c) {
  return c >= 1 && static_cast<std::uint64_t>(c) * f.recordLength() <= f.records.size();
}
}  // namespace

std::string DataFile::caseName(std::int32_t c) const {
  if (!caseInRange(*this, c)) return {};
  auto at = records.begin() + static_cast<std::ptrdiff_t>(c - 1) * recordLength();
  return {at, at + caseNameLength};
}

void DataFile::setCaseName(std::int32_t c, std::string_view name) {
  if (!caseInRange(*this, c)) return;
  std::string s = padded(name, static_cast<std::size_t>(caseNameLength));
  std::copy(s.begin(), s.end(), records.begin() + static_cast<std::ptrdiff_t>(c - 1) * recordLength());
}

Value DataFile::value(std::int32_t c, int j) const {
  if (!caseInRange(*this, c) || j < 1 || j > static_cast<int>(variables.size()))
    return Value::missingResult(width);
  std::size_t at = static_cast<std::size_t>(c - 1) * recordLength() + caseNameLength + (j - 1) * width;
  return Value::ofBytes(records.data() + at, width);
}

void DataFile::setValue(std::int32_t c, int j, const Value& v) {
  if (!caseInRange(*this, c) || j < 1 || j > static_cast<int>(variables.size()) || v.width() != width) return;
  std::size_t at = static_cast<std::size_t>(c - 1) * recordLength() + caseNameLength + (j - 1) * width;
  std::memcpy(records.data() + at, v.bytes(), width);
}

void DataFile::addCase(std::string_view name) {
  std::vector<std::uint8_t> record;
  putText(record, name, static_cast<std::size_t>(caseNameLength));
  for (const auto& var : variables) putValue(record, var.missing);
  records.insert(records.end(), record.begin(), record.end());
  ++cases;
}

// --- layout ------------------------------------------------------------------------------

int rawSectionCount(std::int64_t l1, std::int64_t l2) { return l1 == 0 ? 5 : l2 == 0 ? 7 : 8; }

Layout layoutOf(std::span<const std::int64_t> sectionSizes, std::int64_t l0, std::int64_t l1,
                std::int64_t l2) {
  Layout l;
  l.sections = static_cast<int>(sectionSizes.size());
  std::int64_t at = 24 + 2 * l.sections;
  for (std::size_t i = 0; i < sectionSizes.size(); ++i) {
    if (i == 2) l.namesAt = at;
    at += sectionSizes[i];
  }
  l.areasAt = at;
  l.textValuesAt = at + l0;
  l.valueLabelsAt = l.textValuesAt + l1;
  l.end = l.valueLabelsAt + l2;
  l.dataStart = roundUp512(l.end);
  return l;
}

namespace {
std::vector<std::int64_t> rawSectionSizes(int v, int w, int k) {
  std::vector<std::int64_t> s = {20, 80, 8 * v, 2 * v, w * v};
  if (k >= 7) s.insert(s.end(), {2 * v, 4 * v});
  if (k == 8) s.push_back(4 * v + 4);
  return s;
}
std::vector<std::int64_t> matrixSectionSizes(int v) { return {20, 80, 8 * v, 2 * v, 2 * v, 4 * v}; }
}  // namespace

Layout rawLayout(int v, int w, std::int64_t l0, std::int64_t l1, std::int64_t l2) {
  return layoutOf(rawSectionSizes(v, w, rawSectionCount(l1, l2)), l0, l1, l2);
}

Error checkKind(std::span<const std::uint8_t> first8, Kind expected) {
  if (first8.size() < 8 || std::memcmp(first8.data(), "ZOR ", 4) != 0 ||
      le32(first8.data() + 4) != static_cast<std::int32_t>(expected))
    return {Fault::NotZor, kNotZorText};
  return {};
}

// --- reading -----------------------------------------------------------------------------

namespace {

class Parser {
 public:
  // The span holds the file, or at least its part before the areas end when the records
  // are not wanted; length is the whole file's.
  Parser(std::span<const std::uint8_t> bytes, std::int64_t length, bool records, DataFile& f)
      : b_(bytes), length_(length), loadRecords_(records), f_(f) {}
  Error run();
  std::int64_t dataStart() const { return layout_.dataStart; }

 private:
  Error header();
  Error sections(const std::vector<std::int64_t>& expected);
  Error variablesPart(bool matrix);
  Error longLabels();
  Error valueLabelBlocks();
  Error textValues();

  const std::uint8_t* at(std::int64_t offset) const { return b_.data() + offset; }
  std::string text(std::int64_t offset, std::int64_t n) const {
    return {reinterpret_cast<const char*>(at(offset)), static_cast<std::size_t>(n)};
  }
  std::int64_t section(int i) const { return sectionAt_[i]; }

  std::span<const std::uint8_t> b_;
  std::int64_t length_;
  bool loadRecords_;
  DataFile& f_;
  int v_ = 0, k_ = 0;
  SizBlk siz_;
  Layout layout_;
  std::vector<std::int64_t> sectionAt_;
  // Long value labels of each variable, by entry start within its block.
  std::vector<std::map<std::int64_t, std::string>> labels_;
};

Error Parser::header() {
  if (b_.size() < 24) return damaged("the file is shorter than its header");
  f_.cases = le32(at(8));
  std::int32_t v = le32(at(12)), w = le32(at(16)), k = le32(at(20));
  if (f_.cases < 0) return damaged(numbered("case count below 0: ", f_.cases));
  if (v < 1 || v > kMaxVariables) return damaged(numbered("number of variables outside 1 to 300: ", v));
  if (w != 4 && w != 8) return damaged(numbered("value width neither 4 nor 8: ", w));
  if (f_.kind == Kind::MATRIX && w != 4) return damaged("a matrix file with values other than 4 bytes");
  bool kOk = f_.kind == Kind::RAWDAT ? (k == 5 || k == 7 || k == 8)
                                     : k == (f_.kind == Kind::MATRIX ? 6 : 2);
  if (!kOk) return damaged(numbered("section count out of place for the kind: ", k));
  v_ = v;
  k_ = k;
  f_.width = w;
  f_.variableCount = v;
  if (static_cast<std::int64_t>(b_.size()) < 24 + 2 * k + 20) return damaged("the file is shorter than its section table");
  siz_ = SizBlk::decode(at(24 + 2 * k));
  return {};
}

Error Parser::sections(const std::vector<std::int64_t>& expected) {
  std::int64_t pos = 24 + 2 * k_;
  for (int i = 0; i < k_; ++i) {
    std::int64_t size = le16(at(24 + 2 * i));
    if (size != expected[i])
      return damaged("section " + std::to_string(i) + " is " + std::to_string(size) + " bytes, not " +
                     std::to_string(expected[i]));
    sectionAt_.push_back(pos);
    pos += size;
  }
  const SizBlk& s = siz_;
  if (s.l0 < 0 || s.l1 < 0 || s.l2 < 0) return damaged("an area length below 0");
  if (s.l0 > static_cast<std::int64_t>(v_) * (3 + 255)) return damaged(numbered("long-label area too long: ", s.l0));
  if (s.l1 > static_cast<std::int64_t>(v_) * kMaxTextValues * kTxtentSize)
    return damaged(numbered("text-value area too long: ", s.l1));
  if (s.l2 > static_cast<std::int64_t>(v_) * kMaxLabelBytes) return damaged(numbered("value-label area too long: ", s.l2));
  if (s.caseNameLength < 0 || s.caseNameLength > kMaxCaseName)
    return damaged(numbered("case-name length outside 0 to 20: ", s.caseNameLength));
  if (f_.kind == Kind::RAWDAT) {
    if (s.l2 > 0 && s.l1 == 0) return damaged("long value labels without text values");
    if (rawSectionCount(s.l1, s.l2) != k_) return damaged(numbered("section count does not follow the areas: ", k_));
  } else if (s.l0 || s.l1 || s.l2 || s.caseNameLength) {
    return damaged("areas or case names in a file of this kind");
  }
  layout_ = layoutOf(expected, s.l0, s.l1, s.l2);
  if (f_.kind == Kind::SELCND) layout_.dataStart = kSelectionStart;
  auto size = static_cast<std::int64_t>(b_.size());
  if (size < layout_.end) return damaged("the file is shorter than its sections and areas");
  f_.caseNameLength = s.caseNameLength;
  f_.reserved = s.reserved;
  f_.headerText = text(section(1), kHeaderText);
  return {};
}

Error Parser::variablesPart(bool matrix) {
  f_.variables.assign(static_cast<std::size_t>(v_), Variable{});
  for (int i = 0; i < v_; ++i) {
    Variable& var = f_.variables[i];
    var.name = text(section(2) + 8 * i, kNameLength);
    var.columnWidth = *at(section(3) + 2 * i);
    var.decimals = *at(section(3) + 2 * i + 1);
    if (matrix) {
      var.sourceNumber = static_cast<std::int16_t>(le16(at(section(4) + 2 * i)));
      var.mean = Value::ofBytes(at(section(5) + 4 * i), 4);
    } else {
      var.missing = Value::ofBytes(at(section(4) + f_.width * i), f_.width);
    }
  }
  return {};
}

Error Parser::longLabels() {
  std::int64_t pos = 0, l0 = siz_.l0;
  std::vector<bool> seen(static_cast<std::size_t>(v_) + 1, false);
  while (pos < l0) {
    if (l0 - pos < 3) return damaged("a long variable label runs past its area");
    const std::uint8_t* e = at(layout_.areasAt + pos);
    int n = le16(e), len = e[2];
    if (n < 1 || n > v_) return damaged(numbered("a long variable label for variable ", n));
    if (3 + len > l0 - pos) return damaged(numbered("the long label of variable ", n) + " runs past its area");
    if (seen[n]) return damaged(numbered("two long labels for variable ", n));
    seen[n] = true;
    f_.variables[n - 1].longLabel = text(layout_.areasAt + pos + 3, std::min(len, kLabelKept));
    if (len > kLabelKept) f_.variables[n - 1].wholeLongLabel = text(layout_.areasAt + pos + 3, len);
    pos += 3 + len;
  }
  return {};
}

Error Parser::valueLabelBlocks() {
  labels_.assign(static_cast<std::size_t>(v_), {});
  if (k_ < 8) return {};
  std::int64_t previous = 0;
  for (int i = 0; i <= v_; ++i) {
    std::int64_t o = le32(at(section(7) + 4 * i));
    if ((i == 0 && o != 0) || o < previous || o > siz_.l2 || (i == v_ && o != siz_.l2))
      return damaged(numbered("long value-label offset out of order at entry ", i + 1));
    if (o - previous > kMaxLabelBytes)
      return damaged(numbered("more than 32,400 bytes of long value labels for variable ", i));
    if (i > 0) {
      std::int64_t pos = previous;
      while (pos < o) {
        const std::uint8_t* e = at(layout_.valueLabelsAt + pos);
        if (o - pos < 5 || 5 + e[4] > o - pos)
          return damaged(numbered("a long value label runs past the block of variable ", i));
        labels_[i - 1][pos - previous] = text(layout_.valueLabelsAt + pos + 5, e[4]);
        pos += 5 + e[4];
      }
    }
    previous = o;
  }
  return {};
}

Error Parser::textValues() {
  if (k_ < 7) return {};
  std::int64_t running = 0;
  for (int i = 0; i < v_; ++i) {
    int count = static_cast<std::int16_t>(le16(at(section(5) + 2 * i)));
    if (count > kMaxTextValues) return damaged(numbered("more than 2,200 text values for variable ", i + 1));
    if (count < 0) {
      int m = -count;
      if (m > v_ || m == i + 1 || static_cast<std::int16_t>(le16(at(section(5) + 2 * (m - 1)))) <= 0)
        return damaged(numbered("variable ", i + 1) + " borrows text values from variable " + std::to_string(m));
      f_.variables[i].sharedTable = m;
      continue;
    }
    if (count == 0) continue;
    if (le32(at(section(6) + 4 * i)) != running)
      return damaged(numbered("the text values of variable ", i + 1) + " are out of place");
    if (running + static_cast<std::int64_t>(count) * kTxtentSize > siz_.l1)
      return damaged(numbered("the text values of variable ", i + 1) + " run past their area");
    for (int j = 0; j < count; ++j) {
      const std::uint8_t* e = at(layout_.textValuesAt + running + kTxtentSize * j);
      TextValue t{Value::ofBytes(e, 4), text(layout_.textValuesAt + running + kTxtentSize * j + 4, kTextLength), {}};
      std::uint16_t labelAt = le16(e + 12);
      if (labelAt != 0xFFFF) {
        auto found = labels_[i].find(labelAt);
        if (found == labels_[i].end())
          return damaged(numbered("a text value of variable ", i + 1) + " points at no long value label");
        t.label = found->second.substr(0, kLabelKept);
        if (found->second.size() > static_cast<std::size_t>(kLabelKept)) t.wholeLabel = found->second;
      }
      f_.variables[i].textValues.push_back(std::move(t));
    }
    if (Error e = checkUnique(f_.variables[i].textValues, i + 1, damaged)) return e;
    running += static_cast<std::int64_t>(count) * kTxtentSize;
  }
  if (running != siz_.l1) return damaged("the text values do not fill their area");
  return {};
}

Error Parser::run() {
  if (b_.size() < 8 || std::memcmp(at(0), "ZOR ", 4) != 0) return {Fault::NotZor, kNotZorText};
  std::int32_t kind = le32(at(4));
  if (kind < static_cast<std::int32_t>(Kind::RAWDAT) || kind > static_cast<std::int32_t>(Kind::TRNREC))
    return {Fault::NotZor, kNotZorText};
  f_.kind = static_cast<Kind>(kind);
  if (f_.kind == Kind::TRNREC) {
    if (loadRecords_) f_.opaque.assign(b_.begin(), b_.end());
    return {};
  }
  if (Error e = header()) return e;
  bool matrix = f_.kind == Kind::MATRIX;
  std::vector<std::int64_t> expected =
      matrix ? matrixSectionSizes(v_) : f_.kind == Kind::SELCND ? std::vector<std::int64_t>{20, 80}
                                                                : rawSectionSizes(v_, f_.width, k_);
  if (Error e = sections(expected)) return e;
  auto size = length_;
  std::int64_t records = 0;
  if (f_.kind == Kind::SELCND) {
    if (size <= kSelectionStart) return damaged("the file is shorter than its selection record");
    records = size - kSelectionStart;
  } else {
    if (Error e = variablesPart(matrix)) return e;
    records = matrix ? static_cast<std::int64_t>(f_.matrixValues()) * 4
                     : static_cast<std::int64_t>(f_.cases) * f_.recordLength();
    if (Error e = longLabels()) return e;
    if (Error e = valueLabelBlocks()) return e;
    if (Error e = textValues()) return e;
  }
  if (size - layout_.dataStart < records) return damaged("the file is shorter than its records");
  if (loadRecords_) f_.records.assign(at(layout_.dataStart), at(layout_.dataStart) + records);
  return {};
}

}  // namespace

namespace {
Error parse(std::span<const std::uint8_t> bytes, std::int64_t length, bool records, DataFile& out,
            std::int64_t* dataStart = nullptr) {
  DataFile f;
  Parser p(bytes, length, records, f);
  if (Error e = p.run()) return e;
  if (dataStart) *dataStart = p.dataStart();
  out = std::move(f);
  return {};
}
}  // namespace

Error read(std::span<const std::uint8_t> bytes, DataFile& out) {
  return parse(bytes, static_cast<std::int64_t>(bytes.size()), true, out);
}

Error readHeader(std::span<const std::uint8_t> head, std::int64_t fileLength, DataFile& out, std::int64_t* dataStart) {
  return parse(head, std::max<std::int64_t>(fileLength, static_cast<std::int64_t>(head.size())), false, out, dataStart);
}

std::int64_t headLength(std::span<const std::uint8_t> first, std::int64_t fileLength) {
  std::int64_t need = std::min<std::int64_t>(fileLength, kFirstBytes);
  if (need < kFirstBytes || static_cast<std::int64_t>(first.size()) < kFirstBytes) return need;
  // The header, the section table and SIZBLK give the end of the areas.
  std::int64_t k = std::clamp<std::int64_t>(le32(first.data() + 20), 0, 8);
  need = 24 + 2 * k + 20;
  for (int i = 0; i < k; ++i) need += le16(first.data() + 24 + 2 * i);
  SizBlk s = SizBlk::decode(first.data() + 24 + 2 * k);
  for (std::int64_t area : {s.l0, s.l1, s.l2}) need += std::clamp<std::int64_t>(area, 0, kMaxHeaderBytes);
  return std::min({need, fileLength, kMaxHeaderBytes});
}

std::int64_t recordBytes(const DataFile& file, std::int64_t fileLength, std::int64_t dataStart) {
  switch (file.kind) {
    case Kind::RAWDAT: return static_cast<std::int64_t>(file.cases) * file.recordLength();
    case Kind::MATRIX: return static_cast<std::int64_t>(file.matrixValues()) * 4;
    case Kind::SELCND: return std::max<std::int64_t>(fileLength - dataStart, 0);
    case Kind::TRNREC: break;
  }
  return 0;
}

// --- writing -----------------------------------------------------------------------------

namespace {

Error checkForWrite(const DataFile& f) {
  if (f.kind == Kind::TRNREC) return limit("transformation files are not written");
  int v = f.kind == Kind::SELCND ? f.variableCount : static_cast<int>(f.variables.size());
  if (v < 1 || v > kMaxVariables) return limit(numbered("number of variables outside 1 to 300: ", v));
  if (f.width != 4 && f.width != 8) return limit(numbered("value width neither 4 nor 8: ", f.width));
  if (f.kind == Kind::MATRIX && f.width != 4) return limit("a matrix file holds 4-byte values");
  if (f.cases < 0) return limit("case count below 0");
  if (f.headerText.size() > static_cast<std::size_t>(kHeaderText)) return limit("header text longer than 80");
  if (f.kind != Kind::RAWDAT && f.caseNameLength != 0) return limit("case names in a file of this kind");
  if (f.caseNameLength < 0 || f.caseNameLength > kMaxCaseName) return limit("case-name length outside 0 to 20");
  for (int i = 0; i < static_cast<int>(f.variables.size()); ++i) {
    const Variable& var = f.variables[i];
    std::string which = numbered(" of variable ", i + 1);
    if (var.name.size() > static_cast<std::size_t>(kNameLength)) return limit("name longer than 8" + which);
    if (var.longLabel.size() > static_cast<std::size_t>(kLabelKept)) return limit("long label longer than 40" + which);
    if (var.wholeLongLabel.size() > static_cast<std::size_t>(kLabelMax)) return limit("long label longer than 255" + which);
    if (f.kind != Kind::RAWDAT) continue;
    if (var.missing.width() != f.width) return limit("missing-data code of the wrong width" + which);
    if (var.textValues.size() > static_cast<std::size_t>(kMaxTextValues)) return limit(kTooManyValueLabels);
    if (var.sharedTable != 0) {
      int m = var.sharedTable;
      if (m < 1 || m > v || m == i + 1 || f.variables[m - 1].textValues.empty() || !var.textValues.empty())
        return limit("text values borrowed from a variable without a table" + which);
    }
    std::int64_t labelBytes = 0;
    for (const auto& t : var.textValues) {
      if (t.code.width() != 4) return limit("a text-value code not 4 bytes wide" + which);
      if (t.text.size() > static_cast<std::size_t>(kTextLength)) return limit("a text value longer than 8" + which);
      if (t.label) {
        if (t.label->size() > static_cast<std::size_t>(kLabelKept)) return limit("long value label longer than 40" + which);
        if (t.wholeLabel.size() > static_cast<std::size_t>(kLabelMax)) return limit("long value label longer than 255" + which);
        labelBytes += 5 + static_cast<std::int64_t>(labelToWrite(*t.label, t.wholeLabel).size());
      }
    }
    if (labelBytes > kMaxLabelBytes) return limit("more than 32,400 bytes of long value labels" + which);
    if (Error e = checkUnique(var.textValues, i + 1, limit)) return e;
  }
  std::int64_t records = f.kind == Kind::RAWDAT   ? static_cast<std::int64_t>(f.cases) * f.recordLength()
                         : f.kind == Kind::MATRIX ? static_cast<std::int64_t>(f.matrixValues()) * 4
                                                  : static_cast<std::int64_t>(f.records.size());
  if (static_cast<std::int64_t>(f.records.size()) != records) return limit("records do not match the case count");
  if (f.kind == Kind::SELCND && records == 0) return limit("no selection record");
  return {};
}

void putHeader(std::vector<std::uint8_t>& out, const DataFile& f, int v, const std::vector<std::int64_t>& sizes,
               const SizBlk& siz) {
  out.insert(out.end(), {'Z', 'O', 'R', ' '});
  put32(out, static_cast<std::int32_t>(f.kind));
  put32(out, f.cases);
  put32(out, v);
  put32(out, f.width);
  put32(out, static_cast<std::int32_t>(sizes.size()));
  for (auto s : sizes) put16(out, static_cast<std::int32_t>(s));
  std::uint8_t b[20];
  siz.encode(b);
  out.insert(out.end(), b, b + 20);
  putText(out, f.headerText, kHeaderText);
}

void putNamesAndFormats(std::vector<std::uint8_t>& out, const DataFile& f) {
  for (const auto& var : f.variables) putText(out, var.name, kNameLength);
  for (const auto& var : f.variables) {
    out.push_back(var.columnWidth);
    out.push_back(var.decimals);
  }
}

// The three areas of a raw data file and the section-5 to 7 tables that index them.
struct Areas {
  std::vector<std::uint8_t> l0, l1, l2, counts, offsets, labelOffsets;
};

}  // namespace

std::string_view labelToWrite(const std::string& shown, const std::string& whole) {
  if (whole.size() > shown.size() && whole.compare(0, shown.size(), shown) == 0 &&
      shown.size() == static_cast<std::size_t>(kLabelKept))
    return whole;
  return shown;
}

namespace {

Areas buildAreas(const DataFile& f) {
  Areas a;
  int i = 0;
  for (const auto& var : f.variables) {
    ++i;
    if (!var.longLabel.empty()) {
      std::string_view label = labelToWrite(var.longLabel, var.wholeLongLabel);
      put16(a.l0, i);
      a.l0.push_back(static_cast<std::uint8_t>(label.size()));
      a.l0.insert(a.l0.end(), label.begin(), label.end());
    }
  }
  std::int64_t blockStart = 0;
  for (const auto& var : f.variables) {
    put32(a.labelOffsets, static_cast<std::int32_t>(a.l2.size()));
    blockStart = static_cast<std::int64_t>(a.l2.size());
    put16(a.counts, var.sharedTable ? -var.sharedTable : static_cast<std::int32_t>(var.textValues.size()));
    put32(a.offsets, static_cast<std::int32_t>(a.l1.size()));
    for (const auto& t : var.textValues) {
      putValue(a.l1, t.code);
      putText(a.l1, t.text, kTextLength);
      if (!t.label) {
        put16(a.l1, 0xFFFF);
        continue;
      }
      put16(a.l1, static_cast<std::int32_t>(static_cast<std::int64_t>(a.l2.size()) - blockStart));
      std::string_view label = labelToWrite(*t.label, t.wholeLabel);
      putValue(a.l2, t.code);
      a.l2.push_back(static_cast<std::uint8_t>(label.size()));
      a.l2.insert(a.l2.end(), label.begin(), label.end());
    }
  }
  put32(a.labelOffsets, static_cast<std::int32_t>(a.l2.size()));
  return a;
}

void padTo(std::vector<std::uint8_t>& out, std::int64_t at) { out.resize(static_cast<std::size_t>(at), 0); }

}  // namespace

Error write(const DataFile& f, std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> b;
  if (Error e = writeHead(f, b)) return e;
  b.insert(b.end(), f.records.begin(), f.records.end());
  out = std::move(b);
  return {};
}

Error writeHead(const DataFile& f, std::vector<std::uint8_t>& out) {
  if (Error e = checkForWrite(f)) return e;
  std::vector<std::uint8_t> b;
  int v = static_cast<int>(f.variables.size());
  SizBlk siz;
  siz.reserved = f.reserved;
  if (f.kind == Kind::SELCND) {
    putHeader(b, f, f.variableCount, {20, 80}, siz);
    padTo(b, kSelectionStart);
  } else if (f.kind == Kind::MATRIX) {
    putHeader(b, f, v, matrixSectionSizes(v), siz);
    putNamesAndFormats(b, f);
    for (const auto& var : f.variables) put16(b, var.sourceNumber);
    for (const auto& var : f.variables) putValue(b, var.mean);
    padTo(b, roundUp512(static_cast<std::int64_t>(b.size())));
  } else {
    Areas a = buildAreas(f);
    siz.l0 = static_cast<std::int32_t>(a.l0.size());
    siz.l1 = static_cast<std::int32_t>(a.l1.size());
    siz.l2 = static_cast<std::int32_t>(a.l2.size());
    siz.caseNameLength = f.caseNameLength;
    int k = rawSectionCount(siz.l1, siz.l2);
    putHeader(b, f, v, rawSectionSizes(v, f.width, k), siz);
    putNamesAndFormats(b, f);
    for (const auto& var : f.variables) putValue(b, var.missing);
    if (k >= 7) {
      b.insert(b.end(), a.counts.begin(), a.counts.end());
      b.insert(b.end(), a.offsets.begin(), a.offsets.end());
    }
    if (k == 8) b.insert(b.end(), a.labelOffsets.begin(), a.labelOffsets.end());
    for (const auto* area : {&a.l0, &a.l1, &a.l2}) b.insert(b.end(), area->begin(), area->end());
    padTo(b, roundUp512(static_cast<std::int64_t>(b.size())));
  }
  out = std::move(b);
  return {};
}

// --- files -------------------------------------------------------------------------------

namespace {

namespace dos = platform::dos;

Error ioError(int dosError) {
  const char* text = dosError == dos::kPathNotFound ? " Invalid pathname."
                     : dosError == dos::kTooManyOpen ? " Too many files open."
                     : dosError == dos::kAccessDenied ? " Access denied (read-only file)."
                                                      : " Cannot find file.";
  return {Fault::Io, text, dosError};
}

constexpr std::int64_t kTransferPiece = std::int64_t{1} << 30;  // one read

// An open file, closed when it goes.
class DosFile {
 public:
  DosFile(const std::string& name, bool create) {
    handle_ = create ? dos::create(name, error) : dos::open(name, 0, error);
    if (error) handle_ = -1;
  }
  ~DosFile() {
    int ignored = 0;
    if (handle_ >= 0) dos::close(handle_, ignored);
  }
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  std::int64_t length() {
    std::int64_t n = dos::seek(handle_, 0, 2, error);
    return error ? -1 : n;
  }
  // Reads n bytes at the position, in pieces below the 32-bit limits of one transfer; false
  // on a failure or a short read.
  bool readAt(std::vector<std::uint8_t>& into, std::int64_t position, std::int64_t n) {
    into.resize(static_cast<std::size_t>(n));
    if (dos::seek(handle_, position, 0, error) < 0 || error) return false;
    for (std::int64_t done = 0; done < n;) {
      auto piece = static_cast<std::uint32_t>(std::min<std::int64_t>(n - done, kTransferPiece));
      std::uint32_t got = dos::read(handle_, into.data() + done, piece, error);
      if (error || got != piece) return false;
      done += piece;
    }
    return true;
  }
  bool close() {
    int h = handle_;
    handle_ = -1;
    dos::close(h, error);
    return !error;
  }
  int error = 0;

 private:
  int handle_ = -1;
};

Error readError() { return {Fault::Io, " Internal read error "}; }

}  // namespace

namespace {
// The header of the open file and where its records start.
Error headerOf(DosFile& file, std::int64_t length, DataFile& out, std::int64_t& dataStart) {
  std::vector<std::uint8_t> head;
  if (!file.readAt(head, 0, std::min(length, kFirstBytes))) return readError();
  if (!file.readAt(head, 0, headLength(head, length))) return readError();
  return readHeader(head, length, out, &dataStart);
}
}  // namespace

Error readFileHeader(const std::string& path, DataFile& out) {
  DosFile file(path, false);
  if (file.error) return ioError(file.error);
  std::int64_t length = file.length();
  if (length < 0) return readError();
  std::int64_t dataStart = 0;
  return headerOf(file, length, out, dataStart);
}

// The header first, then the records straight into their place: one copy of them in memory.
Error readFile(const std::string& path, DataFile& out) {
  DosFile file(path, false);
  if (file.error) return ioError(file.error);
  std::int64_t length = file.length();
  if (length < 0) return readError();
  DataFile f;
  std::int64_t dataStart = 0;
  if (Error e = headerOf(file, length, f, dataStart)) return e;
  if (f.kind == Kind::TRNREC) {
    if (!file.readAt(f.opaque, 0, length)) return readError();
  } else if (!file.readAt(f.records, dataStart, recordBytes(f, length, dataStart))) {
    return readError();
  }
  out = std::move(f);
  return {};
}

Error writeFile(const DataFile& data, const std::string& path, const std::string& backup) {
  std::vector<std::uint8_t> head;
  if (Error e = writeHead(data, head)) return e;
  const dos::WholePart parts[] = {{head.data(), head.size()}, {data.records.data(), data.records.size()}};
  int error = dos::writeWhole(path, parts, backup);
  if (error == dos::kAccessDenied && dos::readOnly(path)) return ioError(error);
  if (error) return {Fault::Io, " Internal write error ", error};
  return {};
}

}  // namespace zor::zorfil
