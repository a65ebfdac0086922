#include "datamgmt/subset.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "datamgmt/create.h"
#include "datamgmt/dmfile.h"
#include "datamgmt/dmsel.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/dmsel.h"
#include "datamgmt/lineed.h"
#include "datamgmt/sort.h"
#include "library/conv.h"
#include "library/editln.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/varlst.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::datmgmt {

namespace {
// Below this a double rounds to a finite float (FLT_MAX plus half its last step).
constexpr double kFloatLimit = 3.4028235677973366e38;

// The special code of a value (the integer -code), 0 for any other pattern.
int specialOf(const zorfil::Value& v) {
  std::int64_t n = v.width() == 8 ? static_cast<std::int64_t>(v.bits())
                                  : static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits())));
  return n >= -999 && n <= -1 ? static_cast<int>(-n) : 0;
}

bool isNumber(const zorfil::Value& v) {
  double x = v.toDouble();
  return x == x && !std::isinf(x);
}
}  // namespace

zorfil::Value ConvertValue(const zorfil::Value& value, int width, bool full, const zorfil::Value& missing) {
  if (value.width() == width) return value;
  if (int code = specialOf(value)) return zorfil::Value::special(code, width);
  double x = value.toDouble();
  if (width == 8) {
    if (full && isNumber(value)) {
      char text[32];
      auto end = std::to_chars(text, text + sizeof text, static_cast<float>(x)).ptr;
      std::from_chars(text, end, x);
    }
    return zorfil::Value::ofDouble(x, 8);
  }
  if (x != x) return zorfil::Value::missingResult(4);
  if (std::fabs(x) >= kFloatLimit && !std::isinf(x)) return missing;
  return zorfil::Value::ofDouble(x, 4);
}

zorfil::DataFile WithWidth(const zorfil::DataFile& file, int width, bool full) {
  zorfil::DataFile out = file;
  out.width = width;
  out.records.clear();
  out.cases = 0;
  for (auto& var : out.variables) var.missing = ConvertValue(var.missing, width, full, zorfil::Value::missingResult(width));
  int v = static_cast<int>(file.variables.size());
  for (std::int32_t c = 1; c <= file.cases; ++c) {
    out.addCase(file.caseName(c));
    for (int j = 1; j <= v; ++j) {
      const auto& oldCode = file.variables[static_cast<std::size_t>(j - 1)].missing;
      const auto& code = out.variables[static_cast<std::size_t>(j - 1)].missing;
      zorfil::Value x = file.value(c, j);
      out.setValue(c, j, zorfil::isMissing(x, oldCode) ? code : ConvertValue(x, width, full, code));
    }
  }
  return out;
}

zorfil::DataFile SubsetData(const zorfil::DataFile& file, const std::vector<bool>& keepCase,
                            const std::vector<bool>& keep) {
  zorfil::DataFile squeezed = CopyWithVariables(file, keep);
  zorfil::DataFile out = squeezed;
  out.records.clear();
  out.cases = 0;
  auto length = static_cast<std::size_t>(squeezed.recordLength());
  for (std::int32_t c = 1; c <= squeezed.cases; ++c) {
    if (static_cast<std::size_t>(c) <= keepCase.size() && !keepCase[static_cast<std::size_t>(c - 1)]) continue;
    auto from = squeezed.records.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c - 1) * length);
    out.records.insert(out.records.end(), from, from + static_cast<std::ptrdiff_t>(length));
    ++out.cases;
  }
  return out;
}

