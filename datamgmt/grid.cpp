#include "datamgmt/grid.h"

#include <algorithm>
#include <new>
#include <bit>
#include <cmath>
#include <cstring>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/qvqlwin.h"
#include "datamgmt/lineed.h"
#include "datamgmt/sheethelp.h"
#include "datamgmt/sort.h"
#include "datamgmt/txtval.h"
#include "datamgmt/varcmd.h"
#include "library/conv.h"
#include "library/editln.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::datmgmt {

namespace {
constexpr int kFirstRow = 7;

int digits(std::int32_t n) { return static_cast<int>(std::to_string(std::max(n, 1)).size()); }

int caseColumnWidth(const zorfil::DataFile& f, int options) {
  return options & kOptCaseNames ? std::max(f.caseNameLength, 2) : digits(f.cases);
}

int lastRow() { return LINEND(0) - 1; }
int visibleRows() { return std::max(lastRow() - kFirstRow + 1, 1); }
// The data sheet's rows start a line lower with split names (their second header row).
int dataFirstRow() { return kFirstRow + ((gridView().options & kOptSplitNames) ? 1 : 0); }
int dataRows() { return std::max(lastRow() - dataFirstRow() + 1, 1); }

// Variables from the first shown one that fit in the 80 columns.
int columnsShown(const zorfil::DataFile& f, const GridView& g) {
  int column = 2 + caseColumnWidth(f, g.options) + 1;
  int n = 0;
  for (int j = g.firstVariable; j < static_cast<int>(f.variables.size()); ++j) {
    column += columnWidth(f, j, g.options) + 1;
    if (column > 81) break;
    ++n;
  }
  return std::max(n, 1);
}

// Keeps the current cell inside the file and on the page.
void bound(const zorfil::DataFile& f, GridView& g) {
  int v = static_cast<int>(f.variables.size());
  if (g.currentVariable >= v || g.currentVariable < 0) g.currentVariable = g.firstVariable = 0;
  if (g.currentCase >= f.cases || g.currentCase < 0) g.currentCase = g.firstCase = 0;
  if (g.currentVariable < g.firstVariable) g.firstVariable = g.currentVariable;
  while (g.currentVariable >= g.firstVariable + columnsShown(f, g)) ++g.firstVariable;
  if (g.currentCase < g.firstCase) g.firstCase = g.currentCase;
  if (g.currentCase >= g.firstCase + dataRows()) g.firstCase = g.currentCase - dataRows() + 1;
}

std::string rightAligned(std::string text, int width) {
  auto w = static_cast<std::size_t>(width);
  if (text.size() > w) text.resize(w);
  return std::string(w - text.size(), ' ') + text;
}

void put(int row, int column, const std::string& text) {
  if (column > 80) return;
  std::string cut = text.substr(0, static_cast<std::size_t>(81 - column));
  CUPST(row, column, static_cast<int>(cut.size()), cut.c_str());
}

std::string trimmedName(const std::string& name) {
  std::size_t a = name.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return name.substr(a, static_cast<std::size_t>(TrimLen(name.c_str(), static_cast<int>(name.size()))) - a);
}

// The top frame with the mode, the " File: " line and the rules around the header rows (the
// lower one on ruleRow).
void drawFrame(int options, int ruleRow = kFirstRow - 1) {
  int rows = LINEND(0);
  NORMAL();
  CLSSUB(1, 1, 80, rows);
  CADRE(1, 1, 80, rows, 1);  // its bottom lies under the status line
  std::string mode = options & kOptEdit ? " EDIT" : " BROWSE";
  static const char kArrows[] = {'\x1A', '\x1B', '\x19', '\x18'};  // right, left, down, up
  int direction = gridView().autoMove;
  if (direction > 0 && direction < 5) mode += std::string("; Auto move ") + kArrows[direction - 1];
  if (options & kOptBlock) mode += "; Block:ON";
  mode += ' ';
  put(1, 80 - static_cast<int>(mode.size()), mode);
  HLINE(CHARAC[0][6], CHARAC[0][1], CHARAC[0][7], 3, 1, 80);
  HLINE(CHARAC[0][6], CHARAC[0][1], CHARAC[0][7], ruleRow, 1, 80);
  const auto& f = DM().file;
  FileLine(static_cast<int>(f.variables.size()), f.cases, f.width);
}

void drawStatus(const zorfil::DataFile& f, int options) {
  NORMAL();
  std::string name = currentName().substr(currentName().find_last_of("/\\:") + 1);
  std::string status = " File: " + name + "  " + countsText(f);
  std::string right = options & kOptEdit ? "<cr>-OK  <esc>-abandon  F9-Help " : "<cr> or <esc>-exit   F9-Help ";
  status = zorfil::padded(status, 80 - right.size()) + right;
  SETIN3();
  put(LINEND(0), 1, status);
  NORMAL();
  HideCursor();
}
}  // namespace

CaseNumberSet& deletionMarks() {
  static CaseNumberSet marks;
  return marks;
}

CaseNumberSet& variableMarks() {
  static CaseNumberSet marks;
  return marks;
}

int DeleteMarkedCases(zorfil::DataFile& f, const CaseNumberSet& marks) {
  if (marks.size() == 0) return 0;
  // The kept records close up in place: no second copy of a large file.
  const auto length = static_cast<std::size_t>(f.recordLength());
  std::uint8_t* records = f.records.data();
  std::size_t to = 0;
  std::int32_t left = 0;
  for (std::int32_t c = 1; c <= f.cases; ++c) {
    if (marks.test(c)) continue;
    const std::size_t from = static_cast<std::size_t>(c - 1) * length;
    if (from != to) std::memmove(records + to, records + from, length);
    to += length;
    ++left;
  }
  int removed = f.cases - left;
  f.records.resize(to);
  f.cases = left;
  return removed;
}

GridView& gridView() {
  static GridView view;
  return view;
}

void resetGridView() {
  gridView() = GridView{};
  deletionMarks().clear();
  variableMarks().clear();
}

int columnWidth(const zorfil::DataFile& f, int j, int options) {
  int width = f.variables[static_cast<std::size_t>(j)].columnWidth;
  if (options & kOptFullNames) width = std::max(width, options & kOptSplitNames ? 4 : 8);
  return std::max(width, 1);
}

