#include "datamgmt/varcmd.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/grid.h"
#include "datamgmt/lineed.h"
#include "datamgmt/sort.h"
#include "library/conv.h"
#include "library/editln.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::datmgmt {

namespace {
// A file built in memory beside the loaded one: its records must fit the memory there is
// (message 10 otherwise).
bool fits(std::int64_t cases, std::int64_t recordLength) {
  if (cases > 2000000000) {
    ErrMsg(10);
    return false;
  }
  return RoomFor(cases * recordLength);
}
}  // namespace

zorfil::DataFile RearrangedVariables(const zorfil::DataFile& f, const std::vector<int>& source, int pattern) {
  zorfil::DataFile out = f;
  out.variables.clear();
  out.records.clear();
  out.cases = 0;
  const int v = static_cast<int>(f.variables.size());
  std::vector<int> firstPlace(static_cast<std::size_t>(v) + 1, 0);  // the new number of an old variable's first copy
  for (std::size_t k = 0; k < source.size(); ++k)
    if (source[k] > 0 && firstPlace[static_cast<std::size_t>(source[k])] == 0) firstPlace[static_cast<std::size_t>(source[k])] = static_cast<int>(k) + 1;
  for (std::size_t k = 0; k < source.size(); ++k) {
    int j = source[k];
    if (j == 0) {
      zorfil::Variable var;
      const auto& like = f.variables[static_cast<std::size_t>(std::clamp(pattern, 1, v) - 1)];
      var.name = "  NEWVAR";
      var.columnWidth = like.columnWidth;
      var.decimals = like.decimals;
      var.missing = like.missing;
      out.variables.push_back(var);
      continue;
    }
    zorfil::Variable var = f.variables[static_cast<std::size_t>(j - 1)];
    if (var.sharedTable > 0) {
      int owner = var.sharedTable <= v ? firstPlace[static_cast<std::size_t>(var.sharedTable)] : 0;
      if (owner > 0 && owner < static_cast<int>(k) + 1) {
        var.sharedTable = owner;
      } else {
        var.textValues = textTableOf(f, j);
        var.sharedTable = 0;
      }
    }
    out.variables.push_back(std::move(var));
  }
  for (std::int32_t c = 1; c <= f.cases; ++c) {
    out.addCase(f.caseName(c));
    for (std::size_t k = 0; k < source.size(); ++k)
      if (source[k] > 0) out.setValue(c, static_cast<int>(k) + 1, f.value(c, source[k]));
  }
  return out;
}

zorfil::DataFile RearrangedCases(const zorfil::DataFile& f, const std::vector<std::int32_t>& source) {
  zorfil::DataFile out = f;
  out.records.clear();
  out.cases = 0;
  auto length = static_cast<std::size_t>(f.recordLength());
  out.records.reserve(source.size() * length);
  for (std::int32_t c : source) {
    if (c == 0) {
      out.addCase();
      continue;
    }
    auto from = f.records.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c - 1) * length);
    out.records.insert(out.records.end(), from, from + static_cast<std::ptrdiff_t>(length));
    ++out.cases;
  }
  return out;
}

std::vector<std::int32_t> RangeOrder(std::int32_t count, std::int32_t first, std::int32_t last, std::int32_t before,
                                     RangeOperation operation) {
  std::vector<std::int32_t> order;
  auto inRange = [&](std::int32_t i) { return i >= first && i <= last; };
  for (std::int32_t i = 1; i <= count + 1; ++i) {
    if (operation != RangeOperation::Delete && i == before)
      for (std::int32_t r = first; r <= last; ++r) order.push_back(r);
    if (i > count) break;
    if (operation != RangeOperation::Copy && inRange(i)) continue;
    order.push_back(i);
  }
  return order;
}

