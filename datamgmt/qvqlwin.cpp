#include "datamgmt/qvqlwin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/lineed.h"
#include "datamgmt/sort.h"
#include "library/editln.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace zor::datmgmt {

QvqlSession& qvqlSession() {
  static QvqlSession session;
  return session;
}

namespace {

constexpr std::size_t kMaxProgramBytes = 65000;  // the editor's and the loader's limit

void put(int row, int column, const std::string& text) { CUPST(row, column, static_cast<int>(text.size()), text.c_str()); }

void showBeeping(const std::string& text) {
  BEEP(1);
  DspTxt(text.c_str(), static_cast<int>(text.size()), 0);
}

// ---------------------------------------------------------------- program files

// A file's bytes; 1 after the message (not found 1, too large 10, read failure 7).
int readProgramFile(const std::string& name, std::string& out) {
  int error = 0;
  int handle = platform::dos::open(name, 0, error);
  if (handle < 0) {
    ErrMsg(error == 3 ? 2 : error == 5 ? 4 : 1);
    return 1;
  }
  out.clear();
  char buffer[8192];
  for (;;) {
    std::uint32_t got = platform::dos::read(handle, buffer, sizeof buffer, error);
    if (error) break;
    out.append(buffer, got);
    if (got < sizeof buffer || out.size() > kMaxProgramBytes) break;
  }
  int closeError = 0;
  platform::dos::close(handle, closeError);
  if (error) return ErrMsg(7), 1;
  if (out.size() > kMaxProgramBytes) return ErrMsg(10), 1;
  return 0;
}

// A text has no NUL and few other control bytes.
bool looksLikeText(const std::string& s) {
  std::size_t odd = 0;
  for (unsigned char c : s) {
    if (c == 0) return false;
    if (c < 32 && c != '\r' && c != '\n' && c != '\t' && c != 0x1A && c != '\f') ++odd;
  }
  return odd * 20 <= s.size();
}

// Writes the text as a whole new file (the old file stays until the new one is complete, then
// becomes its ".BAK"). 1 after the message.
int writeProgramFile(const std::string& name, const std::string& text) {
  std::string backup;
  SetExtension(name, ".BAK", backup, 1);
  int error = 0;
  int handle = platform::dos::create(name, error);
  if (handle < 0) return ErrMsg(error == platform::dos::kAccessDenied ? 4 : 6), 1;
  if (!SameFile(name, backup)) platform::dos::keepBackup(handle, backup);
  std::uint32_t wrote = platform::dos::write(handle, text.data(), static_cast<std::uint32_t>(text.size()), error);
  if (error || wrote != text.size()) {
    platform::dos::discard(handle);
    return ErrMsg(error ? 8 : 9), 1;
  }
  platform::dos::close(handle, error);
  if (error) return ErrMsg(error == 39 ? 9 : 8), 1;
  return 0;
}

// ---------------------------------------------------------------- the editor

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') lines.emplace_back();
    else if (c != '\r' && c != 0x1A) lines.back() += c == '\t' ? ' ' : c;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

struct Editor {
  std::vector<std::string> lines;
  std::size_t row = 0, column = 0, top = 0, left = 0;
  int first = 3, height = 0, width = 78;