std::string cellText(const zorfil::DataFile& f, std::int32_t c, int j, int width, int options) {
  const auto& var = f.variables[static_cast<std::size_t>(j)];
  zorfil::Value value = f.value(c, j + 1);
  if (zorfil::isMissing(value, var.missing)) return std::string(static_cast<std::size_t>(width), ' ');
  const auto& table = textTableOf(f, j + 1);
  if ((options & kOptTextValues) && !table.empty() && value.specialCode() == 0 && !value.isInvalid()) {
    auto sorted = zorfil::sortedTextValues(table);
    auto code = zorfil::Value::ofFloat(static_cast<float>(value.toDouble()));
    if (const auto* t = zorfil::findByCode(sorted, code)) return rightAligned(trimmedName(t->text), width);
  }
  double x = value.width() == 8 ? std::bit_cast<double>(value.bits())
                                : dblen(std::bit_cast<float>(static_cast<std::uint32_t>(value.bits())));
  return rightAligned(formatReal(x, width, var.decimals), width);
}

std::string countsText(const zorfil::DataFile& f) {
  return std::to_string(f.variables.size()) + "v * " + std::to_string(f.cases) + "c /" + (f.width == 4 ? "N" : "E");
}

int GridScreen() {
  const auto& f = DM().file;
  if (ZOR().dataFileState != 3 || f.variables.empty()) return 1;
  auto& g = gridView();
  if (f.caseNameLength == 0) g.options &= ~kOptCaseNames;
  if (!(g.options & kOptCaseNames) || !(g.options & kOptEdit)) g.onCaseName = false;
  bound(f, g);
  drawFrame(g.options, dataFirstRow() - 1);

  int caseWidth = caseColumnWidth(f, g.options);
  if (g.options & kOptCaseNames)
    put(5, 2, rightAligned(f.caseNameLength <= 3 ? "C." : f.caseNameLength <= 8 ? "CASE" : "CASE NAME", caseWidth));
  int shown = columnsShown(f, g);
  int column = 2 + caseWidth + 1;
  for (int k = 0; k < shown && g.firstVariable + k < static_cast<int>(f.variables.size()); ++k) {
    int j = g.firstVariable + k;
    int width = columnWidth(f, j, g.options);
    if (j == g.currentVariable) SETTT2(); else NORMAL();
    put(4, column, rightAligned(std::to_string(j + 1), width));
    std::string name = trimmedName(f.variables[static_cast<std::size_t>(j)].name);
    auto w = static_cast<std::size_t>(width);
    put(5, column, rightAligned(name.substr(0, w), width));
    if ((g.options & kOptSplitNames) && name.size() > w) put(6, column, rightAligned(name.substr(w, w), width));
    NORMAL();
    for (int r = 0; r < dataRows() && g.firstCase + r < f.cases; ++r) {
      std::int32_t c = g.firstCase + r + 1;
      bool current = j == g.currentVariable && c - 1 == g.currentCase && !g.onCaseName;
      bool inBlock = g.blockFirstCase >= 0 && c - 1 >= g.blockFirstCase && c - 1 <= g.blockLastCase &&
                     j >= g.blockFirstVariable && j <= g.blockLastVariable;
      if (current) REVERS(); else if (inBlock) SETTT2(); else NORMAL();
      bool marked = (g.options & kOptEdit) && (deletionMarks().test(c) || variableMarks().test(j + 1));
      put(dataFirstRow() + r, column, marked ? std::string(static_cast<std::size_t>(width), '-') : cellText(f, c, j, width, g.options));
    }
    NORMAL();
    column += width + 1;
  }
  for (int r = 0; r < dataRows() && g.firstCase + r < f.cases; ++r) {
    std::int32_t c = g.firstCase + r + 1;
    std::string left = g.options & kOptCaseNames ? zorfil::padded(f.caseName(c), static_cast<std::size_t>(caseWidth))
                                                 : rightAligned(std::to_string(c), caseWidth);
    if (c - 1 == g.currentCase) {
      if (g.onCaseName) REVERS(); else SETTT2();
    } else {
      NORMAL();
    }
    put(dataFirstRow() + r, 2, left);
  }
  drawStatus(f, g.options);
  return 0;
}

