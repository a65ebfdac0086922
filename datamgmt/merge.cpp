#include "datamgmt/merge.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/sort.h"
#include "datamgmt/subset.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::datmgmt {

namespace {
constexpr std::size_t kMostLabels = 720;

using Table = std::vector<zorfil::TextValue>;

bool hasAnyTexts(const zorfil::DataFile& f) {
  for (int j = 1; j <= static_cast<int>(f.variables.size()); ++j)
    if (!textTableOf(f, j).empty()) return true;
  return false;
}

std::string trimmedName(const std::string& name) {
  std::size_t a = name.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return name.substr(a, static_cast<std::size_t>(zorfil::significantLength(name)) - a);
}

// Variables with their own tables (a borrowed table copied), values in the width.
std::vector<zorfil::Variable> ownVariables(const zorfil::DataFile& f, int width) {
  std::vector<zorfil::Variable> vars;
  for (int j = 1; j <= static_cast<int>(f.variables.size()); ++j) {
    zorfil::Variable var = f.variables[static_cast<std::size_t>(j - 1)];
    var.textValues = textTableOf(f, j);
    var.sharedTable = 0;
    var.missing = ConvertValue(var.missing, width, false, var.missing);
    vars.push_back(std::move(var));
  }
  return vars;
}

// One side of a merged record: case c of the file, or the missing-data codes when c is 0; a
// value missing in the file takes the merged variable's code.
void putValues(zorfil::DataFile& out, std::int32_t row, int first, const zorfil::DataFile& f, std::int32_t c) {
  for (int j = 1; j <= static_cast<int>(f.variables.size()); ++j) {
    const auto& var = out.variables[static_cast<std::size_t>(first + j - 2)];
    zorfil::Value value = c ? f.value(c, j) : var.missing;
    if (c && zorfil::isMissing(value, f.variables[static_cast<std::size_t>(j - 1)].missing)) value = var.missing;
    out.setValue(row, first + j - 1, ConvertValue(value, out.width, false, var.missing));
  }
}

// A case's key and its comparison with another.
struct Key {
  bool text = false;
  std::string chars;
  zorfil::Value number;
};

struct KeyReader {
  const zorfil::DataFile& f;
  int variable;
  bool alpha;
  Table table;

  KeyReader(const zorfil::DataFile& file, int v, bool a) : f(file), variable(v), alpha(a) {
    if (v > 0 && a) table = zorfil::sortedTextValues(textTableOf(file, v));
  }
  Key operator()(std::int32_t c) const {
    if (variable == 0) return {true, zorfil::padded(f.caseName(c), zorfil::kMaxCaseName), {}};
    zorfil::Value v = f.value(c, variable);
    if (alpha)
      if (const auto* t = zorfil::findByCode(table, CodeOfCell(v))) return {true, zorfil::padded(t->text, 8), v};
    return {false, {}, ConvertValue(v, 8, false, v)};
  }
};

int compare(const Key& a, const Key& b) {
  if (a.text && b.text) return a.chars < b.chars ? -1 : (b.chars < a.chars ? 1 : 0);
  if (a.text != b.text) return a.text ? -1 : 1;
  return CompareNumbers(a.number, b.number);
}

bool sortedBy(const KeyReader& key, std::int32_t cases) {
  for (std::int32_t c = 2; c <= cases; ++c)
    if (compare(key(c), key(c - 1)) < 0) return false;
  return true;
}

// Drops from `drop` every entry whose field equals one of `keep`'s.
template <class Field>
void dropShared(const Table& keep, Table& drop, Field field) {
  std::set<decltype(field(keep.front()))> kept;
  for (const auto& t : keep) kept.insert(field(t));
  std::erase_if(drop, [&](const zorfil::TextValue& t) { return kept.count(field(t)) > 0; });
}
}  // namespace

Table MergeTextTables(const Table& one, const Table& two, bool fromTwo) {
  if (one.empty()) return zorfil::sortedTextValues(two);
  if (two.empty()) return zorfil::sortedTextValues(one);
  Table keep = fromTwo ? two : one, drop = fromTwo ? one : two;
  dropShared(keep, drop, [](const zorfil::TextValue& t) { return zorfil::padded(t.text, zorfil::kTextLength); });
  dropShared(keep, drop, [](const zorfil::TextValue& t) { return t.code.bits(); });
  Table& second = fromTwo ? keep : drop;  // file II's entries
  Table& first = fromTwo ? drop : keep;
  second = zorfil::sortedTextValues(second);
  while (first.size() + second.size() > static_cast<std::size_t>(zorfil::kMaxTextValues) && !second.empty())
    second.pop_back();
  Table merged = first;
  merged.insert(merged.end(), second.begin(), second.end());
  merged = zorfil::sortedTextValues(merged);
  std::size_t labels = 0;
  for (auto& t : merged)
    if (t.label && ++labels > kMostLabels) t.label.reset();
  return merged;
}

