// Test helper: the tests' own writer of ZOR data files, independent of the code under test.
// Describe the variables (names, formats, missing-data codes, long labels, text values with
// long value labels), the width, the cases (with optional case names), then build() the
// bytes. Every field it writes is recorded by name, so a negative case can corrupt one:
//
//   ZorFixture f;  f.width = 8;  f.caseNameLength = 6;
//   f.vars = {{.name = "AGE"}, {.name = "SEX", .texts = {{1, "MALE"}, {2, "FEMALE", "women"}}}};
//   f.cases = {{"ann", {31.0, 2.0}}};
//   std::string bytes = f.build();
//   f.corrupt(bytes, "variables", 301);
//
// Field names: magic kind cases variables width sections secsiz[s] L0 L1 L2 namelen reserved
// header name[i] format[i] md[i] count[i] offset[i] vlofs[k] (k = 0..v) longlabel[i].var
// longlabel[i].len txtent[i][j].code txtent[i][j].label vallbl[i][j].len data source[i] mean[i]
// with variables i and entries j counted from 1, sections s from 0; offsetOf() gives a field's
// place ("data" is the data start). kind -9875 builds a matrix file from vars (names, formats,
// source, mean) and matrix; kind -9874 a selection file from header, caseCount, variableCount,
// width and selectionRecord. sampleSurvey() and areasEndingAt1024() are ready-made files.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zor::testing {

// A value given as a number (stored in the file's width) or as raw bits.
struct FixValue {
  double number = 0;
  bool raw = false;
  std::uint64_t bits = 0;
  FixValue(double x = 0) : number(x) {}  // NOLINT: numbers read naturally in tables
  static FixValue Bits(std::uint64_t b) {
    FixValue v;
    v.raw = true;
    v.bits = b;
    return v;
  }
  static FixValue Special(int code) { return Bits(static_cast<std::uint64_t>(-static_cast<std::int64_t>(code))); }
};

struct FixText {
  double code = 0;                      // stored as a 4-byte real
  std::string text{};
  std::optional<std::string> label{};   // long value label
};

struct FixVar {
  std::string name{};
  int columnWidth = 8;
  int decimals = 2;
  FixValue missing = -9999.0;
  std::string longLabel{};
  std::vector<FixText> texts{};
  int borrow = 0;                       // written as the count -borrow
  int source = 0;                       // matrix: number in the source file
  FixValue mean = 0.0;                  // matrix: mean (4 bytes)
};

struct FixCase {
  std::string name{};
  std::vector<FixValue> values{};
};

class ZorFixture {
 public:
  std::int32_t kind = -9876;
  int width = 4;
  std::string header;
  int caseNameLength = 0;
  std::int32_t reserved = 0;
  std::vector<FixVar> vars;
  std::vector<FixCase> cases;
  std::optional<std::int32_t> caseCount;       // header case count when not cases.size()
  std::optional<std::int32_t> variableCount;   // header variable count when not vars.size()
  std::vector<FixValue> matrix;                // matrix file: the records' values
  std::string selectionRecord;                 // selection file: the bytes at 512

  std::map<std::string, std::pair<std::size_t, int>> fields;

  std::string build() {
    fields.clear();
    out_.clear();
    if (kind == -9875) return buildMatrix();
    if (kind == -9874) return buildSelection();
    return buildRaw();
  }