namespace {
// The movement and display keys both modes share; false for another key.
bool viewKey(int key) {
  auto& g = gridView();
  const auto& f = DM().file;
  int page = dataRows();
  switch (key) {
    case scan::Up: --g.currentCase; break;
    case scan::Down: ++g.currentCase; break;
    case scan::Left: --g.currentVariable; break;
    case scan::Right: ++g.currentVariable; break;
    case scan::PgUp: g.currentCase -= page; g.firstCase -= page; break;
    case scan::PgDn: g.currentCase += page; g.firstCase += page; break;
    case scan::Home: g.currentVariable = 0; break;
    case scan::End: g.currentVariable = static_cast<int>(f.variables.size()) - 1; break;
    case scan::F1:
    case 0x19: g.options ^= kOptTextValues; break;  // F1, Alt+P
    case 0x3E:
    case 0x12:  // F4, Alt+E
      if (f.caseNameLength == 0) {
        ErrMsg(g.options & kOptEdit ? 57 : 40);  // the manager (Alt+G) makes them
      } else {
        g.options ^= kOptCaseNames;
      }
      break;
    case 0x42:
    case 0x21: g.options ^= kOptFullNames; break;   // F8, Alt+F
    case 0x41:
    case 0x17: g.options ^= kOptSplitNames; break;  // F7, Alt+I
    case 0x3F:
    case 0x26: SETSCR(ScreenLines() == 25 ? 1 : 0); break;  // F5, Alt+L: 43/50 lines
    default: return false;
  }
  g.currentCase = std::clamp<std::int32_t>(g.currentCase, 0, std::max(f.cases - 1, 0));
  g.firstCase = std::clamp<std::int32_t>(g.firstCase, 0, g.currentCase);
  g.firstCase = std::min(g.firstCase, std::max(f.cases - page, 0));  // the last page stays full
  g.currentVariable = std::clamp(g.currentVariable, 0, static_cast<int>(f.variables.size()) - 1);
  return true;
}

// After an entry the cursor moves on in the auto-move direction.
void autoMove() {
  constexpr int kStep[] = {0, scan::Right, scan::Left, scan::Down, scan::Up};
  int direction = gridView().autoMove;
  if (direction > 0 && direction < 5) viewKey(kStep[direction]);
}

constexpr int kAltM = 0x32, kAltN = 0x31, kAltS = 0x1F, kAltR = 0x13, kAltB = 0x30, kAltC = 0x2E, kAltX = 0x2D,
              kF2 = 0x3C, kF3 = 0x3D, kF10 = 0x44, kCtrlJ = 10,
              kAltA = 0x1E, kAltD = 0x20, kAltU = 0x16, kAltO = 0x18, kAltG = 0x22, kAltQ = 0x10, kAltV = 0x2F, kAltJ = 0x24,
              kCtrlA = 1, kCtrlD = 4, kCtrlI = 9, kCtrlO = 15, kCtrlT = 20, kCtrlU = 21;

// Screen position of the current cell.
void cellPosition(const zorfil::DataFile& f, const GridView& g, int& row, int& column) {
  row = dataFirstRow() + (g.currentCase - g.firstCase);
  column = 2 + caseColumnWidth(f, g.options) + 1;
  for (int j = g.firstVariable; j < g.currentVariable; ++j) column += columnWidth(f, j, g.options) + 1;
}

// The text the cell editor starts with: the number, or the text value while they are shown.
std::string editText(const zorfil::DataFile& f, std::int32_t c, int j, int options) {
  const auto& var = f.variables[static_cast<std::size_t>(j)];
  zorfil::Value value = f.value(c, j + 1);
  if (zorfil::isMissing(value, var.missing) || value.specialCode() != 0 || value.isInvalid()) return {};
  std::string text = cellText(f, c, j, 40, options);
  return text.substr(text.find_first_not_of(' '));
}
// Enter or Esc on an edit sheet: true when the sheet ends, with its result. Esc puts the
// file as it was before back after " Abandon changes?"; Enter writes the work file after
// " O.K.?".
bool sheetEnd(int key, bool changed, zorfil::DataFile& before, int& result) {
  if (key == 27) {
    if (changed && !ConfirmMsg(3)) return false;
    DM().file = std::move(before);
    result = 0;
  } else if (key == 13) {
    auto& f = DM().file;
    const int v = static_cast<int>(f.variables.size());
    if (variableMarks().size() >= static_cast<std::size_t>(v) && v > 0) {
      ErrMsg(12);  // a file keeps one variable at least
      return false;
    }
    if (changed && !ConfirmMsg(4)) return false;
    DeleteMarkedCases(f, deletionMarks());
    if (variableMarks().size() > 0) {
      std::vector<bool> keep(static_cast<std::size_t>(v), true);
      for (int j = 1; j <= v; ++j) keep[static_cast<std::size_t>(j - 1)] = !variableMarks().test(j);
      f = CopyWithVariables(f, keep);
    }
    result = changed ? WriteWorkFile() : 0;
  } else {
    return false;
  }
  deletionMarks().clear();
  variableMarks().clear();
  if (ScreenLines() != 25) SETSCR(0);  // the menu comes back on 25 lines
  gridView().options &= ~kOptEdit;
  GridScreen();  // the data sheet as it now is, in browse mode
  return true;
}
// The block spans the anchor and the cursor while marking is on.
void followBlock(GridView& g) {
  if (!(g.options & kOptBlock)) return;
  g.blockFirstVariable = std::min(g.anchorVariable, g.currentVariable);
  g.blockLastVariable = std::max(g.anchorVariable, g.currentVariable);
  g.blockFirstCase = std::min(g.anchorCase, g.currentCase);
  g.blockLastCase = std::max(g.anchorCase, g.currentCase);
}

// "Block operation: " with its choices; blank steps, Enter runs the shown one, Esc -1.
int chooseBlockOperation() {
  static const char* const kChoices[] = {"DELETE", "COPY to cursor", "MOVE to cursor", "TRANSPOSE"};
  constexpr int kRow = 10, kColumn = 20;
  static const char kTitle[] = "Block operation: ";
  CADREC(kRow - 1, kColumn, 40, 3, 1);
  int choice = 0;
  for (;;) {
    std::string shown = zorfil::padded(std::string(kTitle) + kChoices[choice], 36);
    CUPST(kRow, kColumn + 2, static_cast<int>(shown.size()), shown.c_str());
    int key = ReadKey();
    if (key == 27 || key == 13) {
      RETRSC();
      return key == 27 ? -1 : choice;
    }
    if (key == ' ') choice = (choice + 1) % 4;
  }
}

// "Jump to variable:" (Ctrl+J) or "Jump to case:" (Alt+J) by number, or by name after F1;
// message 12 for a number out of range, 13 for an unknown name.
void jumpTo(bool toCase) {
  auto& g = gridView();
  const auto& f = DM().file;
  constexpr int kRow = 10, kColumn = 20;
  const int length = toCase ? zorfil::kMaxCaseName : zorfil::kNameLength;
  const char* title = toCase ? "Jump to case:" : "Jump to variable:";
  const int count = toCase ? f.cases : static_cast<int>(f.variables.size());
  auto nameOf = [&](std::int32_t k) {
    return toCase ? f.caseName(k + 1) : f.variables[static_cast<std::size_t>(k)].name;
  };
  bool byName = false;
  std::string text;
  CADREC(kRow - 1, kColumn, 44, 3, 1);
  for (;;) {
    CUPST(kRow - 1, kColumn + 2, 22, byName ? " F1:search for number " : " F1:search for name   ");
    CUPST(kRow, kColumn + 2, static_cast<int>(std::strlen(title)), title);
    std::string field = zorfil::padded(text, static_cast<std::size_t>(length));
    int cursor = 0;
    int key = LineEdit(true, 0, cursor, kRow, kColumn + 20, field.data(), length);
    std::replace(field.begin(), field.end(), '\0', ' ');
    text = field.substr(0, field.find_last_not_of(' ') + 1);
    if (key == 27) break;
    if (key == scan::F1 * kExtended) {
      byName = !byName;
      continue;
    }
    if (key != 13) continue;
    std::int32_t found = -1;
    if (!byName) {
      auto n = parseInt(text);
      if (!n || *n < 1 || *n > count) {
        ErrMsg(12);
        continue;
      }
      found = *n - 1;
    } else {
      const std::string wanted = zorfil::padded(text, static_cast<std::size_t>(toCase ? f.caseNameLength : length));
      for (std::int32_t k = 0; k < count && found < 0; ++k)
        if (SameName(nameOf(k), wanted, static_cast<int>(wanted.size())) == 0) found = k;
      if (found < 0 || wanted.empty()) {
        ErrMsg(13);
        continue;
      }
    }
    if (toCase) {
      g.currentCase = found;
      g.firstCase = std::min(found, std::max(f.cases - dataRows(), 0));  // the last page stays full
    } else {
      g.currentVariable = found;
    }
    break;
  }
  RETRSC();
}

// A typed number as a value of the file: 0, 1 after " Too big number.", -1 for no number.
int numberValue(const zorfil::DataFile& f, const std::string& text, zorfil::Value& result) {
  auto x = parseReal(text);
  if (!x) return -1;
  if (std::fabs(*x) > 1e15) {
    ErrMsg(95);
    return 1;
  }
  result = zorfil::Value::ofDouble(*x, f.width);
  return 0;
}

// A value typed in a framed box behind its title; false on Esc.
bool askValue(const char* title, std::string& text, int length = 25) {
  constexpr int kRow = 10;
  int n = static_cast<int>(std::strlen(title));
  int width = n + length + 4;
  int column = (80 - width) / 2 + 1;
  CADREC(kRow - 1, column, width, 3, 1);
  CUPST(kRow, column + 1, n, title);
  int typed = FieldEdit(kRow, column + 1 + n, 0, text, length);
  RETRSC();
  return typed != 0;
}

// "How many cases do you wish to add: "; the new cases, blank-named and missing, at the end.
bool addCases() {
  auto& f = DM().file;
  constexpr std::int32_t kMost = 1000000;  // one entry's worth, so that memory holds out
  std::string text;
  for (;;) {
    if (!askValue("How many cases do you wish to add: ", text, 8)) return false;
    auto n = parseInt(text);
    if (!n) {
      ErrMsg(54);
    } else if (*n < 1 || *n > kMost) {
      ErrMsg(12);
    } else {
      for (std::int32_t k = 0; k < *n; ++k) f.addCase();
      return true;
    }
  }
}

// The code the sought text stands for: a number, or a text value of variable j.
int soughtValue(const zorfil::DataFile& f, int j, const std::string& text, zorfil::Value& result, bool& anyVariable) {
  anyVariable = true;
  if (int number = numberValue(f, text, result); number >= 0) return number;
  if (text.empty() || text.size() > 8) {
    ErrMsg(32);
    return 1;
  }
  anyVariable = false;  // a code means this text only in its own variable
  auto sorted = zorfil::sortedTextValues(textTableOf(f, j + 1));
  const zorfil::TextValue* found = zorfil::findByText(sorted, zorfil::padded(text, 8));
  if (!found) {
    ErrMsg(31);
    return 1;
  }
  result = zorfil::Value::ofDouble(found->code.toDouble(), f.width);
  return 0;
}
}  // namespace