int MergeVariables(const zorfil::DataFile& one, const zorfil::DataFile& two, const MergeOptions& o,
                   zorfil::DataFile& out) {
  if (one.variables.size() + two.variables.size() > static_cast<std::size_t>(zorfil::kMaxVariables)) return 18;
  bool relational = o.mode != MatchMode::Unrelational;
  if (relational) {
    if (o.key1 == 0 && one.caseNameLength == 0) return 47;
    if (o.key2 == 0 && two.caseNameLength == 0) return 46;
    bool texts1 = o.key1 == 0 || !textTableOf(one, o.key1).empty();
    bool texts2 = o.key2 == 0 || !textTableOf(two, o.key2).empty();
    if (o.alpha && (!texts1 || !texts2)) return 15;
  }
  out = {};
  out.kind = zorfil::Kind::RAWDAT;
  out.width = std::max(one.width, two.width);
  out.headerText = one.headerText;
  if (relational) {
    out.caseNameLength = std::max(one.caseNameLength, two.caseNameLength);
  } else {
    out.caseNameLength = one.caseNameLength ? one.caseNameLength : two.caseNameLength;
  }
  out.variables = ownVariables(one, out.width);
  for (auto& var : ownVariables(two, out.width)) out.variables.push_back(std::move(var));
  int second = static_cast<int>(one.variables.size()) + 1;
  bool namesFromOne = one.caseNameLength > 0;

  auto emit = [&](std::int32_t a, std::int32_t b) {
    std::string name;
    if (relational) {
      name = a ? one.caseName(a) : two.caseName(b);
    } else {
      std::int32_t c = namesFromOne ? a : b;
      if (c) name = namesFromOne ? one.caseName(c) : two.caseName(c);
    }
    out.addCase(name);
    putValues(out, out.cases, 1, one, a);
    putValues(out, out.cases, second, two, b);
  };

  if (!relational) {
    std::int32_t n = std::max(one.cases, two.cases);
    if (o.unmatched == Unmatched::Delete) n = std::min(one.cases, two.cases);
    if (o.unmatched == Unmatched::Abort && one.cases != two.cases) return 45;
    for (std::int32_t c = 1; c <= n; ++c) emit(c <= one.cases ? c : 0, c <= two.cases ? c : 0);
    return 0;
  }
  KeyReader key1(one, o.key1, o.alpha), key2(two, o.key2, o.alpha);
  if (!sortedBy(key1, one.cases) || !sortedBy(key2, two.cases)) return 44;
  bool hierarchical = o.mode == MatchMode::Hierarchical;
  std::int32_t i = 1, j = 1;
  // An unmatched case of one side; 45 when that ends the merge.
  auto alone = [&](std::int32_t a, std::int32_t b) {
    if (o.unmatched == Unmatched::Abort) return 45;
    if (o.unmatched == Unmatched::Fill) emit(a, b);
    return 0;
  };
  while (i <= one.cases || j <= two.cases) {
    int r = i > one.cases ? 1 : (j > two.cases ? -1 : compare(key1(i), key2(j)));
    if (r == 0) {
      emit(i++, j++);
    } else if (r < 0) {
      if (hierarchical && j > 1 && compare(key1(i), key2(j - 1)) == 0) {
        emit(i, j - 1);
      } else if (int m = alone(i, 0)) {
        return m;
      }
      ++i;
    } else {
      if (hierarchical && i > 1 && compare(key1(i - 1), key2(j)) == 0) {
        emit(i - 1, j);
      } else if (int m = alone(0, j)) {
        return m;
      }
      ++j;
    }
  }
  return 0;
}