zorfil::DataFile ShiftedVariable(const zorfil::DataFile& f, int j, bool forward, std::int32_t lag) {
  std::vector<std::int32_t> order;
  if (!forward) order.assign(static_cast<std::size_t>(lag), 0);
  for (std::int32_t c = 1; c <= f.cases; ++c) order.push_back(c);
  if (forward) order.insert(order.end(), static_cast<std::size_t>(lag), 0);
  zorfil::DataFile out = RearrangedCases(f, order);
  const auto& missing = f.variables[static_cast<std::size_t>(j - 1)].missing;
  // Case c of the old file is case c (forward) or c + lag (backward) now; the variable's
  // value of old case c belongs to case c + lag (forward) or c (backward).
  for (std::int32_t c = 1; c <= out.cases; ++c) {
    std::int32_t old = forward ? c - lag : c;
    out.setValue(c, j, old >= 1 && old <= f.cases ? f.value(old, j) : missing);
  }
  return out;
}

zorfil::DataFile WithCaseNames(const zorfil::DataFile& f, int length, int from) {
  zorfil::DataFile out = f;
  out.caseNameLength = length;
  out.records.clear();
  out.cases = 0;
  const int v = static_cast<int>(f.variables.size());
  for (std::int32_t c = 1; c <= f.cases; ++c) {
    std::string name = f.caseName(c);
    if (from > 0) {
      zorfil::Value x = f.value(c, from);
      const auto& var = f.variables[static_cast<std::size_t>(from - 1)];
      if (zorfil::isMissing(x, var.missing)) {
        name.clear();
      } else {
        name = cellText(f, c, from - 1, 20, kOptTextValues);
        name.erase(0, name.find_first_not_of(' '));
      }
    }
    out.addCase(zorfil::padded(name, static_cast<std::size_t>(length)));
    for (int j = 1; j <= v; ++j) out.setValue(c, j, f.value(c, j));
  }
  return out;
}

namespace {

// A window of items in the middle of the screen; each item its text and value.
struct Window {
  int top, left, width;
  const char* title;
  int valueOffset = 24;  // the values' column from the window's left
};

void open(const Window& w, int items) {
  CADREC(w.top, w.left, w.width, items + 2, 1);
  CUPST(w.top, w.left + 2, static_cast<int>(std::strlen(w.title)), w.title);
}

void item(const Window& w, int i, const char* text, const std::string& value) {
  ItemLine(w.top + 1 + i, w.left, w.width, text, w.left + w.valueOffset,
           value.substr(0, static_cast<std::size_t>(w.width - w.valueOffset - 2)));
}

// A whole number edited in place until it lies within low..high (else message 54 or 12);
// false on Esc.
bool editWhole(int row, int column, int length, std::int32_t low, std::int32_t high, std::int32_t& value) {
  std::string text = std::to_string(value);
  for (;;) {
    if (!FieldEdit(row, column, 0, text, length)) return false;
    auto n = parseInt(text);
    if (n && *n >= low && *n <= high) {
      value = *n;
      return true;
    }
    ErrMsg(n ? 12 : 54);
  }
}

// The key of an item window: -1 Esc, 13 Enter answered yes at " O.K.?", else the letter.
int windowKey() {
  for (;;) {
    int key = CommandKey();
    if (key != 13 || ConfirmMsg(4) == 1) return key;
  }
}

// A whole number typed in a framed box after its prompt; false on Esc.
bool askCount(const char* prompt, std::int32_t low, std::int32_t high, std::int32_t& n) {
  constexpr int kRow = 10;
  int length = static_cast<int>(std::strlen(prompt));
  int width = length + 14;
  int column = (80 - width) / 2 + 1;
  CADREC(kRow - 1, column, width, 3, 1);
  CUPST(kRow, column + 2, length, prompt);
  REVERS();
  bool accepted = editWhole(kRow, column + 2 + length, 10, low, high, n);
  NORMAL();
  RETRSC();
  return accepted;
}

// "12 AGE": the number and the name without its leading blanks.
std::string variableText(const zorfil::DataFile& f, int j) {
  std::string name = f.variables[static_cast<std::size_t>(j - 1)].name;
  name.erase(0, name.find_first_not_of(' '));
  return std::to_string(j) + " " + name;
}

const char* operationText(RangeOperation o) {
  return o == RangeOperation::Move ? "MOVE  " : o == RangeOperation::Copy ? "COPY  " : "DELETE";
}

// The range window of Ctrl+O and Alt+O: the range, the operation and the place in front of
// which it goes; false on Esc or " O.K.?" answered no.
bool rangeWindow(const char* title, std::int32_t count, std::int32_t& first, std::int32_t& last, std::int32_t& before,
                 RangeOperation& operation) {
  const Window w{8, 14, 52, title};
  open(w, 3);
  bool done = false;
  for (;;) {
    std::string range = "from " + std::to_string(first) + " to " + std::to_string(last);
    item(w, 0, "r - Range:", range);
    item(w, 1, "o - Operation:", operationText(operation));
    item(w, 2, "b - Before no:", operation == RangeOperation::Delete ? std::string() : before > count ? "END" : std::to_string(before));
    int key = windowKey();
    if (key == -1) break;
    if (key == 13) {
      done = true;
      break;
    }
    if (key == 'r') {
      CLEARX(w.top + 1, w.left + 24, w.width - 26);
      RangeEdit(w.top + 1, w.left + 23, first, last, 1, count);  // its " from " starts with a blank
    }
    if (key == 'o') operation = static_cast<RangeOperation>((static_cast<int>(operation) + 1) % 3);
    if (key == 'b' && operation != RangeOperation::Delete) {
      CLEARX(w.top + 3, w.left + 24, w.width - 26);
      editWhole(w.top + 3, w.left + 24, 10, 1, count + 1, before);
    }
  }
  RETRSC();
  return done;
}

}  // namespace