int SearchCells(bool replace, bool& changed) {
  auto& g = gridView();
  auto& f = DM().file;
  std::string text;
  zorfil::Value sought, replacement;
  bool anyVariable = true;
  for (;;) {
    if (!askValue(" Search for: ", text)) return 1;
    if (soughtValue(f, g.currentVariable, text, sought, anyVariable) == 0) break;
  }
  int home = g.currentVariable;
  if (replace) {
    std::string with;
    for (;;) {
      if (!askValue(" Replace with: ", with)) return 1;
      if (CellValue(f, home, with, replacement) == 0) break;
    }
  }
  // Case by case from the cell after the current one; a text value only in its variable.
  int v = static_cast<int>(f.variables.size());
  bool found = false;
  const std::int32_t startCase = g.currentCase;
  for (std::int32_t c = startCase; c < f.cases; ++c) {
    for (int j = c == startCase ? home + 1 : 0; j < v; ++j) {
      if ((!anyVariable && j != home) || !(f.value(c + 1, j + 1) == sought)) continue;
      found = true;
      g.currentCase = c;
      g.currentVariable = j;
      GridScreen();
      if (replace) {
        int answer = AskSave(2);
        if (answer == -1) return 0;
        if (answer == 1) {
          f.setValue(c + 1, j + 1, replacement);
          changed = true;
          GridScreen();
        }
      } else if (!ConfirmMsg(8)) {
        return 0;
      }
    }
  }
  if (!found) ErrMsg(31);
  return 0;
}


int BlockOperation(int operation) {
  auto& g = gridView();
  auto& f = DM().file;
  if (g.blockFirstCase < 0) {
    ErrMsg(42);
    return 1;
  }
  const int v0 = g.blockFirstVariable, v1 = g.blockLastVariable;
  const std::int32_t c0 = g.blockFirstCase, c1 = g.blockLastCase;
  const int columns = v1 - v0 + 1;
  const std::int32_t rows = c1 - c0 + 1;
  auto missing = [&](int j) { return f.variables[static_cast<std::size_t>(j)].missing; };
  if (operation == 0) {
    if (!ConfirmMsg(1)) return 1;
    for (std::int32_t c = c0; c <= c1; ++c)
      for (int j = v0; j <= v1; ++j) f.setValue(c + 1, j + 1, missing(j));
    return 0;
  }
  if (operation == 3) {
    if (rows != columns) {
      ErrMsg(22);
      return 1;
    }
    if (!ConfirmMsg(21)) return 1;
    for (int i = 0; i < columns; ++i)
      for (int k = i + 1; k < columns; ++k) {
        zorfil::Value a = f.value(c0 + i + 1, v0 + k + 1), b = f.value(c0 + k + 1, v0 + i + 1);
        f.setValue(c0 + i + 1, v0 + k + 1, b);
        f.setValue(c0 + k + 1, v0 + i + 1, a);
      }
    return 0;
  }
  const int d0 = g.currentVariable;
  const std::int32_t e0 = g.currentCase;
  if (d0 == v0 && e0 == c0) {
    ErrMsg(92);
    return 1;
  }
  if (d0 + columns > static_cast<int>(f.variables.size()) || e0 + rows > f.cases) {
    ErrMsg(23);
    return 1;
  }
  if (d0 <= v1 && d0 + columns - 1 >= v0 && e0 <= c1 && e0 + rows - 1 >= c0) {
    ErrMsg(24);
    return 1;
  }
  if (!ConfirmMsg(operation == 1 ? 19 : 20)) return 1;
  // A missing value stays missing: it takes the missing-data code of its new variable.
  for (std::int32_t r = 0; r < rows; ++r)
    for (int k = 0; k < columns; ++k) {
      zorfil::Value x = f.value(c0 + r + 1, v0 + k + 1);
      if (zorfil::isMissing(x, missing(v0 + k))) x = missing(d0 + k);
      f.setValue(e0 + r + 1, d0 + k + 1, x);
      if (operation == 2) f.setValue(c0 + r + 1, v0 + k + 1, missing(v0 + k));
    }
  return 0;
}