int MergeCases(const zorfil::DataFile& one, const zorfil::DataFile& two, zorfil::DataFile& out) {
  if (one.variables.size() != two.variables.size()) return 16;
  out = {};
  out.kind = zorfil::Kind::RAWDAT;
  out.width = std::max(one.width, two.width);
  out.headerText = one.headerText;
  out.caseNameLength = std::max(one.caseNameLength, two.caseNameLength);
  out.variables = ownVariables(one, out.width);
  for (int j = 1; j <= static_cast<int>(out.variables.size()); ++j)
    out.variables[static_cast<std::size_t>(j - 1)].textValues =
        MergeTextTables(textTableOf(one, j), textTableOf(two, j), false);
  for (const auto* f : {&one, &two}) {
    for (std::int32_t c = 1; c <= f->cases; ++c) {
      out.addCase(f->caseName(c));
      putValues(out, out.cases, 1, *f, c);
    }
  }
  return 0;
}

int MergeAlpha(const zorfil::DataFile& one, const zorfil::DataFile& two, bool replace, bool fromTwo,
               zorfil::DataFile& out) {
  if (!hasAnyTexts(two)) return 19;
  out = one;
  auto vars = ownVariables(one, one.width);
  for (int j = 1; j <= static_cast<int>(vars.size()); ++j) {
    auto& var = vars[static_cast<std::size_t>(j - 1)];
    var.missing = one.variables[static_cast<std::size_t>(j - 1)].missing;
    Table partner;
    for (int k = 1; k <= static_cast<int>(two.variables.size()); ++k)
      if (trimmedName(two.variables[static_cast<std::size_t>(k - 1)].name) == trimmedName(var.name)) {
        partner = textTableOf(two, k);
        break;
      }
    var.textValues = MergeTextTables(replace ? Table{} : var.textValues, partner, fromTwo);
  }
  out.variables = std::move(vars);
  return 0;
}

namespace {

constexpr int kTop = 6, kLeft = 16, kWidth = 54, kValueColumn = kLeft + 28;

void put(int row, int column, const std::string& text) { CUPST(row, column, static_cast<int>(text.size()), text.c_str()); }

// A window of toggled items; Enter 1, Esc 0. Each item: its key, text and current value.
struct Item {
  char key;
  const char* text;
  std::string value;
};
template <class Change>
int optionsWindow(const char* title, std::vector<Item>& items, Change change) {
  int height = static_cast<int>(items.size()) + 2;
  CADREC(kTop, kLeft, kWidth, height, 1);
  put(kTop, kLeft + 2, title);
  for (;;) {
    for (std::size_t i = 0; i < items.size(); ++i)
      ItemLine(kTop + 1 + static_cast<int>(i), kLeft, kWidth, items[i].text, kValueColumn, items[i].value);
    int key = CommandKey();
    if (key == -1) {
      RETRSC();
      return 0;
    }
    if (key == 13) {
      if (ConfirmMsg(4) != 1) continue;
      RETRSC();
      return 1;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].key == key) change(static_cast<int>(i), items[i].value);
  }
}

int stepKey(int current, int variables) { return current >= variables ? 0 : current + 1; }

// Merge variables' options; false on Esc.
bool variableOptions(const zorfil::DataFile& one, const zorfil::DataFile& two, MergeOptions& o) {
  static const char* const kUnmatched[] = {"Fill with MD", "Delete", "Abort merge"};
  static const char* const kModes[] = {"unrelational", "relational", "relational hierarchical"};
  auto keyText = [](const zorfil::DataFile& f, int v) {
    return v ? std::to_string(v) + " " + f.variables[static_cast<std::size_t>(v - 1)].name : std::string("CASENAME");
  };
  std::vector<Item> items = {{'u', "u - Unmatched cases:", kUnmatched[0]},
                             {'m', "m - Mode:", kModes[0]},
                             {'1', "1 - key in 1st file:", keyText(one, o.key1)},
                             {'2', "2 - key in 2nd file:", keyText(two, o.key2)},
                             {'c', "c - key Comparison:", "numeric"}};
  return optionsWindow(" Merge variables ", items, [&](int i, std::string& value) {
           switch (i) {
             case 0: o.unmatched = static_cast<Unmatched>((static_cast<int>(o.unmatched) + 1) % 3); value = kUnmatched[static_cast<int>(o.unmatched)]; break;
             case 1: o.mode = static_cast<MatchMode>((static_cast<int>(o.mode) + 1) % 3); value = kModes[static_cast<int>(o.mode)]; break;
             case 2: o.key1 = stepKey(o.key1, static_cast<int>(one.variables.size())); value = keyText(one, o.key1); break;
             case 3: o.key2 = stepKey(o.key2, static_cast<int>(two.variables.size())); value = keyText(two, o.key2); break;
             default: o.alpha = !o.alpha; value = o.alpha ? "alpha" : "numeric"; break;
           }
         }) == 1;
}