void OptimizeFormats(zorfil::DataFile& file) {
  constexpr int kMostDecimals = 9, kMostWidth = 30;
  for (int j = 1; j <= static_cast<int>(file.variables.size()); ++j) {
    auto& var = file.variables[static_cast<std::size_t>(j - 1)];
    int whole = 0, decimals = 0;
    bool any = false;
    for (std::int32_t c = 1; c <= file.cases; ++c) {
      zorfil::Value value = file.value(c, j);
      if (zorfil::isMissing(value, var.missing) || !isNumber(value)) continue;
      char text[400];
      double x = value.toDouble();
      auto end = file.width == 4 ? std::to_chars(text, text + sizeof text, static_cast<float>(x), std::chars_format::fixed).ptr
                                 : std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr;
      std::string_view shown(text, static_cast<std::size_t>(end - text));
      std::size_t point = shown.find('.');
      int before = static_cast<int>(point == std::string_view::npos ? shown.size() : point);
      int after = point == std::string_view::npos ? 0 : static_cast<int>(shown.size() - point - 1);
      whole = std::max(whole, before);
      decimals = std::max(decimals, std::min(after, kMostDecimals));
      any = true;
    }
    if (!any) continue;
    int width = std::min(kMostWidth, whole + (decimals ? decimals + 1 : 0));
    var.decimals = static_cast<std::uint8_t>(std::min(decimals, width));
    var.columnWidth = static_cast<std::uint8_t>(std::max(width, 1));
  }
}

void StandardizeNames(zorfil::DataFile& file, const std::string& prefix, int start) {
  std::string base = prefix.substr(std::min(prefix.find_first_not_of(' '), prefix.size())).substr(0, 5);
  for (std::size_t j = 0; j < file.variables.size(); ++j)
    file.variables[j].name = newVariableName(base, start + static_cast<int>(j));
}