  void place(std::size_t offset, const std::string& text) {
    std::size_t end = std::min(offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++row;
        column = 0;
      } else if (text[i] != '\r' && text[i] != 0x1A) {
        ++column;
      }
    }
    row = std::min(row, lines.size() - 1);
  }
  std::size_t length() const { return lines[row].size(); }
  void draw() {
    if (row < top) top = row;
    if (row >= top + static_cast<std::size_t>(height)) top = row - static_cast<std::size_t>(height) + 1;
    if (column < left) left = column;
    if (column >= left + static_cast<std::size_t>(width)) left = column - static_cast<std::size_t>(width) + 1;
    for (int r = 0; r < height; ++r) {
      std::size_t i = top + static_cast<std::size_t>(r);
      std::string shown = i < lines.size() && left < lines[i].size() ? lines[i].substr(left, static_cast<std::size_t>(width)) : "";
      shown.resize(static_cast<std::size_t>(width), ' ');
      put(first + r, 2, shown);
    }
    std::string where = " " + std::to_string(row + 1) + ":" + std::to_string(column + 1) + " ";
    put(first + height, 66, std::string(12, '\xC4'));
    put(first + height, 66, where);
    CUP(first + static_cast<int>(row - top), 2 + static_cast<int>(column - left));
  }
  // Applies a key; false for a key that ends the editing.
  bool key(int k, std::size_t total) {
    std::string& line = lines[row];
    column = std::min(column, line.size());
    switch (k) {
      case 27: return false;
      case 13:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(row) + 1, line.substr(column));
        lines[row].resize(column);
        ++row;
        column = 0;
        return true;
      case 8:
        if (column > 0) {
          line.erase(--column, 1);
        } else if (row > 0) {
          column = lines[row - 1].size();
          lines[row - 1] += line;
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
          --row;
        }
        return true;
      case 25:  // Ctrl+Y: the line goes
        if (lines.size() > 1) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
        else line.clear();
        row = std::min(row, lines.size() - 1);
        column = 0;
        return true;
      default: break;
    }
    if (k == 9) {
      if (total + 2 <= kMaxProgramBytes) line.insert(column, 2 - column % 2, ' '), column += 2 - column % 2;
      return true;
    }
    if (k >= 32 && k < 256) {
      if (total < kMaxProgramBytes) line.insert(line.begin() + static_cast<std::ptrdiff_t>(column++), static_cast<char>(k));
      return true;
    }
    if (k < kExtended) return true;
    std::size_t page = static_cast<std::size_t>(height);
    switch (k / kExtended) {
      case scan::Up: row = row ? row - 1 : 0; break;
      case scan::Down: row = std::min(row + 1, lines.size() - 1); break;
      case scan::Left:
        if (column > 0) --column;
        else if (row > 0) column = lines[--row].size();
        break;
      case scan::Right:
        if (column < line.size()) ++column;
        else if (row + 1 < lines.size()) ++row, column = 0;
        break;
      case scan::Home: column = 0; break;
      case scan::End: column = line.size(); break;
      case scan::PgUp: row = row > page ? row - page : 0; break;
      case scan::PgDn: row = std::min(row + page, lines.size() - 1); break;
      case scan::CtrlEnd: row = lines.size() - 1, column = lines[row].size(); break;
      case scan::Delete:
        if (column < line.size()) {
          line.erase(column, 1);
        } else if (row + 1 < lines.size()) {
          line += lines[row + 1];
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row) + 1);
        }
        break;
      default: break;
    }
    column = std::min(column, lines[row].size());
    return true;
  }
};

// ---------------------------------------------------------------- the run box

constexpr int kBoxRow = 10, kBoxColumn = 20, kBoxWidth = 40;

void showProgress(std::int32_t c) {
  std::string number = std::to_string(c);
  number.resize(11, ' ');
  put(kBoxRow + 2, kBoxColumn + 22, number);
  HideCursor();
  platform::console().present();
}

// Esc or Ctrl-Break while the run goes: " Interrupt reading/writing?".
bool interrupted() {
  int waiting = I16A1();
  if (waiting < 0) return false;
  int ch = waiting & 0xFF;
  if (ch != 27 && !isBreakKey(waiting)) return false;
  I16A0();
  return ConfirmMsg(10) == 1;
}

// The run with its box and messages; replaced tells whether the work file was replaced.
int runProgram(const qvql::Program& program, const qvql::Options& options, bool& replaced) {
  auto& dm = DM();
  replaced = false;
  // The run works on two copies of the records beside the loaded ones.
  if (!RoomFor(2 * static_cast<std::int64_t>(dm.file.records.size()))) return 1;
  CADREC(kBoxRow, kBoxColumn, kBoxWidth, 4, 1);
  put(kBoxRow + 1, kBoxColumn + 2, "Executing QVQL program.");
  put(kBoxRow + 2, kBoxColumn + 2, "Processing case no: ");
  zorfil::DataFile result = dm.file;
  qvql::Outcome outcome = qvql::Execute(program, result, options, [](std::int32_t c) {
    showProgress(c);
    return interrupted();
  });
  RETRSC();
  if (outcome.error) {
    showBeeping(RunTimeText(outcome.error, outcome.caseNumber));
    return 1;
  }
  if (outcome.aborted) return 0;
  if (ReplaceWorkFile(result)) return 1;
  dm.saved = false;
  replaced = true;
  return 0;
}

