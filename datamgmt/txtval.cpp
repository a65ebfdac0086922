#include "datamgmt/txtval.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/grid.h"
#include "datamgmt/lineed.h"
#include "datamgmt/sheethelp.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::datmgmt {

namespace {

constexpr std::size_t kMaxEntries = zorfil::kMaxTextValues;
constexpr int kRows = 10, kTop = 6, kLeft = 6, kWidth = 68;
constexpr int kTextColumn = kLeft + 2, kCodeColumn = kLeft + 12, kLabelColumn = kLeft + 25;

bool sameCode(const zorfil::TextValue& a, const zorfil::TextValue& b) {
  return !zorfil::codeBefore(a.code, b.code) && !zorfil::codeBefore(b.code, a.code);
}

// Index of another entry (not i) holding the code or the text; npos for none.
std::size_t otherWith(const std::vector<zorfil::TextValue>& entries, std::size_t i, const zorfil::TextValue& probe,
                      bool byText) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (k == i) continue;
    if (byText ? entries[k].text == probe.text : sameCode(entries[k], probe)) return k;
  }
  return std::string::npos;
}

zorfil::TextValue newEntry(double code, std::string text) {
  return {zorfil::Value::ofDouble(code, 4), zorfil::padded(text, zorfil::kTextLength), std::nullopt};
}

// The α text of a new entry: 0xE0 and the code in the next 7 characters.
std::string alphaText(double code) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0f", code);
  return std::string(1, static_cast<char>(0xE0)) + std::string(digits).substr(0, 7);
}

}  // namespace

int LabelBytes(const std::vector<zorfil::TextValue>& entries) {
  int bytes = 0;
  for (const auto& e : entries)
    if (e.label) bytes += static_cast<int>(e.label->size()) + 5;
  return bytes;
}

void SortEntries(std::vector<zorfil::TextValue>& entries, int mode) {
  std::stable_sort(entries.begin(), entries.end(), [mode](const zorfil::TextValue& a, const zorfil::TextValue& b) {
    switch (mode) {
      case 0: return zorfil::codeBefore(a.code, b.code);
      case 1: return zorfil::codeBefore(b.code, a.code);
      case 2: return a.text < b.text;
      default: return b.text < a.text;
    }
  });
}

int AddEntry(AlphaCopy& copy) {
  if (copy.entries.size() >= kMaxEntries) {
    ErrMsg(28);
    return 1;
  }
  double code = NextFreeCode(copy.entries);
  copy.entries.push_back(newEntry(code, alphaText(code)));
  copy.changed = true;
  return 0;
}

int StoreCell(AlphaCopy& copy, std::size_t i, int column, const std::string& text, bool adding) {
  auto& entry = copy.entries.at(i);
  if (column == 0) {
    std::string name;
    if (NameFromText(text, name) != 0) {
      ErrMsg(21);
      return 1;
    }
    zorfil::TextValue probe = newEntry(0, name);
    if (otherWith(copy.entries, i, probe, true) != std::string::npos) {
      ErrMsg(25);
      return 1;
    }
    entry.text = probe.text;
  } else if (column == 1) {
    char* end = nullptr;
    double x = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(x)) {
      ErrMsg(54);
      return 1;
    }
    if (std::fabs(x) > 1e15) {
      ErrMsg(95);
      return 1;
    }
    zorfil::TextValue probe = newEntry(x, "");
    if (otherWith(copy.entries, i, probe, false) != std::string::npos) {
      ErrMsg(adding ? 27 : 25);
      return 1;
    }
    entry.code = probe.code;
  } else {
    std::string label = text.substr(0, static_cast<std::size_t>(zorfil::kLabelKept));
    while (!label.empty() && label.back() == ' ') label.pop_back();
    auto old = entry.label;
    entry.label = label.empty() ? std::nullopt : std::optional<std::string>(label);
    if (LabelBytes(copy.entries) > zorfil::kMaxLabelBytes) {
      entry.label = old;
      ErrMsg(28);
      return 1;
    }
  }
  copy.changed = true;
  return 0;
}

int CopyTextValues(AlphaCopy& copy, const zorfil::DataFile& file, int from) {
  const auto& source = textTableOf(file, from);
  int copied = 0;
  for (const auto& e : source) {
    if (copy.entries.size() >= kMaxEntries) break;
    bool present = std::any_of(copy.entries.begin(), copy.entries.end(),
                               [&](const zorfil::TextValue& t) { return t.text == e.text && sameCode(t, e); });
    // A text or a code taken by another entry would make the table ambiguous.
    bool clash = otherWith(copy.entries, std::string::npos, e, true) != std::string::npos ||
                 otherWith(copy.entries, std::string::npos, e, false) != std::string::npos;
    if (present || clash) continue;
    zorfil::TextValue added = e;
    if (added.label && LabelBytes(copy.entries) + 45 > zorfil::kMaxLabelBytes - 1) added.label.reset();
    copy.entries.push_back(added);
    ++copied;
  }
  if (copied == 0) ErrMsg(29);
  else copy.changed = true;
  return copied;
}