namespace {
std::string bare(const std::string& name) {
  std::size_t a = name.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return name.substr(a, static_cast<std::size_t>(zorfil::significantLength(name)) - a);
}
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int NameFault(const std::string& name, int target) {
  std::string n = bare(name);
  if (n.empty()) return 1;
  if (target == 's') {
    if (!letter(n[0]) && n[0] != '@') return 1;
    for (char c : n)
      if (!letter(c) && !digit(c) && !std::strchr("#$.@_", c)) return 2;
    std::string upper = n;
    for (auto& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    static const char* const kReserved[] = {"ALL", "AND", "BY", "EQ", "GE", "GT", "LE", "LT", "NE", "NOT", "OR", "TO", "WITH"};
    for (const char* r : kReserved)
      if (upper == r) return 4;
    return 0;
  }
  if (!letter(n[0])) return 1;
  if (target == 'b')
    for (char c : n)
      if (!letter(c) && !digit(c) && c != '_') return 2;
  return 0;
}

std::vector<std::pair<int, int>> DuplicatedNames(const zorfil::DataFile& file) {
  std::vector<std::pair<int, int>> pairs;
  int v = static_cast<int>(file.variables.size());
  for (int i = 1; i <= v; ++i)
    for (int j = i + 1; j <= v; ++j)
      if (bare(file.variables[static_cast<std::size_t>(i - 1)].name) == bare(file.variables[static_cast<std::size_t>(j - 1)].name))
        pairs.emplace_back(i, j);
  return pairs;
}

double Moments::deviation() const {
  if (n < 2) return 0;
  return std::sqrt(m2 * static_cast<double>(n) / (weights * static_cast<double>(n - 1)));
}

int StandardizeData(zorfil::DataFile& file, int mode, const std::vector<bool>& keepCase,
                    const std::vector<bool>& chosen, int weight, std::vector<Moments>* moments) {
  int v = static_cast<int>(file.variables.size());
  std::vector<Moments> m(static_cast<std::size_t>(v));
  auto used = [&](std::int32_t c) { return static_cast<std::size_t>(c) > keepCase.size() || keepCase[static_cast<std::size_t>(c - 1)]; };
  auto picked = [&](int j) { return static_cast<std::size_t>(j) <= chosen.size() && chosen[static_cast<std::size_t>(j - 1)]; };
  auto valid = [&](std::int32_t c, int j, double& x) {
    zorfil::Value value = file.value(c, j);
    if (zorfil::isMissing(value, file.variables[static_cast<std::size_t>(j - 1)].missing) || !isNumber(value)) return false;
    x = value.toDouble();
    return true;
  };
  for (std::int32_t c = 1; c <= file.cases; ++c) {
    if (!used(c)) continue;
    double w = 1;
    if (weight > 0 && (!valid(c, weight, w) || w <= 0)) continue;  // no usable weight: the case counts nowhere
    for (int j = 1; j <= v; ++j) {
      double x = 0;
      if (!picked(j) || !valid(c, j, x)) continue;
      auto& s = m[static_cast<std::size_t>(j - 1)];
      s.weights += w;
      double d = x - s.mean;
      s.mean += d * w / s.weights;
      s.m2 += (x - s.mean) * d * w;
      ++s.n;
    }
  }
  int zero = 0;
  for (int j = 1; j <= v; ++j)
    if (picked(j) && m[static_cast<std::size_t>(j - 1)].deviation() == 0) ++zero;
  for (std::int32_t c = 1; c <= file.cases; ++c) {
    if (!used(c)) continue;
    for (int j = 1; j <= v; ++j) {
      if (!picked(j)) continue;
      const auto& s = m[static_cast<std::size_t>(j - 1)];
      const auto& code = file.variables[static_cast<std::size_t>(j - 1)].missing;
      double x = 0;
      if (mode == 2 && valid(c, j, x)) {
        double sd = s.deviation();
        file.setValue(c, j, ConvertValue(zorfil::Value::ofDouble(sd > 0 ? (x - s.mean) / sd : 0.0, 8), file.width, false, code));
      } else if (mode == 1 && s.n > 0 && zorfil::isMissing(file.value(c, j), code)) {
        file.setValue(c, j, ConvertValue(zorfil::Value::ofDouble(s.mean, 8), file.width, false, code));
      }
    }
  }
  if (moments) *moments = std::move(m);
  return zero;
}

namespace {

constexpr int kTop = 6, kLeft = 14, kWidth = 54;
// The cases and variables window: wide enough for the list field on one line.
constexpr int kChooseLeft = 6, kChooseWidth = 70, kListColumn = kChooseLeft + 20, kListLength = kChooseWidth - 22;

void put(int row, int column, const std::string& text) { CUPST(row, column, static_cast<int>(text.size()), text.c_str()); }

struct Choice {
  bool selected = false;
  bool weight = false;
  std::vector<bool> variables;
  std::string list = "*";
};

// The chosen cases: "selected" those the selection in force keeps, else every case.
std::vector<bool> chosenCases(const zorfil::DataFile& f, const Choice& choice) {
  if (choice.selected) return SelectedCases(f);
  return std::vector<bool>(static_cast<std::size_t>(f.cases), true);
}

void editList(int row, int variables, Choice& choice) {
  std::vector<char> field(kListLength, ' ');
  std::memcpy(field.data(), choice.list.data(), std::min(choice.list.size(), field.size()));
  std::vector<std::int16_t> list(static_cast<std::size_t>(zorfil::kMaxVariables));
  int cursor = 1, count = 0, length = static_cast<int>(field.size());
  int got = 1;
  while (got == 1)
    got = PRSVLS(cursor, kTop, row, kListColumn, field.data(), length, kListLength, list.data(), count,
                 zorfil::kMaxVariables, variables);
  if (got != 0 || count <= 0) return;
  choice.variables.assign(static_cast<std::size_t>(variables), false);
  for (int i = 0; i < count; ++i) choice.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(i)] - 1)] = true;
  choice.list.assign(field.data(), static_cast<std::size_t>(TrimLen(field.data(), length)));
}