bool AddVariablesCommand(bool insert) {
  auto& f = DM().file;
  auto& g = gridView();
  const int v = static_cast<int>(f.variables.size());
  if (v >= zorfil::kMaxVariables) {
    ErrMsg(93);
    return false;
  }
  // The variable whose specification the new ones take.
  const Window w{8, 20, 44, " Default variable: "};
  open(w, 1);
  CUPST(w.top + 1, w.left + 2, 12, "Variable no:");
  int pattern = g.currentVariable + 1;
  bool picked = VariablePicker(w.top + 1, w.left + 16, pattern) != 0;
  RETRSC();
  if (!picked) return false;
  std::int32_t n = 1;
  if (!askCount("How many variables do you wish to add: ", 1, zorfil::kMaxVariables - v, n)) return false;
  const int at = insert ? g.currentVariable : v;  // inserted in front of the current one
  std::vector<int> source;
  for (int j = 1; j <= at; ++j) source.push_back(j);
  source.insert(source.end(), static_cast<std::size_t>(n), 0);
  for (int j = at + 1; j <= v; ++j) source.push_back(j);
  if (!fits(f.cases, f.recordLength() + static_cast<std::int64_t>(n) * f.width)) return false;
  f = RearrangedVariables(f, source, pattern);
  g.currentVariable = at;
  return true;
}

bool VariableRangeCommand() {
  auto& f = DM().file;
  auto& g = gridView();
  const int v = static_cast<int>(f.variables.size());
  std::int32_t first = g.currentVariable + 1, last = first, before = v + 1;
  auto operation = RangeOperation::Move;
  if (!rangeWindow(" Variables: mOve/cOpy/del ", v, first, last, before, operation)) return false;
  const int size = static_cast<int>(last - first + 1);
  if (operation == RangeOperation::Copy && v + size > zorfil::kMaxVariables) {
    ErrMsg(93);
    return false;
  }
  if (operation == RangeOperation::Delete && size == v) {
    ErrMsg(12);  // a file keeps at least one variable
    return false;
  }
  if (operation != RangeOperation::Delete && before > first && before <= last + 1 && operation == RangeOperation::Move) return false;
  auto order = RangeOrder(v, first, last, before, operation);
  f = RearrangedVariables(f, std::vector<int>(order.begin(), order.end()), 1);
  g.currentVariable = std::min(g.currentVariable, static_cast<int>(f.variables.size()) - 1);
  return true;
}