// ---------------------------------------------------------------- the window items

constexpr int kTop = 7, kLeft = 25, kWidth = 32;

void enterEdit(std::size_t cursor) {
  auto& s = qvqlSession();
  std::string text = s.text;
  if (EditProgram(text, cursor)) {
    s.text = text;
    s.saved = false;
  }
  s.loaded = true;
}

int execute() {
  auto& s = qvqlSession();
  if (!s.loaded) return ErrMsg(55), 0;
  if (s.text.find_first_not_of(" \t\r\n\x1A") == std::string::npos) return ErrMsg(68), 0;
  qvql::Program program;
  if (auto error = qvql::Compile(s.text, DM().file, program)) {
    CompilerMessage(error.code);
    enterEdit(error.position);
    return 0;
  }
  if (program.empty()) return ErrMsg(68), 0;
  bool replaced = false;
  runProgram(program, s.options, replaced);
  return replaced ? 1 : 0;
}

int saveAs();

void load() {
  auto& s = qvqlSession();
  if (!s.saved && s.loaded) {
    int answer = AskSave(4);
    if (answer == -1 || (answer == 1 && saveAs() != 0)) return;
  }
  std::string name = s.name;
  for (;;) {
    if (FileNameBox(name, ".QVL", " Enter program name: ", 1)) return;
    SetExtension(name, ".QVL", name, 0);
    std::string text;
    if (readProgramFile(name, text)) continue;
    if (!looksLikeText(text)) {
      ErrMsg(51);
      continue;
    }
    s.text = text;
    s.name = name;
    s.loaded = true;
    s.saved = true;
    return;
  }
}

int saveAs() {
  auto& s = qvqlSession();
  if (!s.loaded) return ErrMsg(55), 1;
  std::string name = s.name;
  for (;;) {
    if (FileNameBox(name, ".QVL", " Save program As: ", 0)) return 1;
    SetExtension(name, ".QVL", name, 0);
    if (SameFile(name, currentName()) || IsWorkFile(name)) {
      ErrMsg(70);
      continue;
    }
    if (FileExists(name) && ConfirmMsg(0) != 1) continue;
    break;
  }
  if (writeProgramFile(name, s.text)) return 1;
  s.name = name;
  s.saved = true;
  ErrMsg(66);
  return 0;
}

void options() {
  auto& o = qvqlSession().options;
  constexpr int top = kTop + 2, left = kLeft + 4, width = 36;
  CADREC(top, left, width, 5, 1);
  put(top, left + 2, " Quick VQL options ");
  for (;;) {
    ItemLine(top + 1, left, width, "e - Error level:", left + 22, std::to_string(o.errorLevel));
    ItemLine(top + 2, left, width, "m - MEMORY size:", left + 22, std::to_string(o.memorySize));
    ItemLine(top + 3, left, width, "o - On math error:", left + 22, o.stopOnMathError ? "stop  " : "set MD");
    int key = CommandKey();
    if (key == -1 || key == 13) break;
    if (key == 'o' || key == ' ') o.stopOnMathError = !o.stopOnMathError;
    if (key == 'e' || key == 'm') {
      int row = top + (key == 'e' ? 1 : 2);
      double number = key == 'e' ? o.errorLevel : o.memorySize;
      // The first key typed replaces the number; Enter keeps it.
      REVERS();
      std::string shown = std::to_string(static_cast<int>(number));
      shown.resize(8, ' ');
      put(row, left + 22, shown);
      NormCursor();
      CUP(row, left + 22);
      int first = ReadKey();
      bool got = first != 27 && first != 13 && NumberEdit(row, left + 22, first, 8, number) != 0;
      NORMAL();
      int most = key == 'e' ? 9 : qvql::kMaxMemorySize;
      if (!got) continue;
      if (number < 0 || number > most || number != static_cast<int>(number)) {
        ErrMsg(12);
        continue;
      }
      (key == 'e' ? o.errorLevel : o.memorySize) = static_cast<int>(number);
    }
  }
  RETRSC();
}

void drawWindow() {
  const char* items[] = {"e - Enter/Edit", "x - eXecute", "l - Load", "a - save As", "o - Options"};
  auto& s = qvqlSession();
  std::string shown = s.name.empty() ? "NONE" : s.name;
  for (int i = 0; i < 5; ++i) ItemLine(kTop + 1 + i, kLeft, kWidth, items[i], kLeft + 18, "");
  ItemLine(kTop + 6, kLeft, kWidth, "", kLeft + 2, ("Program: " + shown).substr(0, kWidth - 4));
}

}  // namespace