double NextFreeCode(const std::vector<zorfil::TextValue>& table) {
  if (table.empty()) return 1;
  double largest = table.front().code.toDouble();
  for (const auto& t : table) largest = std::max(largest, t.code.toDouble());
  return std::floor(largest + 1);
}

int NewTextValue(zorfil::DataFile& f, int owner, const std::string& text, zorfil::Value& code) {
  auto& var = f.variables[static_cast<std::size_t>(owner)];
  if (var.textValues.size() >= static_cast<std::size_t>(zorfil::kMaxTextValues)) {
    ErrMsg(28);
    return 1;
  }
  if (ConfirmMsg(2) != 1) return 1;
  // On the file line: the text and an entry field for its code, offered the next free code.
  const std::string prompt = " New text value: " + trimmedName(text) + "; numeric code: ";
  const int row = 2, column = 3 + static_cast<int>(prompt.size()), length = 16;
  double x = NextFreeCode(var.textValues);
  int result = 1;
  for (;;) {
    NORMAL();
    put(row, 2, zorfil::padded(prompt, 78));
    REVERS();
    put(row, column, std::string(static_cast<std::size_t>(length), ' '));
    put(row, column, formatFree(x, length, 14));
    JUMPXY(column, row);
    int first = ReadKey();  // a typed code replaces the one offered
    if (first == 27 || !NumberEdit(row, column, first, length, x)) break;
    NORMAL();
    zorfil::Value candidate = zorfil::Value::ofFloat(static_cast<float>(x));
    auto sorted = zorfil::sortedTextValues(var.textValues);
    if (zorfil::findByCode(sorted, candidate)) {
      ErrMsg(27);
      continue;
    }
    if (zorfil::addTextValue(var, candidate, text)) {
      ErrMsg(28);
      break;
    }
    code = candidate;
    result = 0;
    break;
  }
  NORMAL();
  FileLine(static_cast<int>(f.variables.size()), f.cases, f.width);
  return result;
}

int CellValue(zorfil::DataFile& f, int j, const std::string& text, zorfil::Value& result) {
  auto& var = f.variables[static_cast<std::size_t>(j)];
  if (text.empty()) {
    result = var.missing;
    return 0;
  }
  if (int number = numberValue(f, text, result); number >= 0) return number;
  // A text value of the variable's table (its own or the one it borrows): as stored, or in
  // the form every new text takes; a new one only after its dialogue.
  int owner = var.sharedTable > 0 ? var.sharedTable - 1 : j;
  auto sorted = zorfil::sortedTextValues(f.variables[static_cast<std::size_t>(owner)].textValues);
  const zorfil::TextValue* found = text.size() <= 8 ? zorfil::findByText(sorted, zorfil::padded(text, 8)) : nullptr;
  std::string key;
  if (!found && NameFromText(text, key) != 0) {
    ErrMsg(21);
    return 1;
  }
  if (!found) found = zorfil::findByText(sorted, key);
  zorfil::Value code;
  if (found) {
    code = found->code;
  } else if (NewTextValue(f, owner, key, code)) {
    return 1;
  }
  result = zorfil::Value::ofDouble(code.toDouble(), f.width);
  return 0;
}

namespace {
int specsLoop(bool nested, zorfil::DataFile& before, bool& changed);

// The case-name column of the edit sheet: Left from the first variable reaches it, Right
// leaves it; there a typed key, blank or F2 edits the current case's name. True when the
// key was taken.
bool caseNameKey(int key, bool& changed) {
  auto& g = gridView();
  auto& f = DM().file;
  if (!g.onCaseName) {
    if (key != scan::Left * kExtended || g.currentVariable != 0) return false;
    g.onCaseName = true;
    return true;
  }
  if (key == scan::Right * kExtended) {
    g.onCaseName = false;
    return true;
  }
  if (key == kF10 * kExtended || key == kAltV * kExtended) {
    ErrMsg(53);
    return true;
  }
  bool typed = key > ' ' && key < 127;
  if (!typed && key != ' ' && key != kF2 * kExtended) return false;
  const std::int32_t c = g.currentCase + 1;
  std::string name = f.caseName(c);
  name.erase(name.find_last_not_of(' ') + 1);
  REVERS();
  if (FieldEdit(dataFirstRow() + (g.currentCase - g.firstCase), 2, typed ? key : 0, name, f.caseNameLength)) {
    f.setCaseName(c, zorfil::padded(name, static_cast<std::size_t>(f.caseNameLength)));
    changed = true;
    autoMove();
  }
  NORMAL();
  return true;
}

// Alt+Q on the edit sheet: the manager stores into the work file as the sheet found it, and
// the table it stored joins both that state and the sheet's edits.
void alphaFromSheet(zorfil::DataFile& before, bool layoutChanged) {
  auto& dm = DM();
  const int j = gridView().currentVariable + 1;
  if (layoutChanged || before.variables.size() != dm.file.variables.size()) {
    ErrMsg(26);  // variables added or moved: Enter stores them first
    return;
  }
  zorfil::DataFile edits = std::move(dm.file);
  dm.file = before;
  if (AlphaManager(j, true) == 2) {
    before = dm.file;
    const auto& stored = dm.file.variables[static_cast<std::size_t>(j - 1)];
    edits.variables[static_cast<std::size_t>(j - 1)].textValues = stored.textValues;
    edits.variables[static_cast<std::size_t>(j - 1)].sharedTable = stored.sharedTable;
  }
  dm.file = std::move(edits);
}

// F10 or Alt+V on the edit sheet: the current variable's specifications, changed in memory.
bool specsFromData(bool& changed) {
  zorfil::DataFile unused;
  bool before = changed;
  specsLoop(true, unused, changed);
  gridView().options |= kOptEdit;
  return changed && !before;
}
}  // namespace