int TextValuesFromCaseNames(AlphaCopy& copy, const zorfil::DataFile& file) {
  int added = 0;
  for (std::int32_t c = 1; c <= file.cases && copy.entries.size() < kMaxEntries; ++c) {
    std::string name;
    if (NameFromText(file.caseName(c), name) != 0) continue;
    zorfil::TextValue probe = newEntry(NextFreeCode(copy.entries), name);
    if (otherWith(copy.entries, std::string::npos, probe, true) != std::string::npos) continue;
    copy.entries.push_back(probe);
    ++added;
  }
  if (added > 0) copy.changed = true;
  return added;
}

int ReplaceTextValues(const AlphaCopy& copy) {
  auto& file = DM().file;
  auto before = file;
  auto& var = file.variables.at(static_cast<std::size_t>(copy.variable - 1));
  var.textValues = copy.entries;
  SortEntries(var.textValues, 0);
  var.sharedTable = 0;  // the variable now has its own table
  if (WriteWorkFile() != 0) {
    file = std::move(before);
    return 1;
  }
  MarkChanged();
  return 0;
}

namespace {

constexpr int kF2 = 0x3C00, kF9 = 0x4300, kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100,
              kCtrlPgUp = 0x8400, kCtrlPgDn = 0x7600, kLeftKey = 0x4B00, kRightKey = 0x4D00, kHome = 0x4700,
              kEnd = 0x4F00, kDel = 0x5300, kAltN = 0x3100, kAltA = 0x1E00, kAltD = 0x2000, kAltP = 0x1900,
              kAltC = 0x2E00, kAltG = 0x2200, kCtrlN = 14, kCtrlA = 1;

struct Window {
  AlphaCopy copy;
  bool edit = false;
  int first = 0, row = 0, column = 0;
  int width = 8, decimals = 2;
};

int cellColumn(int column) {
  return column == 0 ? kTextColumn : column == 1 ? kCodeColumn : kLabelColumn;
}

std::string codeText(const Window& w, const zorfil::Value& code) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", w.width, w.decimals, code.toDouble());
  return text;
}

void draw(const Window& w, const std::string& name) {
  NORMAL();
  std::string title = " Alphanumeric values for variable " + name + " ";
  CUPST(kTop - 1, kLeft + 2, static_cast<int>(title.size()), title.c_str());
  CUPST(kTop, kTextColumn, 8, "Alphanum");
  CUPST(kTop, kCodeColumn, 7, "Numeric");
  CUPST(kTop, kLabelColumn, 11, "Value label");
  CUPST(kTop + kRows + 2, kLeft + 2, 11, " F9 - Help ");
  for (int r = 0; r < kRows; ++r) {
    std::size_t i = static_cast<std::size_t>(w.first + r);
    std::string line(kWidth - 4, ' ');
    if (i < w.copy.entries.size()) {
      const auto& e = w.copy.entries[i];
      std::string cells[3] = {e.text, codeText(w, e.code), e.label.value_or("")};
      for (int k = 0; k < 3; ++k) {
        int at = cellColumn(k) - kTextColumn;
        line.replace(static_cast<std::size_t>(at), std::min(cells[k].size(), line.size() - static_cast<std::size_t>(at)),
                     cells[k].substr(0, line.size() - static_cast<std::size_t>(at)));
      }
    }
    if (w.first + r == w.row) SETTT2(); else NORMAL();
    CUPST(kTop + 1 + r, kTextColumn, static_cast<int>(line.size()), line.c_str());
  }
  NORMAL();
}

// Edits the current cell, starting with firstKey when it is a typed character.
void editCell(Window& w, int firstKey, bool adding) {
  auto i = static_cast<std::size_t>(w.row);
  if (i >= w.copy.entries.size()) return;
  const auto& e = w.copy.entries[i];
  int screenRow = kTop + 1 + (w.row - w.first), at = cellColumn(w.column);
  if (w.column == 1) {
    double x = e.code.toDouble();
    if (NumberEdit(screenRow, at, firstKey, 10, x)) {
      char text[64];
      std::snprintf(text, sizeof text, "%.17g", x);
      StoreCell(w.copy, i, 1, text, adding);
    }
    return;
  }
  std::string text = w.column == 0 ? e.text : e.label.value_or("");
  int length = w.column == 0 ? zorfil::kTextLength : zorfil::kLabelKept;
  if (FieldEdit(screenRow, at, firstKey, text, length)) StoreCell(w.copy, i, w.column, text, adding);
}

// A new entry at the end: the user fills the text or code, then the other one, then the label.
void addRow(Window& w) {
  if (AddEntry(w.copy) != 0) return;
  w.row = static_cast<int>(w.copy.entries.size()) - 1;
  w.first = std::max(0, w.row - kRows + 1);
  int start = w.column == 1 ? 1 : 0;
  for (int k : {start, 1 - start, 2}) {
    w.column = k;
    draw(w, "");
    editCell(w, ReadKey(), true);  // a new edit: the first key typed replaces the offer
  }
}