// The window of cases, variables and (standardize) weight; false on Esc.
bool chooseWindow(const char* title, bool withWeight, Choice& choice) {
  int v = static_cast<int>(DM().file.variables.size());
  choice.variables.assign(static_cast<std::size_t>(v), true);
  int items = withWeight ? 3 : 2;
  CADREC(kTop, kChooseLeft, kChooseWidth, items + 2, 1);
  put(kTop, kChooseLeft + 2, title);
  for (;;) {
    const char* texts[] = {"c - Cases:", "v - Variables:", "w - Weight:"};
    std::string values[] = {choice.selected ? "selected" : "all     ", choice.list, choice.weight ? "ON " : "OFF"};
    for (int i = 0; i < items; ++i) ItemLine(kTop + 1 + i, kChooseLeft, kChooseWidth, texts[i], kListColumn, values[i].substr(0, kListLength));
    int key = CommandKey();
    if (key == -1) break;
    if (key == 13) {
      if (ConfirmMsg(4) != 1) continue;
      RETRSC();
      return true;
    }
    if (key == 'c') choice.selected = !choice.selected;
    if (key == 'v') editList(kTop + 2, v, choice);
    if (key == 'w' && withWeight) choice.weight = !choice.weight;
  }
  RETRSC();
  return false;
}

}  // namespace

int SubsetFile() {
  Choice choice;
  if (!chooseWindow(" Subset ", false, choice)) return 0;
  const auto& f = DM().file;
  if (ReplaceWorkFile(SubsetData(f, chosenCases(f, choice), choice.variables))) return 0;
  FeatureReport({"Variables used for subset:", choice.list});
  return 1;
}

int StandardizeFile(int mode) {
  Choice choice;
  if (!chooseWindow(mode == 2 ? " Standardize " : " Replace MD ", true, choice)) return 0;
  zorfil::DataFile f = DM().file;
  CheckWeight(static_cast<int>(f.variables.size()));
  int weight = choice.weight && ZOR().weightVariable > 0 ? ZOR().weightVariable : 0;
  int zero = StandardizeData(f, mode, chosenCases(f, choice), choice.variables, weight);
  if (ReplaceWorkFile(f)) return 0;
  FeatureReport({"Variables used for operation:", choice.list});
  if (zero) {
    std::string text = " Warning:     variable(s) with zero      variance encountered.";
    std::string count = std::to_string(zero);
    text.replace(9, 4, std::string(4 - count.size(), ' ') + count);  // the blank field, right-aligned
    DspTxt(text.c_str(), static_cast<int>(text.size()), 0);
  }
  DspTxt(mode == 2 ? " Values standardized." : " MD replaced by means.", 0, 0);
  ErrMsg(mode == 2 ? 56 : 50);
  if (mode == 2)
    for (int j = 1; j <= static_cast<int>(f.variables.size()); ++j)
      if (choice.variables[static_cast<std::size_t>(j - 1)] && !textTableOf(f, j).empty()) {
        ErrMsg(58);
        break;
      }
  return 1;
}

namespace {

constexpr int kAltA = 0x1E00, kAltB = 0x3000;

// Edits a name in a window: 0 accepted (name set), 1 ignored, 2 break, 3 abort.
int nameWindow(const char* title, const std::string& what, const char* line1, const char* line2, std::string& name) {
  int top = LINEND(8), left = 37, width = 43;
  CADREC(top, left, width, 7, 1);
  put(top, left + 2, title);
  put(top + 2, left + 2, what);
  put(top + 4, left + 2, line1);
  put(top + 5, left + 2, line2);
  char field[zorfil::kNameLength];
  std::string shown = bare(name);
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, shown.data(), std::min(shown.size(), sizeof field));
  int result = -1;
  int mode = -1, key = 0, c = 1, e = sizeof field;
  while (result < 0) {
    EDITLM(mode, key, top + 2, left + 2 + static_cast<int>(what.size()), field, sizeof field, sizeof field, c, e);
    mode = 0;
    if (key == 13) result = 0;
    if (key == 27) result = 1;
    if (key == kAltB) result = 2;
    if (key == kAltA) result = 3;
  }
  RETRSC();
  if (result == 0) {
    std::string typed(field, static_cast<std::size_t>(TrimLen(field, sizeof field)));
    for (auto& ch : typed) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    name = std::string(zorfil::kNameLength - typed.size(), ' ') + typed;
  }
  return result;
}