bool CaseRangeCommand() {
  auto& f = DM().file;
  auto& g = gridView();
  if (f.cases == 0) return false;
  std::int32_t first = g.currentCase + 1, last = first, before = f.cases + 1;
  auto operation = RangeOperation::Move;
  if (!rangeWindow(" Cases: mOve/cOpy/del ", f.cases, first, last, before, operation)) return false;
  if (operation == RangeOperation::Copy && !fits(f.cases + (last - first + 1), f.recordLength())) return false;
  if (operation == RangeOperation::Move && before > first && before <= last + 1) return false;
  f = RearrangedCases(f, RangeOrder(f.cases, first, last, before, operation));
  g.currentCase = std::clamp<std::int32_t>(g.currentCase, 0, std::max(f.cases - 1, 0));
  return true;
}

bool ShiftCommand() {
  auto& f = DM().file;
  const Window w{8, 12, 56, " Shift variable "};  // wide enough for the picker
  int variable = gridView().currentVariable + 1;
  bool forward = true;
  std::int32_t lag = 1;
  open(w, 3);
  bool done = false;
  for (;;) {
    item(w, 0, "v - Variable:", variableText(f, variable));
    item(w, 1, "d - Direction:", forward ? "forward " : "backward");
    item(w, 2, "l - Lag:", std::to_string(lag));
    int key = windowKey();
    if (key == -1) break;
    if (key == 13) {
      done = true;
      break;
    }
    if (key == 'v') {
      CLEARX(w.top + 1, w.left + 24, w.width - 26);
      VariablePicker(w.top + 1, w.left + 24, variable);
    }
    if (key == 'd') forward = !forward;
    if (key == 'l') {
      CLEARX(w.top + 3, w.left + 24, w.width - 26);
      editWhole(w.top + 3, w.left + 24, 10, 1, 2000000000, lag);
    }
  }
  RETRSC();
  if (!done || !fits(static_cast<std::int64_t>(f.cases) + lag, f.recordLength())) return false;
  f = ShiftedVariable(f, variable, forward, lag);
  return true;
}

bool CaseNameManager() {
  auto& dm = DM();
  auto& f = dm.file;
  const Window w{8, 12, 58, " Case name management ", 28};  // wide enough for the picker
  int length = f.caseNameLength, from = 0;
  open(w, 2);
  bool done = false;
  for (;;) {
    item(w, 0, "l - Length:", length == 0 ? std::string("NONE") : std::to_string(length));
    item(w, 1, "g - Get case name from:",
         from == 0 ? std::string("NONE") : variableText(f, from));
    int key = CommandKey();
    if (key == -1) break;
    if (key == 13) {
      bool removing = length == 0 && f.caseNameLength > 0;
      if (ConfirmMsg(removing ? 7 : 4) != 1) continue;
      done = true;
      break;
    }
    if (key == 'l') {
      std::int32_t n = length;
      CLEARX(w.top + 1, w.left + 28, w.width - 30);
      if (editWhole(w.top + 1, w.left + 28, 3, 0, zorfil::kMaxCaseName, n)) length = static_cast<int>(n);
    }
    if (key == 'g') {
      if (from > 0) {
        from = 0;  // back to NONE
        continue;
      }
      int picked = gridView().currentVariable + 1;
      CLEARX(w.top + 2, w.left + 28, w.width - 30);
      if (VariablePicker(w.top + 2, w.left + 28, picked)) {
        from = picked;
        if (length == 0) length = 8;
      }
    }
  }
  RETRSC();
  if (!done || (length == f.caseNameLength && from == 0)) return false;
  f = WithCaseNames(f, length, from);
  if (length == 0) gridView().options &= ~kOptCaseNames; else gridView().options |= kOptCaseNames;
  return true;
}

}  // namespace zor::datmgmt
