/*
 * Builds reports of the work file as plain lines of text first and sends them to the chosen output
 * afterwards. A menu entry checks that data is loaded and that output does not go to the screen,
 * then runs a settings window, and on acceptance opens the output, prints the common head and then
 * the body. The line builders take the file and settings as arguments and do no output, though the
 * selection lines read the global weight and condition. After each output step an output
 * destination of 1 is taken as failure and ends the report.
 */
#include "datamgmt/dmprint.h"

#include <algorithm>
#include <cstring>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/dmsel.h"
#include "datamgmt/grid.h"
#include "datamgmt/sort.h"
#include "library/conv.h"
#include "library/expcmp.h"
#include "library/coutprn.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/varlst.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::datmgmt {

namespace {

// Text that is too long loses its end, not its beginning: "12345" in width 3 gives "123". The
// width must not be negative, since the cast would turn it into a huge count.
std::string rightIn(const std::string& text, int width) {
  auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return text.substr(0, w);
  return std::string(w - text.size(), ' ') + text;
}

std::string leftIn(const std::string& text, int width) {
  auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return text.substr(0, w);
  return text + std::string(w - text.size(), ' ');
}

std::string trimmed(const std::string& text) {
  auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A blank name makes find_first_not_of return npos; the min turns that into the string's length,
// so substr returns "" and does not throw.
std::string nameOf(const zorfil::Variable& var) {
  std::string name = trimmed(var.name);
  return name.substr(std::min(name.find_first_not_of(' '), name.size()));
}

// Variable numbers count from 1 here and in the settings, so users of the result subtract 1 before
// indexing.
std::vector<int> chosen(const zorfil::DataFile& f, const std::vector<int>& variables) {
  if (!variables.empty()) return variables;
  std::vector<int> all(f.variables.size());
  for (std::size_t j = 0; j < all.size(); ++j) all[j] = static_cast<int>(j) + 1;
  return all;
}

// Prints the lines, with the progress bar when asked; 1 when the output failed.
int printLines(const std::vector<std::string>& lines, bool progress = false) {
  if (progress) PROGRS(static_cast<std::int32_t>(lines.size()));
  int failed = 0;
  for (std::size_t i = 0; i < lines.size() && !failed; ++i) {
    // The line buffer is shared, so it is cleared before each copy; otherwise the tail of a longer
    // line would show behind a shorter one. Text beyond the buffer's size is cut off.
    CLRBUF();
    std::memcpy(B1().line, lines[i].data(), std::min(lines[i].size(), sizeof B1().line));
    PRTLIN();
    // toScreen has already refused destination 1 before a report starts, so finding it after a
    // line was printed means that the output was lost, and the loop stops.
    failed = ZOR().outputDest == 1;
    if (progress) TERMOM(static_cast<std::int32_t>(i + 1));
  }
  // Reached after a failure too, so a bar that was started is also ended.
  if (progress) DSTOP();
  return failed;
}

// Refused while the output goes to the screen.
bool toScreen() {
  if (ZOR().outputDest != 1) return false;
  ErrMsg(52);
  return true;
}

bool loaded() { return ZOR().dataFileState == 3 && !DM().file.variables.empty(); }

// Wide enough for the variable list field on one line.
constexpr int kTop = 6, kLeft = 6, kWidth = 70, kValueColumn = kLeft + 20, kListLength = kWidth - 22;

// Edits the variable list text; the numbers replace the chosen ones when it is accepted.
void editVariables(int row, std::string& text, std::vector<int>& variables) {
  // The field is a blank-filled copy, 48 characters long (70 - 22), so an edit that is given up
  // leaves the caller's text alone.
  std::vector<char> field(kListLength, ' ');
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
  std::vector<std::int16_t> list(static_cast<std::size_t>(zorfil::kMaxVariables));
  int cursor = 1, count = 0, length = static_cast<int>(field.size());
  int v = static_cast<int>(DM().file.variables.size());
  int got = 1;
  // A result of 1 means another round with the same field and cursor. Any other non-zero result,
  // or an empty list, keeps the former choice.
  while (got == 1)
    got = PRSVLS(cursor, kTop, row, kValueColumn, field.data(), length, kListLength, list.data(), count,
                 zorfil::kMaxVariables, v);
  if (got != 0 || count <= 0) return;
  // Numbers and text change together, so the window shows the list that will be printed.
  variables.assign(list.begin(), list.begin() + count);
  text.assign(field.data(), static_cast<std::size_t>(TrimLen(field.data(), length)));
}

// A settings window: the items from `items` (text, value) until Enter and " O.K.?" (true) or
// Esc (false); `key` acts on the other letters.
template <typename Items, typename Key>
bool settingsWindow(const char* title, int count, Items items, Key key) {
  // Opens the box that RETRSC closes; both ways out of the loop must call it.
  CADREC(kTop, kLeft, kWidth, count + 2, 1);
  CUPST(kTop, kLeft + 2, static_cast<int>(std::strlen(title)), title);
  for (;;) {
    // Every item is drawn again on each pass, which is how a value changed by `key` becomes
    // visible.
    for (int i = 0; i < count; ++i) {
      auto [text, value] = items(i);
      ItemLine(kTop + 1 + i, kLeft, kWidth, text, kValueColumn, value.substr(0, kWidth - 22));
    }
    int k = CommandKey();
    if (k == -1) break;
    if (k == 13) {
      // Answering no goes back to the window with the settings kept.
      if (ConfirmMsg(4) != 1) continue;
      RETRSC();
      return true;
    }
    key(k);
  }
  RETRSC();
  return false;
}

}  // namespace

std::vector<std::string> SelectionLines(const zorfil::DataFile& f) {
  std::vector<std::string> lines;
  // The weight counts variables from 1. Zero or a negative number means weighting is off, and a
  // number beyond this file's variables is ignored.
  int w = ZOR().weightVariable;
  if (w > 0 && w <= static_cast<int>(f.variables.size()))
    lines.push_back("Cases weighted by " + std::to_string(w) + " " + nameOf(f.variables[static_cast<std::size_t>(w - 1)]));
  if (SelectionInForce()) {
    const auto& rec = includ().rec;
    std::string text(rec.text, sizeof rec.text);
    std::replace(text.begin(), text.end(), '\0', ' ');
    lines.push_back("CASE SELECTION CONDITION:");
    lines.push_back(rec.include ? " Include if:" : " Exclude if:");
    // The condition is printed in rows of 76 characters, at most two: offsets 0 to 75 and 76 to
    // 151.
    for (std::size_t at = 0; at < 2 * 76; at += 76) {
      std::string part = trimmed(text.substr(std::min(at, text.size()), 76));
      if (at == 0 || !part.empty()) lines.push_back(part);  // the second line only when the text runs on
    }
  }
  return lines;
}

int ReportHead(const zorfil::DataFile& f, const std::string& name) {
  NEWPAG();
  std::vector<std::string> lines = {
      "data file: " + name,
      std::to_string(f.variables.size()) + " variables, " + std::to_string(f.cases) + " cases",
      zorfil::padded(f.headerText, zorfil::kHeaderText)};
  for (const auto& line : SelectionLines(f)) lines.push_back(line);
  if (printLines(lines)) return 1;
  BLNKLN();
  // The blank line is output as well and can fail, so the destination is checked once more after
  // it.
  return ZOR().outputDest == 1 ? 1 : 0;
}

std::vector<std::string> DataLines(const zorfil::DataFile& f, const PrintSettings& s, int lineWidth) {
  const int options = (s.caseNames ? kOptCaseNames : 0) | (s.alphanumeric ? kOptTextValues : 0);
  const std::string caseHead = !s.caseNames ? "CASE" : f.caseNameLength <= 3 ? "C." : f.caseNameLength <= 8 ? "CASE" : "CASE NAME";
  // The case column is as wide as its widest entry or its heading: 50 cases need 2 digits but get
  // 4 for "CASE", while 12000 cases get 5.
  const int caseWidth = std::max(s.caseNames ? f.caseNameLength : static_cast<int>(std::to_string(f.cases).size()),
                                 static_cast<int>(caseHead.size()));
  std::vector<int> vars = chosen(f, s.variables);
  std::vector<std::string> lines;
  std::size_t first = 0;
  while (first < vars.size()) {
    // The variables of this block: as many as fit after the case column, at least one.
    std::vector<std::pair<int, int>> block;  // variable from 0, width
    int used = caseWidth;
    for (std::size_t k = first; k < vars.size(); ++k) {
      int j = vars[k] - 1;
      int width = f.variables[static_cast<std::size_t>(j)].columnWidth;
      if (s.minWidth8) width = std::max(width, 8);
      // With a case column of 4, columns of 8 and a line of 80, eight variables fill 4 + 8 * 9 =
      // 76; a ninth would need 85 and starts the next block. An empty block takes its first
      // variable whatever its width, otherwise `first` would never advance and the outer loop
      // would not end.
      if (!block.empty() && used + 1 + width > lineWidth) break;
      block.emplace_back(j, width);
      used += 1 + width;
    }
    if (!lines.empty()) lines.emplace_back();
    std::string head = rightIn(caseHead, caseWidth);
    for (auto [j, width] : block)
      head += " " + rightIn(nameOf(f.variables[static_cast<std::size_t>(j)]), width);
    lines.push_back(head);
    for (std::int32_t c = 1; c <= f.cases; ++c) {
      // Cases past the end of the mask are printed, which is why an empty mask means every case.
      if (static_cast<std::size_t>(c) <= s.cases.size() && !s.cases[static_cast<std::size_t>(c - 1)]) continue;
      std::string line = s.caseNames ? leftIn(f.caseName(c), caseWidth) : rightIn(std::to_string(c), caseWidth);
      for (auto [j, width] : block) line += " " + cellText(f, c, j, width, options);
      lines.push_back(trimmed(line));
    }
    first += block.size();
  }
  return lines;
}

std::vector<std::string> SpecLines(const zorfil::DataFile& f, const std::vector<int>& variables, int lineWidth) {
  // No, Name, Format, MD Code, Long Label at columns 1, 7, 17, 25 and 37.
  constexpr int kLabelColumn = 37;
  // The fixed columns and their gaps take 4+2+8+2+6+2+10+2 = 36 characters, which puts the label
  // at column 37; kLabelColumn must follow any change of these widths.
  auto row = [lineWidth](const std::string& no, const std::string& name, const std::string& format,
                         const std::string& md, const std::string& label) {
    std::string line = rightIn(no, 4) + "  " + leftIn(name, 8) + "  " + leftIn(format, 6) + "  " + rightIn(md, 10) +
                       "  " + label;
    return trimmed(line.substr(0, static_cast<std::size_t>(std::max(lineWidth, 0))));
  };
  std::vector<std::string> lines = {row("No", "Name", "Format", "MD Code", "Long Label")};
  for (int v : chosen(f, variables)) {
    const auto& var = f.variables[static_cast<std::size_t>(v - 1)];
    std::string format = std::to_string(var.columnWidth) + "." + std::to_string(var.decimals);
    // A missing-data code that is special or invalid has no number to show, so its column stays
    // blank.
    std::string md = var.missing.specialCode() == 0 && !var.missing.isInvalid()
                         ? trimmed(formatReal(var.missing.toDouble(), 10, var.decimals))
                         : std::string();
    md.erase(0, md.find_first_not_of(' '));
    // A label longer than the line goes on in the label column of the following lines.
    const std::size_t room = static_cast<std::size_t>(std::max(lineWidth - kLabelColumn + 1, 1));
    std::string label = var.longLabel;
    lines.push_back(row(std::to_string(v), nameOf(var), format, md, label.substr(0, room)));
    for (std::size_t at = room; at < label.size(); at += room) lines.push_back(row("", "", "", "", label.substr(at, room)));
  }
  return lines;
}

namespace {

int printData(const PrintSettings& s) {
  PRNOPN();
  // Opening can itself leave the destination at 1, in which case nothing is printed.
  if (ZOR().outputDest == 1) return 1;
  const auto& f = DM().file;
  if (ReportHead(f, currentName())) return 1;
  int failed = printLines(DataLines(f, s, B().lineWidth), true);
  BLNKLN();
  return failed;
}

int printSpecs(const std::vector<int>& variables) {
  PRNOPN();
  if (ZOR().outputDest == 1) return 1;
  const auto& f = DM().file;
  if (ReportHead(f, currentName())) return 1;
  int failed = printLines(SpecLines(f, variables, B().lineWidth));
  BLNKLN();
  return failed;
}

}  // namespace

// The " Print data " window, started with the case names and text values as the grid shows
// them; "selected" prints the cases the selection in force keeps.
int PrintData() {
  if (!loaded() || toScreen()) return 1;
  PrintSettings s;
  int options = gridView().options;
  s.caseNames = (options & kOptCaseNames) && DM().file.caseNameLength > 0;
  s.alphanumeric = (options & kOptTextValues) != 0;
  bool selected = false;
  std::string list = "*";
  // The alternatives of a setting are padded to equal length, so that the shorter one overwrites
  // the longer one on the screen.
  auto on = [](bool b) { return std::string(b ? "ON " : "OFF"); };
  auto items = [&](int i) -> std::pair<const char*, std::string> {
    switch (i) {
      case 0: return {"c - Cases:", selected ? "selected" : "all     "};
      case 1: return {"v - Variables:", list};
      case 2: return {"n - case Name:", on(s.caseNames)};
      case 3: return {"a - Alphanumeric:", on(s.alphanumeric)};
      default: return {"w - Width:", s.minWidth8 ? "min = 8    " : "var. format"};
    }
  };
  auto key = [&](int k) {
    if (k == 'c') selected = !selected;
    if (k == 'v') editVariables(kTop + 2, list, s.variables);
    if (k == 'a') s.alphanumeric = !s.alphanumeric;
    if (k == 'w') s.minWidth8 = !s.minWidth8;
    if (k == 'n') {
      // Case names cannot be switched on for a file that has none; DataLines would otherwise work
      // with a name length of 0.
      if (DM().file.caseNameLength == 0) ErrMsg(40);
      else s.caseNames = !s.caseNames;
    }
  };
  if (!settingsWindow(" Print data ", 5, items, key)) return 1;
  // The mask is worked out once, after acceptance. With no selection in force it keeps every case,
  // so "selected" then prints the same as "all".
  if (selected) s.cases = SelectedCases(DM().file);
  return printData(s);
}

// The " Print specs " window: the variables only.
int PrintSpecs() {
  if (!loaded() || toScreen()) return 1;
  std::vector<int> variables;
  std::string list = "*";
  auto items = [&](int) { return std::pair<const char*, std::string>{"v - Variables:", list}; };
  auto key = [&](int k) {
    if (k == 'v') editVariables(kTop + 1, list, variables);
  };
  // `variables` is still empty if the list was never edited, which prints every variable, in line
  // with the "*" shown.
  if (!settingsWindow(" Print specs ", 1, items, key)) return 1;
  return printSpecs(variables);
}

}  // namespace zor::datmgmt