// Browse mode: the current cell in full until a key.
void viewCell(const Window& w, const zorfil::TextValue& e) {
  std::string text = w.column == 0 ? e.text : w.column == 1 ? codeText(w, e.code) : e.label.value_or("");
  CADREC(20, 10, 46, 3, 1);
  CUPST(21, 12, static_cast<int>(text.size()), text.c_str());
  ReadKey();
  RETRSC();
}

int chooseVariable() {
  static const char kPrompt[] = "Copy alphanumerics from:";
  CADREC(20, 10, 56, 3, 1);  // room for the picker
  CUPST(21, 12, static_cast<int>(sizeof kPrompt - 1), kPrompt);
  int n = 0;
  int ok = VariablePicker(21, 12 + static_cast<int>(sizeof kPrompt), n);
  RETRSC();
  return ok ? n : 0;
}

}  // namespace

int AlphaManager(int j, bool edit) {
  const auto& file = DM().file;
  if (j < 1 || j > static_cast<int>(file.variables.size())) return 1;
  const auto& var = file.variables[static_cast<std::size_t>(j - 1)];
  Window w;
  w.edit = edit;
  w.copy.variable = j;
  w.copy.entries = textTableOf(file, j);
  w.width = std::min<int>(var.columnWidth, 20);
  w.decimals = std::min<int>(var.decimals, w.width);
  if (!edit && w.copy.entries.empty()) {
    ErrMsg(20);
    return 0;
  }
  std::string name = var.name.substr(var.name.find_first_not_of(' ') == std::string::npos ? 0 : var.name.find_first_not_of(' '));
  SheetKeys sheetKeys(kTextValuesHelpPage);
  CADREC(kTop - 1, kLeft, kWidth, kRows + 4, 1);
  int result = 0;
  for (;;) {
    int count = static_cast<int>(w.copy.entries.size());
    w.row = std::clamp(w.row, 0, std::max(count - 1, 0));
    w.first = std::clamp(w.first, std::max(0, w.row - kRows + 1), w.row);
    draw(w, name);
    int key = ReadKey();
    if (key == 27) {
      if (w.copy.changed && !ConfirmMsg(3)) continue;
      break;
    }
    if (key == 13) {
      if (!w.copy.changed) break;
      if (!ConfirmMsg(4)) continue;
      result = ReplaceTextValues(w.copy) == 0 ? 2 : 1;
      break;
    }
    switch (key) {
      case kUp: --w.row; continue;
      case kDown:
        if (edit && w.row >= count - 1) addRow(w);
        else ++w.row;
        continue;
      case kPgUp: w.row -= kRows; w.first -= kRows; continue;
      case kPgDn: w.row += kRows; w.first += kRows; continue;
      case kCtrlPgUp: w.row = 0; continue;
      case kCtrlPgDn: w.row = count - 1; continue;
      case kLeftKey: w.column = (w.column + 2) % 3; continue;
      case kRightKey: w.column = (w.column + 1) % 3; continue;
      case kHome: w.column = 0; continue;
      case kEnd: w.column = 2; continue;
      case kF9: SheetHelp(HelpSheet::TextValues); continue;
      case kAltN: case kCtrlN: case kAltA: case kCtrlA: {
        int mode = key == kAltN ? 0 : key == kCtrlN ? 1 : key == kAltA ? 2 : 3;
        CADREC(12, 36, 8, 3, 1);
        CUPST(13, 37, 6, " WAIT ");
        SortEntries(w.copy.entries, mode);
        RETRSC();
        continue;
      }
      default: break;
    }
    auto i = static_cast<std::size_t>(w.row);
    if (!edit) {
      if ((key == kF2 || key == ' ') && i < w.copy.entries.size()) viewCell(w, w.copy.entries[i]);
      continue;
    }
    if (key == kF2 || key == ' ') {
      editCell(w, 0, false);
    } else if (key == kDel) {
      if (i < w.copy.entries.size() && ConfirmMsg(5)) {
        w.copy.entries.erase(w.copy.entries.begin() + static_cast<std::ptrdiff_t>(i));
        w.copy.changed = true;
      }
    } else if (key == kAltD) {
      if (ConfirmMsg(6)) {
        w.copy.entries.clear();
        w.copy.changed = true;
      }
    } else if (key == kAltP) {
      addRow(w);
    } else if (key == kAltC) {
      if (int from = chooseVariable()) CopyTextValues(w.copy, file, from);
    } else if (key == kAltG) {
      TextValuesFromCaseNames(w.copy, file);
    } else if (key > ' ' && key < 256) {
      editCell(w, key, false);
    }
  }
  RETRSC();
  return result;
}

}  // namespace zor::datmgmt