int BrowseData() {
  auto& g = gridView();
  g.options &= ~kOptEdit;
  SheetKeys sheetKeys(kDataHelpPage);
  for (;;) {
    if (GridScreen()) return 1;
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2 || (kind == 0 && key == 13)) {
      if (ScreenLines() != 25) SETSCR(0);
      return 0;
    }
    if (kind == 1 && key == scan::F9) {
      SheetHelp(HelpSheet::DataBrowse);
    } else if (kind == 0 && key == kCtrlJ) {
      jumpTo(false);
    } else if (kind == 1 && key == kAltJ) {
      jumpTo(true);
    } else if (kind == 1 && key == kAltQ) {
      AlphaManager(g.currentVariable + 1, false);
    } else if (kind == 1 && (key == kF10 || key == kAltV)) {
      BrowseSpecs();
      if (ScreenLines() != 25) SETSCR(0);
    } else if (kind == 1 && key == kAltS) {
      bool changed = false;
      SearchCells(false, changed);
    } else if (kind == 1) {
      viewKey(key);
    }
  }
}

namespace {
// The loaded file as it is before an edit sheet opens; message 10 when memory cannot hold a
// second copy of its records.
bool copyForUndo(const zorfil::DataFile& file, zorfil::DataFile& copy) {
  if (!RoomFor(static_cast<std::int64_t>(file.records.size()))) return false;
  try {
    copy = file;
  } catch (const std::bad_alloc&) {
    ErrMsg(10);
    return false;
  }
  return true;
}
}  // namespace

int EditData() {
  auto& g = gridView();
  auto& dm = DM();
  if (ZOR().dataFileState != 3 || dm.file.variables.empty()) return 1;
  zorfil::DataFile before;  // restored when the changes are abandoned
  if (!copyForUndo(dm.file, before)) return 1;
  bool changed = false, layoutChanged = false;  // layout: variables added or moved
  g.options |= kOptEdit;
  SheetKeys sheetKeys(kDataHelpPage);
  for (;;) {
    if (GridScreen()) {
      g.options &= ~kOptEdit;
      return 1;
    }
    auto& f = dm.file;
    int key = ReadKey();
    int result = 0;
    if (sheetEnd(key, changed, before, result)) return result;
    if (key == scan::F9 * kExtended) {
      SheetHelp(HelpSheet::DataEdit);
      continue;
    }
    if ((g.options & kOptCaseNames) && f.cases > 0 && caseNameKey(key, changed)) continue;
    if (key >= kExtended && viewKey(key / kExtended)) {
      followBlock(g);
      continue;
    }
    if (key == kCtrlJ || key == kAltJ * kExtended) {
      jumpTo(key != kCtrlJ);
      continue;
    }
    if ((key == kAltD * kExtended || key == kAltU * kExtended) && f.cases > 0) {  // mark or unmark the case
      if (key == kAltD * kExtended) deletionMarks().insert(g.currentCase + 1); else deletionMarks().remove(g.currentCase + 1);
      changed = true;
      continue;
    }
    if (key == kCtrlD || key == kCtrlU) {  // mark or unmark the variable
      if (key == kCtrlD) variableMarks().insert(g.currentVariable + 1); else variableMarks().remove(g.currentVariable + 1);
      changed = true;
      continue;
    }
    if (key == kCtrlA || key == kCtrlI || key == kCtrlO || key == kCtrlT || key == kAltO * kExtended ||
        key == kAltG * kExtended) {
      if (!deletionMarks().size() && !variableMarks().size()) {
        bool done = key == kCtrlA || key == kCtrlI ? AddVariablesCommand(key == kCtrlI)
                    : key == kCtrlO                 ? VariableRangeCommand()
                    : key == kCtrlT                 ? ShiftCommand()
                    : key == kAltO * kExtended      ? CaseRangeCommand()
                                                    : CaseNameManager();
        if (done) changed = true;
        if (done && (key == kCtrlA || key == kCtrlI || key == kCtrlO)) layoutChanged = true;
      } else {
        ErrMsg(26);  // cases or variables marked: the numbers would change under the marks
      }
      continue;
    }
    if (key == kAltQ * kExtended) {
      alphaFromSheet(before, layoutChanged);
      continue;
    }
    if (key == kF10 * kExtended || key == kAltV * kExtended) {
      if (specsFromData(changed) && !changed) changed = true;
      continue;
    }
    if (key == kAltA * kExtended) {
      if (addCases()) changed = true;
      continue;
    }
    if (key == kAltB * kExtended) {
      g.options ^= kOptBlock;
      g.anchorVariable = g.currentVariable;
      g.anchorCase = g.currentCase;
      followBlock(g);
      continue;
    }
    if (key == kAltC * kExtended) {
      g.options &= ~kOptBlock;
      g.blockFirstVariable = g.blockLastVariable = -1;
      g.blockFirstCase = g.blockLastCase = -1;
      continue;
    }
    if (key == kAltX * kExtended) {
      if (g.blockFirstCase < 0) {
        ErrMsg(42);
      } else if (int operation = chooseBlockOperation(); operation >= 0 && BlockOperation(operation) == 0) {
        changed = true;
      }
      continue;
    }
    if (key == kAltS * kExtended || key == kAltR * kExtended || key == kF3 * kExtended) {
      SearchCells(key != kAltS * kExtended, changed);
      continue;
    }
    if (key == kAltN * kExtended) {
      g.autoMove = (g.autoMove + 1) % 5;
      continue;
    }
    if (f.cases == 0) continue;
    std::int32_t c = g.currentCase + 1;
    int j = g.currentVariable;
    if (key == kAltM * kExtended) {
      f.setValue(c, j + 1, f.variables[static_cast<std::size_t>(j)].missing);
      changed = true;
      autoMove();
      continue;
    }
    bool typed = key > ' ' && key < 127;
    if (!typed && key != ' ' && key != kF2 * kExtended) continue;
    int row = 0, column = 0;
    cellPosition(f, g, row, column);
    int length = std::min(std::max(columnWidth(f, j, g.options), 8), 81 - column);
    std::string text = editText(f, c, j, g.options);
    REVERS();
    for (;;) {
      if (!FieldEdit(row, column, typed ? key : 0, text, length)) break;
      typed = false;
      zorfil::Value value;
      if (CellValue(f, j, text, value)) continue;
      f.setValue(c, j + 1, value);
      changed = true;
      autoMove();
      break;
    }
    NORMAL();
  }
}