// One pair of variables with the same name: "f" or "s" renames the first or the second in
// place; 0 accepted, 1 ignored (Esc), 2 break, 3 abort.
int duplicateWindow(zorfil::DataFile& f, int a, int b) {
  const int top = LINEND(8), left = 35, width = 43, nameColumn = left + 24;
  CADREC(top, left, width, 7, 1);
  put(top, left + 2, " DUPLICATED NAMES: ");
  put(top + 4, left + 2, "           <cr> - accept           ");
  put(top + 5, left + 2, " <Alt> A - Abort   <Alt> B - Break ");
  const int numbers[] = {a, b};
  const char* items[] = {"f - First var:", "s - Second var:"};
  int result = -1;
  while (result < 0) {
    for (int i = 0; i < 2; ++i) {
      const auto& var = f.variables[static_cast<std::size_t>(numbers[i] - 1)];
      std::string number = std::to_string(numbers[i]);
      ItemLine(top + 1 + i, left, width, items[i], nameColumn - 5, std::string(4 - std::min<std::size_t>(number.size(), 4), ' ') + number);
      put(top + 1 + i, nameColumn, zorfil::padded(bare(var.name), zorfil::kNameLength));
    }
    HideCursor();
    int key = ReadKey();
    if (key == 13) result = 0;
    if (key == 27) result = 1;
    if (key == kAltB) result = 2;
    if (key == kAltA) result = 3;
    int which = key == 'f' || key == 'F' ? 0 : key == 's' || key == 'S' ? 1 : -1;
    if (which < 0) continue;
    auto& var = f.variables[static_cast<std::size_t>(numbers[which] - 1)];
    std::string name = var.name;
    REVERS();
    put(top + 1 + which, nameColumn, zorfil::padded(bare(name), zorfil::kNameLength));
    JUMPXY(nameColumn, top + 1 + which);
    int first = ReadKey();  // a typed name replaces the old one; Esc keeps it
    if (first != 27 && NameEdit(top + 1 + which, nameColumn, first, name)) var.name = name;
    NORMAL();
  }
  RETRSC();
  return result;
}

// The name corrections of a target: false when the user aborted (every name restored).
bool correctNames(zorfil::DataFile& f, int target) {
  static const char* const kReasons[] = {"", "first character", "illegal character", "VQL key-word", "SPSS reserved word"};
  std::vector<std::string> copy;
  for (const auto& var : f.variables) copy.push_back(var.name);
  auto restore = [&] {
    for (std::size_t j = 0; j < copy.size(); ++j) f.variables[j].name = copy[j];
    return false;
  };
  for (std::size_t j = 0; j < f.variables.size(); ++j) {
    while (int reason = NameFault(f.variables[j].name, target)) {
      std::string what = "Variable " + std::to_string(j + 1) + " (" + kReasons[reason] + "): ";
      std::string name = f.variables[j].name;
      int got = nameWindow(" WRONG NAME: ", what, " <cr>  - accept  <Alt> B - Break ", " <esc> - ignore  <Alt> A - Abort ", name);
      if (got == 3) return restore();
      if (got == 2) return true;
      if (got == 1) break;  // kept as it is
      f.variables[j].name = name;
    }
  }
  for (auto [a, b] : DuplicatedNames(f)) {
    int got = duplicateWindow(f, a, b);
    if (got == 3) return restore();
    if (got == 2) return true;
  }
  return true;
}

}  // namespace