bool alphaOptions(bool& replace, bool& fromTwo) {
  std::vector<Item> items = {{'m', "m - Mode:", "concatenate"}, {'d', "d - get Duplicated from:", "I"}};
  return optionsWindow(" Merge alpha ", items, [&](int i, std::string& value) {
           if (i == 0) {
             replace = !replace;
             value = replace ? "replace I with II" : "concatenate";
           } else {
             fromTwo = !fromTwo;
             value = fromTwo ? "II" : "I";
           }
         }) == 1;
}

}  // namespace

int MergeFiles() {
  std::string name;
  zorfil::DataFile two;
  for (;;) {
    if (FileNameBox(name, ".ZOR", " Enter 2nd ZOR file name ", 1) != 0) return 0;
    if (SameFile(name, currentName()) || IsWorkFile(name)) {
      ErrMsg(17);
      continue;
    }
    int handle = -1;
    if (OpenCheck(handle, name, zorfil::Kind::RAWDAT)) continue;
    FCLOSE(handle);
    if (zorfil::readFile(name, two)) {
      ErrMsg(5);
      continue;
    }
    break;
  }
  const auto& one = DM().file;
  static const char* const kItems[] = {"v - Vars", "c - Cases", "a - Alpha"};
  CADREC(kTop, kLeft, 20, 5, 1);
  put(kTop, kLeft + 2, " Merge ");
  for (int i = 0; i < 3; ++i) WRIMPS(kTop + 1 + i, kLeft + 2, 1, static_cast<int>(std::strlen(kItems[i])), kItems[i]);
  int choice = 0;
  for (;;) {
    int key = CommandKey();
    if (key == -1) break;
    if (key == 'v' || key == 'c' || key == 'a') {
      choice = key;
      break;
    }
  }
  RETRSC();
  zorfil::DataFile merged;
  int message = 0;
  MergeOptions options;
  bool replace = false, fromTwo = false;
  if (choice == 'v') {
    if (!variableOptions(one, two, options)) return 0;
    message = MergeVariables(one, two, options, merged);
  } else if (choice == 'c') {
    if (one.variables.size() != two.variables.size()) {
      message = 16;
    } else {
      if (ConfirmMsg(4) != 1) return 0;
      message = MergeCases(one, two, merged);
    }
  } else if (choice == 'a') {
    if (!hasAnyTexts(two)) {
      message = 19;
    } else {
      if (!alphaOptions(replace, fromTwo)) return 0;
      message = MergeAlpha(one, two, replace, fromTwo, merged);
    }
  } else {
    return 0;
  }
  if (message) {
    ErrMsg(message);
    return 0;
  }
  if (ReplaceWorkFile(merged)) return 0;
  std::vector<std::string> lines = {"File merged to file: " + name,
                                    std::string("Operation type: merge ") +
                                        (choice == 'v' ? "variables" : choice == 'c' ? "cases" : "alphanumerics")};
  if (choice == 'v') {
    static const char* const kUnmatched[] = {"fill with MD", "delete", "abort merge"};
    static const char* const kModes[] = {"unrelational", "relational", "relational hierarchical"};
    auto keyText = [](const zorfil::DataFile& f, int v) {
      return v ? f.variables[static_cast<std::size_t>(v - 1)].name : std::string("CASENAME");
    };
    lines.insert(lines.end(), {"Options:", std::string("Unmatched cases: ") + kUnmatched[static_cast<int>(options.unmatched)],
                               std::string("Mode: ") + kModes[static_cast<int>(options.mode)],
                               "Key in the 1st file: " + keyText(one, options.key1),
                               "Key in the 2nd file: " + keyText(two, options.key2),
                               std::string("Key comparison: ") + (options.alpha ? "by alphanumerical values" : "by numerical values")});
  } else if (choice == 'a') {
    lines.insert(lines.end(), {"Options:", std::string("Mode: ") + (replace ? "replace I with II" : "concatenate"),
                               std::string("Get duplicated alpha values from: ") + (fromTwo ? "II" : "I")});
  }
  FeatureReport(lines);
  return 2;
}

}  // namespace zor::datmgmt