  // Overwrites a recorded integer field with a little-endian value of its own size.
  void corrupt(std::string& bytes, const std::string& field, std::int64_t value) const {
    auto it = fields.find(field);
    if (it == fields.end()) throw std::runtime_error("no field " + field);
    for (int i = 0; i < it->second.second; ++i)
      bytes.at(it->second.first + i) = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
  std::size_t offsetOf(const std::string& field) const { return fields.at(field).first; }

 private:
  std::string out_;

  void le(std::int64_t value, int size, const std::string& field = {}) {
    if (!field.empty()) fields[field] = {out_.size(), size};
    for (int i = 0; i < size; ++i) out_ += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
  void text(const std::string& s, std::size_t n, const std::string& field = {}) {
    if (!field.empty()) fields[field] = {out_.size(), static_cast<int>(n)};
    std::string t = s.substr(0, std::min(n, s.size()));
    t.resize(n, ' ');
    out_ += t;
  }
  static std::uint64_t bitsOf(const FixValue& v, int w) {
    if (v.raw) return v.bits;
    if (w == 8) {
      std::uint64_t b;
      std::memcpy(&b, &v.number, 8);
      return b;
    }
    float f = static_cast<float>(v.number);
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
  void value(const FixValue& v, int w, const std::string& field = {}) {
    le(static_cast<std::int64_t>(bitsOf(v, w)), w, field);
  }
  static std::string at(const char* what, std::size_t i) { return std::string(what) + "[" + std::to_string(i) + "]"; }
  void pad512() {
    std::size_t end = (out_.size() + 511) / 512 * 512;
    out_.resize(end, '\0');
    fields["data"] = {end, 0};
  }
  void fileHeader(std::int32_t cases0, std::int32_t v, const std::vector<int>& sizes) {
    out_ += "ZOR ";
    fields["magic"] = {0, 4};
    le(kind, 4, "kind");
    le(cases0, 4, "cases");
    le(variableCount.value_or(v), 4, "variables");
    le(width, 4, "width");
    le(static_cast<std::int64_t>(sizes.size()), 4, "sections");
    for (std::size_t s = 0; s < sizes.size(); ++s) le(sizes[s], 2, at("secsiz", s));
  }
  void sizeBlock(std::int64_t l0, std::int64_t l1, std::int64_t l2, int n) {
    le(l0, 4, "L0");
    le(l1, 4, "L1");
    le(l2, 4, "L2");
    le(n, 4, "namelen");
    le(reserved, 4, "reserved");
  }
  void namesAndFormats() {
    for (std::size_t i = 0; i < vars.size(); ++i) text(vars[i].name, 8, at("name", i + 1));
    for (std::size_t i = 0; i < vars.size(); ++i) {
      fields[at("format", i + 1)] = {out_.size(), 2};
      out_ += static_cast<char>(vars[i].columnWidth);
      out_ += static_cast<char>(vars[i].decimals);
    }
  }

  std::string buildRaw() {
    const int v = static_cast<int>(vars.size());
    // The areas first, each as its own string with the offsets of its fields.
    std::string l0, l1, l2;
    std::vector<std::pair<std::string, std::pair<std::size_t, int>>> l0f, l1f, l2f;
    std::vector<std::int64_t> tableAt, blockAt;
    for (int i = 0; i < v; ++i) {
      const FixVar& var = vars[i];
      if (!var.longLabel.empty()) {
        std::string n = "longlabel[" + std::to_string(i + 1) + "]";
        l0f.push_back({n + ".var", {l0.size(), 2}});
        l0 += static_cast<char>((i + 1) & 0xFF);
        l0 += static_cast<char>((i + 1) >> 8);
        l0f.push_back({n + ".len", {l0.size(), 1}});
        l0 += static_cast<char>(var.longLabel.size());
        l0 += var.longLabel;
      }
    }
    for (int i = 0; i < v; ++i) {
      tableAt.push_back(static_cast<std::int64_t>(l1.size()));
      blockAt.push_back(static_cast<std::int64_t>(l2.size()));
      std::size_t blockStart = l2.size();
      for (std::size_t j = 0; j < vars[i].texts.size(); ++j) {
        const FixText& t = vars[i].texts[j];
        std::string n = "txtent[" + std::to_string(i + 1) + "][" + std::to_string(j + 1) + "]";
        float code = static_cast<float>(t.code);
        char c4[4];
        std::memcpy(c4, &code, 4);
        l1f.push_back({n + ".code", {l1.size(), 4}});
        l1.append(c4, 4);
        std::string tx = t.text.substr(0, std::min<std::size_t>(8, t.text.size()));
        tx.resize(8, ' ');
        l1 += tx;
        l1f.push_back({n + ".label", {l1.size(), 2}});
        std::size_t labelAt = t.label ? l2.size() - blockStart : 0xFFFF;
        l1 += static_cast<char>(labelAt & 0xFF);
        l1 += static_cast<char>(labelAt >> 8);
        if (t.label) {
          l2.append(c4, 4);
          l2f.push_back({"vallbl[" + std::to_string(i + 1) + "][" + std::to_string(j + 1) + "].len", {l2.size(), 1}});
          l2 += static_cast<char>(t.label->size());
          l2 += *t.label;
        }
      }
    }
    blockAt.push_back(static_cast<std::int64_t>(l2.size()));
    const int k = l1.empty() ? 5 : l2.empty() ? 7 : 8;
    std::vector<int> sizes = {20, 80, 8 * v, 2 * v, width * v};
    if (k >= 7) sizes.insert(sizes.end(), {2 * v, 4 * v});
    if (k == 8) sizes.push_back(4 * v + 4);

    fileHeader(caseCount.value_or(static_cast<std::int32_t>(cases.size())), v, sizes);
    sizeBlock(static_cast<std::int64_t>(l0.size()), static_cast<std::int64_t>(l1.size()),
              static_cast<std::int64_t>(l2.size()), caseNameLength);
    text(header, 80, "header");
    namesAndFormats();
    for (int i = 0; i < v; ++i) value(vars[i].missing, width, at("md", i + 1));
    if (k >= 7) {
      for (int i = 0; i < v; ++i)
        le(vars[i].borrow ? -vars[i].borrow : static_cast<std::int64_t>(vars[i].texts.size()), 2, at("count", i + 1));
      for (int i = 0; i < v; ++i) le(tableAt[i], 4, at("offset", i + 1));
    }
    if (k == 8)
      for (int i = 0; i <= v; ++i) le(blockAt[i], 4, at("vlofs", i));
    for (auto* area : {&l0f, &l1f, &l2f}) {
      std::size_t base = out_.size() + (area == &l0f ? 0 : area == &l1f ? l0.size() : l0.size() + l1.size());
      for (auto& [name, place] : *area) fields[name] = {base + place.first, place.second};
    }
    out_ += l0 + l1 + l2;
    pad512();
    for (const FixCase& c : cases) {
      text(c.name, static_cast<std::size_t>(caseNameLength));
      for (int i = 0; i < v; ++i) value(i < static_cast<int>(c.values.size()) ? c.values[i] : vars[i].missing, width);
    }
    return out_;
  }

  std::string buildMatrix() {
    const int v = static_cast<int>(vars.size());
    fileHeader(caseCount.value_or(0), v, {20, 80, 8 * v, 2 * v, 2 * v, 4 * v});
    sizeBlock(0, 0, 0, 0);
    text(header, 80, "header");
    namesAndFormats();
    for (int i = 0; i < v; ++i) le(vars[i].source, 2, at("source", i + 1));
    for (int i = 0; i < v; ++i) value(vars[i].mean, 4, at("mean", i + 1));
    pad512();
    for (const FixValue& x : matrix) value(x, 4);
    return out_;
  }

  std::string buildSelection() {
    fileHeader(caseCount.value_or(0), variableCount.value_or(1), {20, 80});
    sizeBlock(0, 0, 0, 0);
    text(header, 80, "header");
    pad512();
    out_ += selectionRecord;
    return out_;
  }
};

// A sample raw file with every area: long labels (one a formula), an unsorted table with
// long value labels, a borrowed table (variable 3 uses variable 2's), three cases with case
// names, a special value (code 3) and the missing-result marker.
inline ZorFixture sampleSurvey(int width) {
  ZorFixture f;
  f.width = width;
  f.header = "Survey 1991";
  f.caseNameLength = 6;
  f.vars = {
      {.name = "     AGE", .columnWidth = 3, .decimals = 0, .longLabel = "Age in years"},
      {.name = "     SEX", .columnWidth = 6, .decimals = 0,
       .texts = {{2, "FEMALE", "women"}, {1, "MALE", std::nullopt}, {9, "UNKNOWN", "not stated"}}},
      {.name = "  SEXFAT", .columnWidth = 6, .decimals = 0, .borrow = 2},
      {.name = "    MEAN", .columnWidth = 8, .decimals = 3, .missing = 0.0, .longLabel = "=(v1+v2)/2"},
  };
  f.cases = {
      {"ann", {31.0, 2.0, 1.0, 16.5}},
      {"bob", {FixValue::Special(3), 1.0, -9999.0, FixValue::Bits(width == 8 ? ~0ull : 0xFFFFFFFFull)}},
      {"", {-9999.0, 9.0, 2.0, 0.0}},
  };
  return f;
}

// One variable, width 4, eight sections, no cases: 168 bytes before the areas, then a long
// label (43), 50 text values (700) and long value labels of 40, 40 and 18 characters (113),
// so the areas end on 1,024 exactly; the last label lies at offset 90 of the block.
inline ZorFixture areasEndingAt1024() {
  ZorFixture f;
  f.vars = {{.name = "V", .longLabel = std::string(40, 'L')}};
  for (int i = 0; i < 50; ++i) {
    FixText t{static_cast<double>(i), "T" + std::to_string(i), std::nullopt};
    if (i < 2) t.label = std::string(40, 'a');
    if (i == 2) t.label = std::string(18, 'b');
    f.vars[0].texts.push_back(t);
  }
  return f;
}

}  // namespace zor::testing