int VerifyFile() {
  CADREC(kTop, kLeft, 20, 4, 1);
  put(kTop, kLeft + 2, " Verify ");
  ItemLine(kTop + 1, kLeft, 20, "f - Formats", kLeft + 2, "");
  ItemLine(kTop + 2, kLeft, 20, "n - Names", kLeft + 2, "");
  int choice = 0;
  while (choice == 0) {
    int key = CommandKey();
    if (key == -1) break;
    if (key == 'f' || key == 'n') choice = key;
  }
  RETRSC();
  zorfil::DataFile f = DM().file;
  if (choice == 'f') {
    if (ConfirmMsg(15) != 1) return 0;
    OptimizeFormats(f);
    if (ReplaceWorkFile(f)) return 0;
    DspTxt(" Variable formats verified.", 0, 0);
    ErrMsg(49);
    return 1;
  }
  if (choice != 'n') return 0;
  static const char* const kTargets[] = {"g - General corr.", "b - dBase corr.", "s - SPSS corr.", "t - sTandardize"};
  CADREC(kTop, kLeft, 24, 6, 1);
  put(kTop, kLeft + 2, " Verify names ");
  for (int i = 0; i < 4; ++i) ItemLine(kTop + 1 + i, kLeft, 24, kTargets[i], kLeft + 2, "");
  int target = 0;
  while (target != 't' && target != 'g' && target != 'b' && target != 's') {
    target = CommandKey();
    if (target == -1) break;
  }
  RETRSC();
  if (target == 'g' || target == 'b' || target == 's') {
    if (!correctNames(f, target)) return 0;
    if (ReplaceWorkFile(f)) return 0;
    DspTxt(" Variable names verified.", 0, 0);
    ErrMsg(48);
    return 1;
  }
  if (target != 't') return 0;
  std::string prefix = "VAR";
  std::int32_t start = 1;
  CADREC(kTop, kLeft, 34, 4, 1);
  put(kTop, kLeft + 2, " Verify names ");
  for (;;) {
    ItemLine(kTop + 1, kLeft, 34, "p - Prefix:", kLeft + 16, prefix);
    ItemLine(kTop + 2, kLeft, 34, "s - Start no:", kLeft + 16, std::to_string(start));
    int key = CommandKey();
    if (key == -1) {
      RETRSC();
      return 0;
    }
    if (key == 13) break;
    if (key == 'p' || key == 's') {
      char field[8];
      std::string text = key == 'p' ? prefix : std::to_string(start);
      std::memset(field, ' ', sizeof field);
      std::memcpy(field, text.data(), std::min(text.size(), sizeof field));
      int mode = -1, got = 0, c = 1, e = sizeof field;
      for (;;) {
        EDITLM(mode, got, kTop + (key == 'p' ? 1 : 2), kLeft + 16, field, sizeof field, sizeof field, c, e);
        mode = 0;
        if (got == 13 || got == 27) break;
      }
      if (got == 27) continue;
      std::string typed(field, static_cast<std::size_t>(TrimLen(field, sizeof field)));
      std::string name;
      if (key == 'p' && NameFromText(typed, name) == 0) {
        prefix = name.substr(0, static_cast<std::size_t>(TrimLen(name.c_str(), 8)));
      } else if (key == 's') {
        auto n = parseInt(typed);
        if (n && *n >= 1 && *n <= 699) start = *n; else ErrMsg(12);
      } else {
        ErrMsg(33);
      }
    }
  }
  RETRSC();
  StandardizeNames(f, prefix, static_cast<int>(start));
  if (ReplaceWorkFile(f)) return 0;
  DspTxt(" Variable names standardized.", 0, 0);
  ErrMsg(88);
  return 1;
}

int StandardizeItem() { return StandardizeFile(2); }
int ReplaceMdItem() { return StandardizeFile(1); }

int ChangeRepresentation() {
  const auto& f = DM().file;
  bool full = false;
  if (f.width == 8) {
    if (ConfirmMsg(14) != 1) return 0;
  } else {
    CADREC(kTop, kLeft, 30, 3, 1);
    for (;;) {
      ItemLine(kTop + 1, kLeft, 30, "m - Mode:", kLeft + 13, full ? "full" : "quick");
      int key = CommandKey();
      if (key == -1) {
        RETRSC();
        return 0;
      }
      if (key == 'm') full = !full;
      if (key == 13) break;
    }
    RETRSC();
    if (ConfirmMsg(13) != 1) return 0;
  }
  return ReplaceWorkFile(WithWidth(f, f.width == 8 ? 4 : 8, full)) == 0 ? 1 : 0;
}

}  // namespace zor::datmgmt