std::string specsRow(const zorfil::DataFile& f, int j) {
  const auto& var = f.variables[static_cast<std::size_t>(j)];
  std::string md;
  zorfil::Value code = var.missing;
  if (code.specialCode() != 0 || code.isInvalid()) {
    md = "--";
  } else {
    md = formatFree(code.toDouble(), 20, 14);
    md.erase(md.find_last_not_of(' ') + 1);
  }
  std::string row = rightAligned(std::to_string(j + 1), 4) + "  " + zorfil::padded(trimmedName(var.name), 8) + "  " +
                    zorfil::padded(FmtSpec(var.columnWidth, var.decimals), 6) + "  " + zorfil::padded(md, 20) + "  " +
                    var.longLabel.substr(0, 40);
  return row;
}

namespace {
// The specifications sheet's rows, the current variable's row reversed; its first row back.
int drawSpecs(int first) {
  auto& g = gridView();
  const auto& f = DM().file;
  int v = static_cast<int>(f.variables.size());
  g.currentVariable = std::clamp(g.currentVariable, 0, v - 1);
  first = std::clamp(first, std::max(g.currentVariable - visibleRows() + 1, 0), g.currentVariable);
  drawFrame(g.options);
  put(5, 2, "  No  Name      Format  MD Code               Long Label");
  for (int r = 0; r < visibleRows() && first + r < v; ++r) {
    if (first + r == g.currentVariable) REVERS(); else NORMAL();
    std::string row = zorfil::padded(specsRow(f, first + r), 78);
    if ((g.options & kOptEdit) && variableMarks().test(first + r + 1)) row[4] = '-';  // marked for deletion
    put(kFirstRow + r, 2, row);
  }
  drawStatus(f, g.options);
  return first;
}

bool specsMove(int key) {
  auto& g = gridView();
  int v = static_cast<int>(DM().file.variables.size());
  switch (key) {
    case scan::Up: --g.currentVariable; break;
    case scan::Down: ++g.currentVariable; break;
    case scan::PgUp: g.currentVariable -= visibleRows(); break;
    case scan::PgDn: g.currentVariable += visibleRows(); break;
    case scan::Home: g.currentVariable = 0; break;
    case scan::End: g.currentVariable = v - 1; break;
    default: return false;
  }
  return true;
}

// The fields of a specifications row: name, format, missing-data code, long label.
constexpr int kSpecColumns[] = {8, 18, 26, 48};
constexpr int kSpecLengths[] = {8, 6, 20, 40};

// Edits field k of variable j; true when it changed.
bool editSpec(zorfil::DataFile& f, int j, int k, int row, int firstKey) {
  auto& var = f.variables[static_cast<std::size_t>(j)];
  int column = kSpecColumns[k];
  switch (k) {
    case 0: {
      std::string name = var.name;
      if (!NameEdit(row, column, firstKey, name) || name == var.name) return false;
      var.name = name;
      return true;
    }
    case 1: {
      int width = var.columnWidth, decimals = var.decimals;
      if (!FormatEdit(row, column, firstKey, width, decimals, kSpecLengths[1], 3)) return false;
      if (width == var.columnWidth && decimals == var.decimals) return false;
      var.columnWidth = static_cast<std::uint8_t>(width);
      var.decimals = static_cast<std::uint8_t>(decimals);
      return true;
    }
    case 2: {
      double code = var.missing.specialCode() == 0 && !var.missing.isInvalid() ? var.missing.toDouble() : 0;
      if (!NumberEdit(row, column, firstKey, kSpecLengths[2], code)) return false;
      zorfil::Value value = zorfil::Value::ofDouble(code, f.width);
      if (value == var.missing) return false;
      var.missing = value;
      return true;
    }
    default: {  // wider than the sheet's label column: edited in a box across the screen
      (void)row;
      std::string label = var.longLabel;
      if (!HeaderLineEdit(LINEND(4), " Long label: ", label, kSpecLengths[3], firstKey)) return false;
      label.erase(label.find_last_not_of(' ') + 1);
      if (label == var.longLabel) return false;
      var.longLabel = label;
      CheckFormula(label, j);
      return true;
    }
  }
}
}  // namespace

int BrowseSpecs() {
  auto& g = gridView();
  g.options &= ~kOptEdit;
  if (ZOR().dataFileState != 3 || DM().file.variables.empty()) return 1;
  int first = 0;
  SheetKeys sheetKeys(kSpecsHelpPage);
  for (;;) {
    first = drawSpecs(first);
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2 || (kind == 0 && key == 13)) return 0;
    if (kind == 1 && key == scan::F9) SheetHelp(HelpSheet::Specs);
    if (kind == 1) specsMove(key);
    if (kind == 0 && (DNCASE(key) == 'v' || DNCASE(key) == 'l')) Recalculate(g.currentVariable, DNCASE(key) == 'l');
  }
}

SpecDefaults& specDefaults() {
  static SpecDefaults defaults;
  return defaults;
}

