// Portable statistics files through libreadstat (see porfile.h).
#include "datamgmt/porfile.h"

#include <readstat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/vqdfil.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/zorfil.h"

namespace zor::datmgmt {
namespace {

// The whole file is read at once; memory is the only limit.
constexpr std::int64_t kLargestPortableFile = std::int64_t{1} << 40;

constexpr double kMissingCode = -9999.0;
constexpr std::size_t kTextLabel = 40;

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

struct PorVariable {
  std::string name, label, labelSet;
  bool text = false;
  std::optional<double> userMissing;  // the first discrete user-missing value
  int width = 8, decimals = 2;
  std::map<std::string, double> textCodes;  // a text variable's texts and their codes
};

struct PorRead {
  std::vector<PorVariable> variables;
  std::map<std::string, std::vector<std::pair<double, std::string>>> labelSets;
  std::vector<std::vector<double>> cases;  // by case, by variable (missing as kMissingCode)
};

// The portable character set from position 64 on (digits, letters, blank, punctuation).
constexpr const char kPortable[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz .<(+|&[]!$*);^-/|,%_>?`:#@'=\"";

// The records of a portable file after its splash and character table, in standard characters.
class PorReader {
 public:
  explicit PorReader(const std::string& raw) {
    // Lines of 80 characters, shorter ones padded with blanks; line ends are not data.
    std::string line;
    for (std::size_t i = 0; i <= raw.size(); ++i) {
      const char c = i < raw.size() ? raw[i] : '\n';
      if (c == '\r') continue;
      if (c == '\n') {
        if (i < raw.size() || !line.empty()) {
          if (line.size() < 80) line.resize(80, ' ');
          text_ += line;
        }
        line.clear();
        continue;
      }
      line += c;
    }
  }
  // The character table and the tag: false when this is no portable file.
  bool start() {
    if (text_.size() < 464) return false;
    unsigned char map[256];
    for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
    const std::string table = text_.substr(200, 256);
    for (int i = 64 + static_cast<int>(sizeof kPortable) - 2; i >= 64; --i)
      map[static_cast<unsigned char>(table[static_cast<std::size_t>(i)])] =
          static_cast<unsigned char>(kPortable[i - 64]);
    for (std::size_t i = 456; i < text_.size(); ++i) text_[i] = static_cast<char>(map[static_cast<unsigned char>(text_[i])]);
    at_ = 456;
    return text_.compare(456, 8, "SPSSPORT") == 0 && (at_ = 464, true);
  }
  bool failed() const { return failed_; }
  char tag() { return at_ < text_.size() ? text_[at_++] : (failed_ = true, 'Z'); }
  char peek() const { return at_ < text_.size() ? text_[at_] : 'Z'; }
  // A base-30 number ended by "/"; missing is set for the system-missing "*.".
  double number(bool* missing = nullptr) {
    while (peek() == ' ') ++at_;
    if (peek() == '*') {
      at_ += 2;
      if (missing) *missing = true;
      return 0;
    }
    if (missing) *missing = false;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++at_;
    }
    double whole = 0, scale = 1;
    bool any = false, fraction = false;
    int exponent = 0;
    for (;;) {
      const char c = peek();
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'T' ? c - 'A' + 10 : -1;
      if (d >= 0) {
        any = true;
        if (fraction) scale /= 30;
        whole = fraction ? whole + d * scale : whole * 30 + d;
        ++at_;
      } else if (c == '.' && !fraction) {
        fraction = true;
        ++at_;
      } else if (c == '+' || c == '-') {
        const bool down = c == '-';
        ++at_;
        int e = 0;
        for (;;) {
          const char x = peek();
          const int v = x >= '0' && x <= '9' ? x - '0' : x >= 'A' && x <= 'T' ? x - 'A' + 10 : -1;
          if (v < 0) break;
          e = e * 30 + v;
          ++at_;
          if (e > 400) break;
        }
        exponent = down ? -e : e;
      } else {
        break;
      }
    }
    if (!any || tag() != '/') {
      failed_ = true;
      return 0;
    }
    const double x = whole * std::pow(30.0, exponent);
    return negative ? -x : x;
  }
  int integer() {
    const double x = number();
    if (!(std::fabs(x) < 1e9)) failed_ = true;
    return failed_ ? 0 : static_cast<int>(x);
  }
  std::string string() {
    const int n = integer();
    if (failed_ || n < 0 || static_cast<std::size_t>(n) > text_.size() - at_) {
      failed_ = true;
      return {};
    }
    std::string s = text_.substr(at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return s;
  }
  bool atEnd() const { return at_ >= text_.size() || text_[at_] == 'Z'; }

 private:
  std::string text_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// The dictionary and the data of a portable file; false when it cannot be read.
bool readPortable(const std::string& raw, PorRead& r) {
  PorReader in(raw);
  if (!in.start() || in.tag() != 'A') return false;
  in.string();  // date
  in.string();  // time
  std::map<std::string, std::size_t> byName;
  bool data = false;
  while (!in.failed() && !data) {
    const char t = in.tag();
    switch (t) {
      case '1': case '2': case '3': case '6': in.string(); break;
      case '4': case '5': in.integer(); break;
      case '7': {
        PorVariable v;
        v.text = in.integer() > 0;
        v.name = in.string();
        in.integer();
        v.width = std::clamp(in.integer(), 1, 99);
        v.decimals = std::clamp(in.integer(), 0, 20);
        for (int k = 0; k < 3; ++k) in.integer();
        byName[v.name] = r.variables.size();
        r.variables.push_back(v);
        break;
      }
      case '8': case '9': case 'A': {
        if (r.variables.empty()) return false;
        PorVariable& v = r.variables.back();
        if (v.text) {
          in.string();
        } else {
          const double x = in.number();
          if (t == '8' && !v.userMissing) v.userMissing = x;
        }
        break;
      }
      case 'B': {
        if (r.variables.empty()) return false;
        if (r.variables.back().text) {
          in.string();
          in.string();
        } else {
          in.number();
          in.number();
        }
        break;
      }
      case 'C':
        if (r.variables.empty()) return false;
        r.variables.back().label = in.string();
        break;
      case 'D': {
        const int n = in.integer();
        std::vector<std::size_t> vars;
        for (int k = 0; k < n && !in.failed(); ++k) {
          auto found = byName.find(in.string());
          if (found != byName.end()) vars.push_back(found->second);
        }
        const bool text = !vars.empty() && r.variables[vars[0]].text;
        const std::string set = "set" + std::to_string(r.labelSets.size() + 1);
        const int labels = in.integer();
        for (int k = 0; k < labels && !in.failed(); ++k) {
          double code = 0;
          if (text) in.string();
          else code = in.number();
          const std::string label = in.string();
          if (!text) r.labelSets[set].emplace_back(code, label);
        }
        for (std::size_t j : vars) r.variables[j].labelSet = set;
        break;
      }
      case 'E': {
        const int n = in.integer();
        for (int k = 0; k < n && !in.failed(); ++k) in.string();
        break;
      }
      case 'F': data = true; break;
      default: return false;
    }
  }
  if (in.failed() || r.variables.empty()) return false;
  while (!in.atEnd()) {
    std::vector<double> row(r.variables.size(), kMissingCode);
    for (std::size_t j = 0; j < r.variables.size(); ++j) {
      PorVariable& pv = r.variables[j];
      if (pv.text) {
        const std::string s = in.string();
        std::string name;
        if (!s.empty() && NameFromText(s, name) == 0) {
          auto found = pv.textCodes.find(name);
          if (found == pv.textCodes.end())
            found = pv.textCodes.emplace(name, 100.0 + static_cast<double>(pv.textCodes.size())).first;
          row[j] = found->second;
        }
      } else {
        bool missing = false;
        const double x = in.number(&missing);
        if (!missing && std::isfinite(x) && !(pv.userMissing && x == *pv.userMissing)) row[j] = x;
      }
      if (in.failed()) return false;
    }
    r.cases.push_back(std::move(row));
  }
  return true;
}

ssize_t collect(const void* data, size_t len, void* ctx) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(ctx);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + len);
  return static_cast<ssize_t>(len);
}


}  // namespace

int ImportPor(const std::string& source, const std::string& target) {
  PorRead r;
  {
    std::vector<std::uint8_t> raw;
    if (int failed = ReadWholeSource(source, kLargestPortableFile, raw)) {
      ErrMsg(failed);
      return 1;
    }
    if (!readPortable(std::string(raw.begin(), raw.end()), r)) {
      ErrMsg(78);
      return 1;
    }
  }
  if (r.variables.size() > static_cast<std::size_t>(zorfil::kMaxVariables)) {
    ErrMsg(77);
    return 1;
  }
  zorfil::DataFile file;
  file.kind = zorfil::Kind::RAWDAT;
  file.width = 8;
  bool labelsFailed = false;
  for (std::size_t j = 0; j < r.variables.size(); ++j) {
    const PorVariable& pv = r.variables[j];
    zorfil::Variable v;
    std::string name;
    // Names stand right-aligned; one the data file cannot take becomes VARn.
    name = NameFromText(pv.name, name) == 0 ? trimmed(name) : "VAR" + std::to_string(j + 1);
    v.name = std::string(8 - std::min<std::size_t>(name.size(), 8), ' ') + name.substr(0, 8);
    v.columnWidth = static_cast<std::uint8_t>(pv.width);
    v.decimals = static_cast<std::uint8_t>(std::min(pv.decimals, 9));
    v.missing = zorfil::Value::ofDouble(kMissingCode, 8);
    v.longLabel = pv.label.substr(0, 255);
    for (const auto& [text, code] : pv.textCodes)
      v.textValues.push_back({zorfil::Value::ofDouble(code, 4), zorfil::padded(text, 8), std::nullopt});
    const auto set = r.labelSets.find(pv.labelSet);
    if (!pv.text && set != r.labelSets.end()) {
      std::vector<std::string> used;
      for (const auto& [code, label] : set->second) {
        std::string text;
        if (NameFromText(label, text) != 0 || std::find(used.begin(), used.end(), text) != used.end() ||
            v.textValues.size() >= static_cast<std::size_t>(zorfil::kMaxTextValues)) {
          labelsFailed = true;
          continue;
        }
        used.push_back(text);
        const std::optional<std::string> full =
            label.size() > 8 ? std::optional<std::string>(label.substr(0, kTextLabel)) : std::nullopt;
        v.textValues.push_back({zorfil::Value::ofDouble(code, 4), zorfil::padded(text, 8), full});
      }
    }
    file.variables.push_back(std::move(v));
  }
  if (std::any_of(r.labelSets.begin(), r.labelSets.end(), [](const auto& s) { return !s.second.empty(); }))
    DspTxt(" Inserting SPSS value labels... ", 0, 12);
  for (const auto& row : r.cases) {
    file.addCase();
    for (std::size_t j = 0; j < row.size(); ++j)
      file.setValue(file.cases, static_cast<int>(j) + 1, zorfil::Value::ofDouble(row[j], 8));
  }
  if (labelsFailed) ErrMsg(91);
  std::vector<std::uint8_t> bytes;
  if (zorfil::write(file, bytes)) {
    ErrMsg(0);
    return 1;
  }
  return WriteScratchFile(target, bytes);
}

int ExportPor(const std::string& target) {
  const zorfil::DataFile& f = DM().file;
  std::vector<std::uint8_t> bytes;
  readstat_writer_t* w = readstat_writer_init();
  readstat_set_data_writer(w, collect);
  std::vector<readstat_variable_t*> vars;
  for (std::size_t j = 0; j < f.variables.size(); ++j) {
    const zorfil::Variable& v = f.variables[j];
    readstat_variable_t* rv = readstat_add_variable(w, trimmed(v.name).c_str(), READSTAT_TYPE_DOUBLE, 0);
    const std::string format = "F" + std::to_string(std::max<int>(v.columnWidth, 1)) + "." + std::to_string(v.decimals);
    readstat_variable_set_format(rv, format.c_str());
    if (!v.longLabel.empty()) readstat_variable_set_label(rv, v.longLabel.substr(0, 120).c_str());
    if (v.missing.specialCode() == 0 && !v.missing.isInvalid())
      readstat_variable_add_missing_double_value(rv, v.missing.toDouble());
    const auto& table = textTableOf(f, static_cast<int>(j) + 1);
    if (!table.empty()) {
      const std::string setName = "labels" + std::to_string(j + 1);
      readstat_label_set_t* set = readstat_add_label_set(w, READSTAT_TYPE_DOUBLE, setName.c_str());
      for (const zorfil::TextValue& t : table)
        readstat_label_double_value(set, t.code.toDouble(), (t.label ? *t.label : trimmed(t.text)).c_str());
      readstat_variable_set_label_set(rv, set);
    }
    vars.push_back(rv);
  }
  readstat_error_t error = readstat_begin_writing_por(w, &bytes, f.cases);
  for (std::int32_t c = 1; error == READSTAT_OK && c <= f.cases; ++c) {
    error = readstat_begin_row(w);
    for (std::size_t j = 0; error == READSTAT_OK && j < vars.size(); ++j) {
      const zorfil::Value x = f.value(c, static_cast<int>(j) + 1);
      if (x.specialCode() != 0 || x.isInvalid())
        error = readstat_insert_missing_value(w, vars[j]);
      else
        error = readstat_insert_double_value(w, vars[j], x.toDouble());
    }
    if (error == READSTAT_OK) error = readstat_end_row(w);
  }
  if (error == READSTAT_OK) error = readstat_end_writing(w);
  readstat_writer_free(w);
  if (error != READSTAT_OK) {
    ErrMsg(74);
    return 1;
  }
  return WriteScratchFile(target, bytes);
}

}  // namespace zor::datmgmt