bool EditProgram(std::string& text, std::size_t cursor) {
  Editor e;
  e.lines = splitLines(text);
  e.height = LINEND(2) - e.first;
  e.place(cursor, text);
  CADREC(e.first - 1, 1, 80, e.height + 2, 1);
  put(e.first - 1, 3, " Quick VQL program ");
  put(e.first + e.height, 3, " <Esc> - end of editing ");
  NormCursor();
  std::string before = joinLines(e.lines);
  std::size_t total = text.size();
  for (;;) {
    e.draw();
    int k = ReadKey();
    if (!e.key(k, total)) break;
    total = 0;
    for (const auto& l : e.lines) total += l.size() + 2;
  }
  HideCursor();
  RETRSC();
  std::string after = joinLines(e.lines);
  if (after == before) return false;
  text = after;
  return true;
}

void CompilerMessage(int code) {
  showBeeping(std::string(" Quick VQL Compiler 1A. Syntax error:   ") + qvql::compilerText(code));
}

std::string RunTimeText(int code, std::int32_t caseNumber) {
  std::string head = " QVQL run time error. Case no:           ";
  std::string line = head.substr(0, 31) + std::to_string(caseNumber) + ".";
  if (line.size() < 40) line.resize(40, ' ');
  return line + qvql::runText(code);
}

int RunQvql(const qvql::Program& program, const qvql::Options& options) {
  bool replaced = false;
  return runProgram(program, options, replaced);
}

int QuickVql() {
  if (ZOR().dataFileState != 3 || DM().file.variables.empty()) return ErrMsg(11), 0;
  int replaced = 0;
  CADREC(kTop, kLeft, kWidth, 8, 1);
  put(kTop, kLeft + 2, " Quick VQL ");
  for (;;) {
    drawWindow();
    int key = CommandKey();
    if (key == -1 || key == 13) {
      auto& s = qvqlSession();
      if (s.loaded && !s.saved) {
        int answer = AskSave(4);
        if (answer == -1) continue;
        if (answer == 1 && saveAs() != 0) continue;
      }
      break;
    }
    switch (key) {
      case 'e': enterEdit(0); break;
      case 'x': replaced |= execute(); break;
      case 'l': load(); break;
      case 'a': saveAs(); break;
      case 'o': options(); break;
      default: break;
    }
  }
  RETRSC();
  return replaced;
}

int CheckFormula(const std::string& label, int j) {
  if (label.empty() || label[0] != '=') return 0;
  qvql::Program program;
  int code = qvql::CompileFormula(label, DM().file, j + 1, program).code;
  if (code) showBeeping(qvql::formulaText(code));
  return code;
}

int Recalculate(int j, bool all) {
  auto& dm = DM();
  int v = static_cast<int>(dm.file.variables.size());
  if (j < 0 || j >= v) return 0;
  if (!all && !dm.file.variables[static_cast<std::size_t>(j)].isFormula()) return ErrMsg(43), 0;
  if (ConfirmMsg(all ? 12 : 11) != 1) return 0;
  zorfil::DataFile result = dm.file;
  qvql::Options options;
  options.stopOnMathError = false;
  bool any = false;
  for (int k = all ? 0 : j; k < (all ? v : j + 1); ++k) {
    const auto& var = result.variables[static_cast<std::size_t>(k)];
    if (!var.isFormula()) continue;
    qvql::Program program;
    auto error = qvql::CompileFormula(var.longLabel, result, k + 1, program);
    if (error.code == 5) return ErrMsg(26), 0;
    if (error) return ErrMsg(36), 0;
    std::string text = " Recalculating variable no: " + std::to_string(k + 1) + " ";
    ShowRevMsg(LINEND(1), 1, text, 0);
    platform::console().present();
    if (qvql::Execute(program, result, options).error) return ErrMsg(36), 0;
    any = true;
  }
  if (!any) return ErrMsg(43), 0;
  if (ReplaceWorkFile(result)) return 0;
  dm.saved = false;
  return 1;
}

}  // namespace zor::datmgmt