namespace {
// " Variable defaults " (Alt+F): the format, missing-data code and long label that new
// variables of the specifications sheet and <Ctrl> F and <Ctrl> L take.
void defineDefaults(const zorfil::DataFile& f) {
  auto& d = specDefaults();
  constexpr int kTop = 8, kLeft = 10, kWidth = 62, kValue = kLeft + 18;
  CADREC(kTop, kLeft, kWidth, 5, 1);
  CUPST(kTop, kLeft + 2, 19, " Variable defaults ");
  for (;;) {
    ItemLine(kTop + 1, kLeft, kWidth, "f - Format:", kValue, FmtSpec(d.width, d.decimals));
    ItemLine(kTop + 2, kLeft, kWidth, "m - MD Code:", kValue, formatFree(d.missing, 20, 14));
    ItemLine(kTop + 3, kLeft, kWidth, "l - Long label:", kValue, d.longLabel.substr(0, kWidth - 20));
    int key = CommandKey();
    if (key == -1 || key == 13) break;
    REVERS();
    if (key == 'f') FormatEdit(kTop + 1, kValue, 0, d.width, d.decimals, 6, 3);
    if (key == 'm') NumberEdit(kTop + 2, kValue, 0, 20, d.missing);
    if (key == 'l') {
      std::string label = d.longLabel;
      if (HeaderLineEdit(LINEND(4), " Long label: ", label, kSpecLengths[3])) d.longLabel = label.substr(0, label.find_last_not_of(' ') + 1);
    }
    NORMAL();
  }
  RETRSC();
  (void)f;
}

// The defaults into field k (or, k < 0, every field but the name) of variable j; true when
// the variable changed.
bool applyDefaults(zorfil::DataFile& f, int j, int k) {
  const auto& d = specDefaults();
  auto& var = f.variables[static_cast<std::size_t>(j)];
  const zorfil::Variable old = var;
  if (k == 0) var.name = "  NEWVAR";
  if (k < 0 || k == 1) {
    var.columnWidth = static_cast<std::uint8_t>(d.width);
    var.decimals = static_cast<std::uint8_t>(d.decimals);
  }
  if (k < 0 || k == 2) var.missing = zorfil::Value::ofDouble(d.missing, f.width);
  if ((k == 3 || (k < 0 && !d.longLabel.empty())) && !var.isFormula()) var.longLabel = d.longLabel;
  return var.name != old.name || var.columnWidth != old.columnWidth || var.decimals != old.decimals ||
         !(var.missing == old.missing) || var.longLabel != old.longLabel;
}

// New variables of the specifications sheet (Ctrl+A at the end, Ctrl+I in front of the
// current one): "How many variables do you wish to add: ", then the defaults.
bool addSpecVariables(zorfil::DataFile& f, bool insert) {
  auto& g = gridView();
  const int v = static_cast<int>(f.variables.size());
  if (v >= zorfil::kMaxVariables) {
    ErrMsg(93);
    return false;
  }
  std::string text = "1";
  if (!askValue("How many variables do you wish to add: ", text, 4)) return false;
  auto n = parseInt(text);
  if (!n || *n < 1 || *n > zorfil::kMaxVariables - v) {
    ErrMsg(n ? 12 : 54);
    return false;
  }
  const int at = insert ? g.currentVariable : v;
  std::vector<int> source;
  for (int j = 1; j <= at; ++j) source.push_back(j);
  source.insert(source.end(), static_cast<std::size_t>(*n), 0);
  for (int j = at + 1; j <= v; ++j) source.push_back(j);
  f = RearrangedVariables(f, source, g.currentVariable + 1);
  for (int k = 0; k < *n; ++k) {
    applyDefaults(f, at + k, -1);
    const auto& code = f.variables[static_cast<std::size_t>(at + k)].missing;  // the new values stay missing
    for (std::int32_t c = 1; c <= f.cases; ++c) f.setValue(c, at + k + 1, code);
  }
  g.currentVariable = at;
  return true;
}

// The specifications sheet in edit mode. Nested (from the data sheet, F10) its changes stay in
// memory for the data sheet, and Enter or Esc goes back there.
int specsLoop(bool nested, zorfil::DataFile& before, bool& changed) {
  auto& g = gridView();
  auto& dm = DM();
  constexpr int kCtrlF = 6, kCtrlL = 12, kAltF = 0x21, kAltL = 0x26, kF5 = 0x3F;
  int first = 0, field = 0;
  g.options |= kOptEdit;
  SheetKeys sheetKeys(kSpecsHelpPage);
  for (;;) {
    first = drawSpecs(first);
    int row = kFirstRow + g.currentVariable - first;
    SETTT2();
    int shownLength = std::min(kSpecLengths[field], 80 - kSpecColumns[field]);  // never over the right frame
    put(row, kSpecColumns[field], zorfil::padded(specsRow(dm.file, g.currentVariable), 78)
                                      .substr(static_cast<std::size_t>(kSpecColumns[field] - 2), static_cast<std::size_t>(shownLength)));
    NORMAL();
    int key = ReadKey();
    if (nested && (key == 13 || key == 27)) return 0;
    int result = 0;
    if (!nested && sheetEnd(key, changed, before, result)) return result;
    if (key == scan::F9 * kExtended) SheetHelp(HelpSheet::Specs);
    auto& f = dm.file;
    int v = static_cast<int>(f.variables.size());
    if (key == scan::Left * kExtended) field = std::max(field - 1, 0);
    if (key == scan::Right * kExtended) field = std::min(field + 1, 3);
    if (key >= kExtended && specsMove(key / kExtended)) continue;
    if (key == kAltF * kExtended) {
      defineDefaults(f);
      continue;
    }
    if (key == kCtrlF || key == kCtrlL) {
      if (applyDefaults(f, g.currentVariable, key == kCtrlF ? -1 : field)) changed = true;
      continue;
    }
    if (key == kCtrlJ) {
      jumpTo(false);
      continue;
    }
    if (key == kCtrlD || key == kCtrlU) {
      if (key == kCtrlD) variableMarks().insert(g.currentVariable + 1); else variableMarks().remove(g.currentVariable + 1);
      changed = true;
      continue;
    }
    if (key == kCtrlA || key == kCtrlI || key == kCtrlO) {
      if (variableMarks().size()) {
        ErrMsg(26);  // the marks would no longer name their variables
      } else if (key == kCtrlO ? VariableRangeCommand() : addSpecVariables(f, key == kCtrlI)) {
        changed = true;
      }
      continue;
    }
    if (key == kAltN * kExtended) {
      g.autoMove = (g.autoMove + 1) % 5;
      continue;
    }
    if (key == kF5 * kExtended || key == kAltL * kExtended) {
      SETSCR(ScreenLines() == 25 ? 1 : 0);
      continue;
    }
    bool typed = key > ' ' && key < 127;
    if (!typed && key != ' ' && key != kF2 * kExtended) continue;
    REVERS();
    if (editSpec(f, g.currentVariable, field, row, typed ? key : 0)) {
      changed = true;
      // auto move: down the rows, or along the fields
      int direction = g.autoMove;
      if (direction == 3) g.currentVariable = std::min(g.currentVariable + 1, v - 1);
      if (direction == 4) g.currentVariable = std::max(g.currentVariable - 1, 0);
      if (direction == 1) field = std::min(field + 1, 3);
      if (direction == 2) field = std::max(field - 1, 0);
    }
    NORMAL();
  }
}
}  // namespace

int EditSpecs() {
  auto& dm = DM();
  if (ZOR().dataFileState != 3 || dm.file.variables.empty()) return 1;
  zorfil::DataFile before;
  if (!copyForUndo(dm.file, before)) return 1;
  bool changed = false;
  return specsLoop(false, before, changed);
}

}  // namespace zor::datmgmt
