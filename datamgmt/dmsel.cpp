/*
 * Keeps the case selection and the weight variable, and applies the selection to a file. A
 * selection is a compiled condition in the shared record plus a separate on/off switch, a
 * description and a file name; it comes from the expression editor or from a .SEL file. The state
 * is 2 while a condition has unsaved edits and 3 while it matches its file, and loading another
 * file asks about unsaved edits first. A load replaces the current condition after the new one has
 * been read completely, so a failed read leaves it as it was. Reports and other users get the
 * outcome as one flag per case.
 */
#include "datamgmt/dmsel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/lineed.h"
#include "platform/dos.h"
#include "library/expcmp.h"
#include "library/filmem.h"
#include "library/scrutil.h"
#include "library/selrec.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "library/zorfil.h"

namespace zor::datmgmt {

// Returned by reference because callers also assign through it.
bool& selectionActive() {
  static bool active = false;
  return active;
}

std::string& selectionText() {
  static std::string text(zorfil::kHeaderText, ' ');
  return text;
}

namespace {

std::string selectionName() {
  // The field may come blank-padded from the configuration file.
  const char* name = ZOR().selectionFileName;
  // strnlen stops at the field's size, so a name that fills the field without a terminating zero
  // is still read within bounds.
  std::string text(name, strnlen(name, sizeof ZOR().selectionFileName));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void setSelectionName(const std::string& name) {
  std::memset(ZOR().selectionFileName, 0, sizeof ZOR().selectionFileName);
  // One byte less than the field is copied after the clearing, so the name stays zero-terminated;
  // a longer name is cut.
  std::memcpy(ZOR().selectionFileName, name.data(), std::min(name.size(), sizeof ZOR().selectionFileName - 1));
}

// The state and the changed flag have to agree, so both are set here.
void markChanged(bool changed) {
  ZOR().selectionState = changed ? 2 : 3;
  DM().selectionChanged = changed;
}

// The returned function keeps a reference to `position`, so the caller's variable must outlive it.
// The position moves on after a successful read, which lets successive calls walk through the
// file.
basic::ReadBytes reader(int handle, std::int64_t& position) {
  return [handle, &position](std::uint8_t* to, std::size_t n) {
    if (ReadBlock(handle, to, position, static_cast<std::uint32_t>(n))) return false;
    position += static_cast<std::int64_t>(n);
    return true;
  };
}

// The text values of variable k in the form the condition compiler takes.
int textValuesOf(int k, std::vector<TextValue>& out) {
  const auto& file = DM().file;
  if (k < 1 || k > static_cast<int>(file.variables.size())) return 1;
  const auto& table = textTableOf(file, k);
  if (table.empty()) return 1;
  out.clear();
  for (const auto& v : table) {
    // The compiler's form is a 32-bit code and exactly 8 characters, blank-padded and without a
    // terminating zero.
    TextValue t{static_cast<std::uint32_t>(v.code.bits()), {}};
    std::memcpy(t.text, zorfil::padded(v.text, 8).data(), 8);
    out.push_back(t);
  }
  return 0;
}

// The name box of load (review on) and save; 1 on Esc.
int askName(std::string& name, const char* title, int review) {
  if (FileNameBox(name, ".SEL", title, review)) return 1;
  SetExtension(name, ".SEL", name, 0);
  return 0;
}

// Reads the open selection file and closes it: readSelFile's result.
int readAndClose(int handle, basic::SelFileHead& head, SELREC& rec) {
  std::int64_t position = 0;
  int result = basic::readSelFile(reader(handle, position), head, rec, static_cast<int>(DM().file.variables.size()),
                                  DM().file.width);
  // The handle is closed whatever the result, so callers must not close it again; the error code
  // is then cleared so that a later check does not see it.
  FCLOSE(handle);
  FERROR() = 0;
  return result;
}

// The record read becomes the selection in force, switched on.
void adopt(const std::string& name, const basic::SelFileHead& head, const SELREC& rec) {
  includ().rec = rec;
  setSelectionName(name);
  selectionText().assign(head.header, sizeof head.header);
  markChanged(false);
  selectionActive() = true;
}

void saveAs();

}  // namespace

int LoadSelection(const std::string& name) {
  auto& zor = ZOR();
  // A file that is already in force and unchanged is not read again. After edits the state is 2,
  // so the same name does reload it.
  if (selectionActive() && zor.selectionState == 3 && SameFile(name, selectionName())) return 0;
  int handle = -1;
  // The new file is opened before the question about unsaved work, so a name that cannot be opened
  // does not trigger that question. Each return from here on must first close the handle.
  if (OpenCheck(handle, name, zorfil::Kind::SELCND)) return 1;
  if (DM().selectionChanged) {
    // Esc cancels the load, no drops the edits, and yes must save successfully before the load
    // goes on. saveAs returns nothing, so a state of 3 afterwards is the sign that it saved and
    // was not left with Esc.
    int answer = AskSave(3);
    if (answer == -1) {
      FCLOSE(handle);
      return -1;
    }
    // A condition never saved asks for its name first.
    bool saved = answer == 0 || (selectionName().empty() ? (saveAs(), zor.selectionState == 3)
                                                         : SaveSelection(selectionName()) == 0);
    if (!saved) {
      FCLOSE(handle);
      return -1;
    }
  }
  basic::SelFileHead head;
  SELREC rec;
  int result = readAndClose(handle, head, rec);
  if (result == 3) {
    ErrMsg(94);
    return 1;
  }
  if (result != 0) {
    // Result 2 is reported as a file of the wrong kind, any remaining failure as a read error.
    ErrMsg(result == 2 ? 5 : 7);
    return 1;
  }
  // Only a record that was read replaces the selection in force.
  adopt(name, head, rec);
  return 0;
}

int SaveSelection(const std::string& name) {
  if (includ().rec.m <= 1) {  // no condition: never written over a file
    ErrMsg(39);
    return 1;
  }
  // Cleared first so that the code read after YCREAT belongs to this call; it is then copied and
  // cleared again before the messages.
  FERROR() = 0;
  int handle = YCREAT(name.c_str());
  int error = FERROR();
  FERROR() = 0;
  if (handle < 0) {
    ErrMsg(error == platform::dos::kAccessDenied ? 4 : 6);
    return 1;
  }
  basic::SelFileHead head;
  // The variable count and value width are stored because loading hands the current ones to
  // readSelFile for comparison.
  head.cases = DM().file.cases;
  head.variables = static_cast<int>(DM().file.variables.size());
  head.width = DM().file.width;
  std::memcpy(head.header, zorfil::padded(selectionText(), sizeof head.header).data(), sizeof head.header);
  std::int64_t position = 0;
  int failed = basic::writeSelFile(
      [handle, &position](const std::uint8_t* from, std::size_t n) {
        if (WriteBlock(handle, from, position, static_cast<std::uint32_t>(n))) return false;
        position += static_cast<std::int64_t>(n);
        return true;
      },
      head, includ().rec);
  int error2 = 0;
  if (failed) platform::dos::discard(handle);  // the file under the name stays as it was
  else platform::dos::close(handle, error2);
  if (failed || error2) {
    if (error2) ErrMsg(error2 == 39 ? 9 : 8);
    return 1;
  }
  // Name and state change after the close has succeeded, so a failed save still counts as unsaved.
  setSelectionName(name);
  markChanged(false);
  ErrMsg(38);
  return 0;
}

int PendingSelection() {
  auto& zor = ZOR();
  if (zor.selectionState != 3) return 1;
  // Switched off before the attempt, so each failure below leaves no selection active; adopt sets
  // the state back to 3 on success.
  zor.selectionState = 1;
  selectionActive() = false;
  std::string name = selectionName();
  int handle = -1;
  if (OpenCheck(handle, name, zorfil::Kind::SELCND)) return 1;
  basic::SelFileHead head;
  SELREC rec;
  if (readAndClose(handle, head, rec) != 0) return 1;
  adopt(name, head, rec);
  return 0;
}

namespace {

void saveAs() {
  std::string name = selectionName();
  for (;;) {
    if (askName(name, " Save select as: ", 0)) return;
    // Never over the data file being worked on.
    if (SameFile(name, currentName()) || IsWorkFile(name)) {
      ErrMsg(6);
      continue;
    }
    // Saving back to the selection's own file needs no overwrite question; any other existing file
    // does.
    if (FileExists(name) && !SameFile(name, selectionName())) {
      if (!ConfirmMsg(0)) continue;
    }
    break;
  }
  std::string text = zorfil::padded(selectionText(), zorfil::kHeaderText);
  HeaderLineEdit(10, " Description: ", text, zorfil::kHeaderText);
  selectionText() = zorfil::padded(text, zorfil::kHeaderText);
  SaveSelection(name);
}

void load() {
  std::string name = selectionName();
  for (;;) {
    if (askName(name, " Enter select file name ", 1)) return;
    // Both a failure (1) and Esc at the save question (-1) lead back to the name box, which is
    // left with its own Esc.
    if (LoadSelection(name) == 0) return;
  }
}

void edit() {
  auto& block = includ();
  ExprContext context;
  context.width = DM().file.width;
  context.textValues = textValuesOf;
  block.mode = kExprEdit;
  // A non-zero result leaves the switch and the changed flag as they were.
  if (EDEXPR(static_cast<int>(DM().file.variables.size()), context, block) != 0) return;
  if (block.rec.changed) {
    markChanged(true);
    selectionActive() = true;
  }
}

void drawSelect(int row, int column) {
  static const char kTitle[] = " SELECT CASES: ", kOk[] = " <cr> - OK ";
  CUPST(row, column + 2, sizeof kTitle - 1, kTitle);
  CUPST(row + 6, column + 2, sizeof kOk - 1, kOk);
  const char* status = selectionActive() ? "ON " : "OFF";
  const char* lines[] = {"s - Status: ", "e - Enter/Edit", "l - Load", "a - save As"};
  for (int i = 0; i < 4; ++i) CUPST(row + 1 + i, column + 2, static_cast<int>(std::strlen(lines[i])), lines[i]);
  CUPST(row + 1, column + 14, 3, status);
}

}  // namespace

void SelectCases(int row, int column) {
  CADREC(row, column, 24, 7, 1);
  for (;;) {
    drawSelect(row, column);
    int key = ReadKey();
    if (key == 13 || key == 27) break;
    // Setting bit 0x20 folds capital letters to small ones. Enter and Esc are tested before this,
    // on the unchanged key.
    switch (key | 0x20) {
      case 's':
        // Just the switch is turned; the condition stays in the record and works again when
        // switched back on.
        selectionActive() = !selectionActive();
        break;
      case 'e':
        edit();
        break;
      case 'l':
        load();
        break;
      case 'a':
        saveAs();
        break;
      default:
        break;
    }
  }
  RETRSC();
}

bool SelectionInForce() {
  return selectionActive() && includ().rec.m > 1;
}

std::vector<bool> SelectedCases(const zorfil::DataFile& file) {
  std::vector<bool> keep(static_cast<std::size_t>(file.cases), true);
  if (!SelectionInForce()) return keep;
  const int w = file.width, v = static_cast<int>(file.variables.size());
  // One slot of w bytes for the case number, then one per variable: with w = 4 and 3 variables the
  // buffer has 16 bytes and variable 2 lies at 8 to 11. It is reused, as each case overwrites
  // every slot.
  std::vector<std::uint8_t> lead(static_cast<std::size_t>(w) * static_cast<std::size_t>(v + 1));
  auto store = [&](std::size_t at, std::uint64_t bits) {
    // Values are laid down lowest byte first, whatever the byte order of the machine.
    for (int b = 0; b < w; ++b) lead[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
  };
  for (std::int32_t c = 1; c <= file.cases; ++c) {
    store(0, zorfil::Value::ofDouble(static_cast<double>(c), w).bits());  // the case number first
    for (int j = 1; j <= v; ++j) store(static_cast<std::size_t>(j) * static_cast<std::size_t>(w), file.value(c, j).bits());
    // SELEVL's 0 means the case is kept; anything else drops it.
    keep[static_cast<std::size_t>(c - 1)] = basic::SELEVL(includ().rec, w, lead) == 0;
  }
  return keep;
}

// The sign is the on/off switch and the size is the variable number, so -3 is "off, last was 3".
// Zero or a number beyond the file becomes -1: off, with variable 1 as the picker's starting
// point. With 3 variables, -5 also becomes -1.
void CheckWeight(int variables) {
  auto& w = ZOR().weightVariable;
  if (w == 0 || std::abs(static_cast<int>(w)) > variables) w = -1;
}

void DefineWeight(int row, int column) {
  const auto& file = DM().file;
  // Must run before the loop, which indexes the variables with w - 1.
  CheckWeight(static_cast<int>(file.variables.size()));
  auto& w = ZOR().weightVariable;
  static const char kTitle[] = " Define weight: ", kItem[] = " v - Variable: ";
  CADREC(row, column, 44, 3, 1);  // room for the picker's " F10: review names "
  CUPST(row, column + 2, sizeof kTitle - 1, kTitle);
  for (;;) {
    CUPST(row + 1, column + 1, sizeof kItem - 1, kItem);
    CUPST(row + 1, column + 16, 26, "                          ");
    if (w > 0) {
      VariableLabel(row + 1, column + 16, w, file.variables[static_cast<std::size_t>(w - 1)].name);
    } else {
      CUPST(row + 1, column + 16, 4, "NONE");
    }
    int key = ReadKey();
    if (key == 13 || key == 27) break;
    if ((key | 0x20) != 'v' && key != ' ') continue;
    // The same key works as a toggle: a weight of 3 becomes -3, and the next press opens the
    // picker at 3. Leaving the picker without a choice keeps the weight off.
    if (w > 0) {
      w = static_cast<std::int16_t>(-w);
      continue;
    }
    int number = -w;
    CUPST(row + 1, column + 16, 26, "                          ");
    if (VariablePicker(row + 1, column + 16, number)) w = static_cast<std::int16_t>(number);
  }
  RETRSC();
}

}  // namespace zor::datmgmt
