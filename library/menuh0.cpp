// The hot-key window, the file list, the macro review, the DOS-command line, the
// data-specification window and the quick file viewer.
#include "library/menuh0.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/brkcap.h"
#include "library/child.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/hlpviw.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/dos.h"

namespace zor {

namespace {

// The field editor's file list is this layer's (the editor itself knows no file list).
const bool fileListInstalled = (setFileListService(DOSDIR), true);

GraphHook graphHook = nullptr;
VariableWindow variableWindow = nullptr;
WindowClosedHook windowClosedHook = nullptr;

// The word the file-field hook points at: the first free position of the field's text.
struct FileHookWordTag : WordBlock {};
std::int16_t& fileHookWord() { return arenaBlock<FileHookWordTag>().value; }

void writeText(int row, int column, const char* text) {
  CUPST(row, column, static_cast<int>(std::strlen(text)), text);
}

// Runs the viewer on a 41-character name over the saved screen; the failure on the last line.
void viewFile(const char* name41) {
  PUSHAL();
  XNORMA();
  int result = RunViewer(name41);
  RETRSC();
  if (result != 0) {
    static const char text[] = " ZOR: VIEWER cannot be loaded";
    DSPL21(text, sizeof text - 1);
  }
}

// --- the hot-key window --------------------------------------------------------------------

constexpr int kWindowColumn = 48, kWindowWidth = 32, kWindowHeight = 24, kMenuColumn = 50;
// Option k of the menu and its function key.
constexpr int kOptionKey[8] = {1, 3, 4, 5, 6, 8, 9, 10};
constexpr int kHelpOption = 7;

const std::vector<std::string>& menuTexts() {
  static const std::vector<std::string> texts = {
      "F1  - Quick Editor",    "F3  - call ZOR:GRAPH", "F4  - output:",     "F5  - report style:",
      "F6  - edit job header", "F8  - DOS commands",   "F9  - more help",   "F10 - review data specs"};
  return texts;
}

void showFields(int top, int pending) {
  static const char* const destinations[3] = {"OFF     ", "DISK    ", "PRINTER "};
  static const char* const styles[4] = {"BRIEF  ", "SHORT  ", "MEDIUM ", "LONG   "};
  SETTF1();
  CUPST(top + 3, 64, 8, destinations[std::clamp(pending, 1, 3) - 1]);
  if (pending == 1) {
    SETATT(ATTRIB()[2]);
    CUPST(top + 4, 70, 7, " OFF   ");
  } else {
    CUPST(top + 4, 70, 7, styles[std::clamp<int>(ZOR().reportStyle, 1, 4) - 1]);
  }
  NORMAL();
}

void drawWindow(int top) {
  CADRED(top, kWindowColumn, kWindowWidth, kWindowHeight, 1);
  for (int r : {9, 15, 19, 21}) AHLINE(0xC3, 0xC4, 0xB4, top + r, kWindowColumn, kWindowWidth, ATTRIB()[4]);
  REVERS();
  writeText(top + 9, 59, " M O U S E ");
  writeText(top + 15, 58, " M A C R O S ");
  writeText(top + 19, 60, " S T O P ");
  writeText(top + 23, 67, " <cr>/<esc> ");
  static const char* const mouse[5] = {" 1*LEFT    - choose/select  ", " 1*RIGHT   - accept/<cr>/Yes",
                                       "Left+Right - exit/<esc>/No  ", " 2*LEFT    - PgDn/window    ",
                                       " 2*RIGHT   - PgUp           "};
  for (int i = 0; i < 5; ++i) WRIMPS(top + 10 + i, kMenuColumn, 10, 28, mouse[i]);
  static const char* const macros[3] = {"<Ctrl+Home> - record macro   ", "<Ctrl+End>  - review macros  ",
                                        "<Alt> Fx   - execute macro x "};
  for (int i = 0; i < 3; ++i) WRIMPS(top + 16 + i, kMenuColumn, 11, 29, macros[i]);
  WRIMPS(top + 20, kMenuColumn, 21, 28, "<Ctrl>C, <Ctrl+Break> - stop");
  SETTF1();
  writeText(top + 22, kMenuColumn, "ZOR statistics suite  rel. 1");
  NORMAL();
}

bool optionAllowed(int k) {
  if (k == kHelpOption && HLPPAG() >= 0) return true;
  return serviceOn(kOptionKey[k - 1]);
}

void editJobHeader() {
  auto& z = ZOR();
  std::memcpy(z.moduleTexts + sizeof z.moduleTexts - 79, z.jobHeader, 79);
  GETHDR(LINEND(4), z.jobHeader, z.jobHeader, nullptr);
}

void runOption(int k, int& pending) {
  if (!optionAllowed(k)) {
    msgs21(9);
    return;
  }
  switch (kOptionKey[k - 1]) {
    case 1: VIEWFL(); break;
    case 3: if (graphHook) graphHook(); break;
    case 4: pending = pending % 3 + 1; break;
    case 5:
      if (pending == 1) BEEP(1);
      else ZOR().reportStyle = static_cast<std::int16_t>(ZOR().reportStyle % 4 + 1);
      break;
    case 6: editJobHeader(); break;
    case 8: CALDOS(); break;
    case 9: HLPVIW(HLPPAG()); break;
    case 10: {
      std::uint8_t keep = FNOECH().services[9];
      FNOECH().services[9] = 0;
      REVXXX();
      FNOECH().services[9] = keep;
      break;
    }
    default: break;
  }
}

// Output goes to the pending destination: the old unit closed, the new one opened.
void switchDestination(int pending) {
  auto& z = ZOR();
  if (pending == z.outputDest) return;
  if (z.outputDest != 1) ENDFIL(z.outputDest + 4);
  z.outputDest = static_cast<std::int16_t>(pending);
  PRNOPN();
}

}  // namespace

GraphHook setGraphHook(GraphHook hook) {
  std::swap(graphHook, hook);
  return hook;
}

VariableWindow setVariableWindow(VariableWindow window) {
  std::swap(variableWindow, window);
  return window;
}

WindowClosedHook setWindowClosedHook(WindowClosedHook hook) {
  std::swap(windowClosedHook, hook);
  return hook;
}

FileFieldScope::FileFieldScope() {
  fileHookWord() = 1;
  FNOECH().fileHook = static_cast<std::int32_t>(linearOf(fileHookWord()));
}
FileFieldScope::~FileFieldScope() { FNOECH().fileHook = 0; }

void MENUH0() {
  auto& services = FNOECH().services;
  std::uint8_t keepF9 = services[8];
  services[8] = 0;
  int pending = std::clamp<int>(ZOR().outputDest, 1, 3);
  int top = std::max(LINEND(24), 1);
  drawWindow(top);
  auto descriptor = menuDescriptor(top + 1, 1, {{kMenuColumn, menuTexts()}});
  auto grid = menuGrid(descriptor.data(), 8);
  int current = kHelpOption, row = kHelpOption, column = 1, exit = 0;
  std::uint32_t marks = 0;
  int key = 0;
  NEWM89(0, 1, 1, key, row, column, 8, 1, 0, descriptor.data(), grid.data(), marks, current, exit);
  showFields(top, pending);
  for (;;) {
    HideCursor();
    int kind = KEYCLS(key);
    if (kind == 2 || (kind == 0 && key == 13)) break;
    int chosen = 0;
    if (kind == 1) {
      bool functionKey = key >= scan::F1 && key <= scan::F10;
      NEWM89(0, 0, 1, key, row, column, 8, 1, 0, descriptor.data(), grid.data(), marks, current, exit);
      if (functionKey && exit == kMenuStay) chosen = current;
    } else if (kind == 0 && key == ' ') {
      chosen = current;
    }
    if (chosen >= 1 && chosen <= 8) runOption(chosen, pending);
    NEWM89(0, 1, 1, key, row, column, 8, 1, 0, descriptor.data(), grid.data(), marks, current, exit);
    showFields(top, pending);
  }
  switchDestination(pending);
  RETRSC();
  services[8] = keepF9;
  if (windowClosedHook) windowClosedHook();
}

// --- the file list -------------------------------------------------------------------------

namespace {
constexpr int kEntry = 12;
constexpr std::int32_t kListBytes = 8000;
constexpr int kFieldEnd = 39;  // the name and its blanks stay within the field's 39 positions
constexpr char kCutMark = '\xAF';  // ends the entry of a name longer than the entry

// The whole names of the last list, in the order of its entries.
std::vector<std::string>& listedNames() {
  static std::vector<std::string> names;
  return names;
}

// The whole name behind entry k (from 1) of the last list, or the entry's own text.
std::string wholeName(int k, const char* entry) {
  const auto& names = listedNames();
  if (k >= 1 && static_cast<std::size_t>(k) <= names.size()) return names[static_cast<std::size_t>(k - 1)];
  return std::string(entry, static_cast<std::size_t>(TrimLen(entry, kEntry)));
}

bool isSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Length of the path part of a mask (up to its last separator).
std::size_t pathPart(const std::string& mask) {
  std::size_t n = mask.size();
  while (n > 0 && !isSeparator(mask[n - 1])) --n;
  return n;
}

// The mask of the list: the typed one when it holds a wildcard, else its last part becomes
// "*" and its extension, or "*.*".
std::string listMask(std::string mask) {
  if (mask.find_first_of("*?") != std::string::npos) return mask;
  std::size_t path = pathPart(mask);
  std::string last = mask.substr(path);
  std::size_t dot = last.rfind('.');
  return mask.substr(0, path) + (dot == std::string::npos ? std::string("*.*") : "*" + last.substr(dot));
}

std::string trimmedText(const char* text, int n) { return std::string(text, static_cast<std::size_t>(TrimLen(text, n))); }

// The small wait box at the top left.
void showWait() {
  CADREC(1, 1, 32, 3, 1);
  writeText(2, 2, " WAIT: reading directory ...");
  NORMAL();
  HideCursor();
}

// The mask from the caller's field (its first length - 1 characters) or the data directory.
std::string maskOfField(bool load, bool& inField) {
  auto& a = platform::arena();
  inField = false;
  if (load && FNOECH().fieldAddress != 0) {
    int length = static_cast<std::int16_t>(a.word(static_cast<Linear>(FNOECH().fileHook)));
    if (length > 1) {
      inField = true;
      std::string mask(static_cast<std::size_t>(std::min(length - 1, kFieldEnd + 1)), ' ');
      a.copyOut(mask.data(), static_cast<Linear>(FNOECH().fieldAddress), static_cast<std::uint32_t>(mask.size()));
      return trimmedText(mask.data(), static_cast<int>(mask.size()));
    }
  }
  return trimmedText(BAKNAM().dataDirectory, sizeof BAKNAM().dataDirectory);
}

// Puts a chosen name into the caller's field after the path part (the path too when the
// mask was not the field's own); false when it does not fit.
bool loadName(const std::string& mask, bool maskInField, const std::string& name) {
  int path = static_cast<int>(pathPart(mask));
  int length = static_cast<int>(name.size());
  if (path + length > kFieldEnd) return false;
  char text[kFieldEnd];
  std::memset(text, ' ', sizeof text);
  std::memcpy(text + path, name.data(), static_cast<std::size_t>(length));
  int from = maskInField ? path : 0;
  if (!maskInField) std::memcpy(text, mask.data(), static_cast<std::size_t>(path));
  auto& a = platform::arena();
  a.copyIn(static_cast<Linear>(FNOECH().fieldAddress + from), text + from, static_cast<std::uint32_t>(kFieldEnd - from));
  a.setWord(static_cast<Linear>(FNOECH().fileHook), 58);
  return true;
}

// The list box; load: a chosen name goes into the caller's field, else a choice ends the
// list with result `chosen`.
int showList(const std::string& mask, bool maskInField, Linear block, int count, bool load, int chosen) {
  int height = std::min({(count - 1) / 6 + 3, 25, LINEND(0)});
  int top = LINEND(0) - height + 1;
  CADREC(top, 1, 80, height, 2);
  int path = 1;
  DspPath(mask, top, path);
  REVERS();
  if (load) writeText(top + height - 1, 48, " <cr>-load ");
  writeText(top + height - 1, 59, " <space>-review/edit ");
  NORMAL();
  int selection = 0, result = 2;
  for (;;) {
    REVMEM(top, 1, 80, height, static_cast<std::int32_t>(block), kEntry, count, selection);
    if (selection == 0) break;
    if (!load) {
      result = chosen;
      break;
    }
    int k = std::abs(selection);
    char entry[kEntry];
    platform::arena().copyOut(entry, block + static_cast<Linear>((k - 1) * kEntry), kEntry);
    std::string name = wholeName(k, entry);
    if (selection > 0) {
      if (loadName(mask, maskInField, name)) {
        result = 1;
        break;
      }
      BEEP(1);
      selection = k;
      continue;
    }
    char field41[41];
    std::memset(field41, ' ', sizeof field41);
    std::string full = mask.substr(0, pathPart(mask)) + name;
    std::memcpy(field41, full.data(), std::min(full.size(), sizeof field41));
    viewFile(field41);
    selection = k;
  }
  RETRSC();
  return result;
}
}  // namespace

bool DirEntry(const char* mask, std::string& name) {
  static std::vector<std::string> found;
  static std::size_t next = 0;
  if (mask) {
    std::string m = mask;
    std::size_t path = pathPart(m);
    found = platform::dos::list(m.substr(0, path), m.substr(path), false);
    next = 0;
  }
  if (next >= found.size()) return false;
  name = found[next++];
  return true;
}

void AddExt(const std::string& name, char* entry) {
  std::memset(entry, ' ', kEntry);
  std::memcpy(entry, name.data(), std::min<std::size_t>(name.size(), kEntry));
  if (name.size() > kEntry) entry[kEntry - 1] = kCutMark;
}

int ReadDir(const char* mask, Linear block, Linear blockEnd) {
  std::string m = listMask(mask);
  if (m.size() >= 2 && m[1] == ':') {
    m[0] = static_cast<char>(UPCASE(m[0]));
    if (!IsUpper(m[0])) return -1;
  }
  // Every name that fits a file-name field; a longer entry is cut with a mark and the whole
  // name kept beside the list. The entries are written in their sorted order (so sorting them
  // again moves none) and the whole names in the same order.
  struct Listed {
    std::string entry, name;
  };
  std::vector<Listed> found;
  std::string name;
  for (bool more = DirEntry(m.c_str(), name); more; more = DirEntry(nullptr, name)) {
    if (name.size() > static_cast<std::size_t>(kFieldEnd)) continue;
    Listed item{std::string(kEntry, ' '), name};
    AddExt(name, item.entry.data());
    found.push_back(std::move(item));
  }
  std::stable_sort(found.begin(), found.end(), [](const Listed& a, const Listed& b) { return a.entry < b.entry; });
  auto& names = listedNames();
  names.clear();
  int count = 0;
  for (const auto& item : found) {
    if (block + static_cast<Linear>((count + 1) * kEntry) > blockEnd) return -2;
    platform::arena().copyIn(block + static_cast<Linear>(count * kEntry), item.entry.data(), kEntry);
    names.push_back(item.name);
    ++count;
  }
  return count;
}

void DspPath(const std::string& text, int row, int& position) {
  int length = static_cast<int>(std::min<std::size_t>(text.size(), 76));
  int column = std::max(40 - length / 2, 2);
  SETATT(ATTRIB()[5]);
  CUPST(row, column - 1, 1, " ");
  CUPST(row, column, length, text.data());
  CUPST(row, column + length, 1, " ");
  NORMAL();
  position = static_cast<int>(pathPart(text)) + 1;
}

void SHSORT(int count, Linear entries, int width) {
  if (count < 2 || width < 1) return;
  auto* base = platform::arena().at(entries, static_cast<std::uint32_t>(count * width));
  std::vector<std::uint8_t> hold(static_cast<std::size_t>(width));
  auto item = [&](int i) { return base + static_cast<std::ptrdiff_t>(i) * width; };
  auto w = static_cast<std::size_t>(width);
  for (int gap = count / 2; gap > 0; gap /= 2)
    for (int i = gap; i < count; ++i) {
      std::memcpy(hold.data(), item(i), w);
      int j = i;
      for (; j >= gap && std::memcmp(item(j - gap), hold.data(), w) > 0; j -= gap) std::memcpy(item(j), item(j - gap), w);
      std::memcpy(item(j), hold.data(), w);
    }
}

int DOSDIR() {
  // A file-name field whose place is unknown takes no name: its choices give 2, as Esc does.
  bool view = FNOECH().fileHook <= 0;
  bool load = !view && FNOECH().fieldAddress != 0;
  auto& idle = NOCHXX().idle;
  std::uint8_t keepIdle = idle;
  idle = 0;
  showWait();
  bool inField = false;
  std::string mask = maskOfField(load, inField);
  std::int32_t block = 0;
  int result = 2;
  if (ASGMEM(kListBytes, block) == 0 && block != 0) {
    std::string listed = listMask(mask);
    int count = ReadDir(listed.c_str(), static_cast<Linear>(block), static_cast<Linear>(block + kListBytes));
    RETRSC();
    if (count < 1) {
      BEEP(1);
      if (count == -2) {
        msgs21(8);
      } else {
        const char* text = count == -1 ? " Wrong disk specification or invalid path  " : " No specified files or invalid path  ";
        DSPL21(text, static_cast<int>(std::strlen(text)));
      }
    } else {
      SHSORT(count, static_cast<Linear>(block), kEntry);
      result = showList(listed, inField, static_cast<Linear>(block), count, load, view ? 0 : 2);
    }
    MEMFRE(1);
  } else {
    RETRSC();
  }
  idle = keepIdle;
  return result;
}

// --- macro review --------------------------------------------------------------------------

namespace {
class MacroLister {
 public:
  void entry(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "zorAlt%02d.mac", n);
    std::string bytes;
    bool found = readFile(name, bytes);
    newRow(true);
    CLEARX(row_, 2, 78);
    if (row_ < 23) CLEARX(row_ + 1, 2, 78);
    char label[32];
    std::snprintf(label, sizeof label, "<Alt> F%d", n);
    writeText(row_, 3, label);
    writeText(row_, 13, "= ");
    if (!found) {
      static const char missing[] = "\xDC\xDC\xDC not defined \xDC\xDC\xDC";
      writeText(row_, 15, missing);
      return;
    }
    std::size_t at = std::min<std::size_t>(bytes.size(), 63);
    CUPST(row_, 15, static_cast<int>(at), bytes.data());
    while (at < bytes.size()) {
      std::size_t n76 = std::min<std::size_t>(bytes.size() - at, 76);
      newRow(false);
      CLEARX(row_, 2, 78);
      CUPST(row_, 3, static_cast<int>(n76), bytes.data() + at);
      at += n76;
    }
  }

 private:
  static bool readFile(const char* name, std::string& bytes) {
    int handle = YOPEN(name);
    if (handle < 0) {
      FERROR() = 0;
      return false;
    }
    char buffer[512];
    for (std::int32_t position = 0;;) {
      std::uint32_t got = freadHost(handle, position, buffer, sizeof buffer) & 0xFFFF;
      if (FERROR() != 0 || got == 0) break;
      bytes.append(buffer, got);
      position += static_cast<std::int32_t>(got);
      if (got < sizeof buffer || bytes.size() > 4096) break;
    }
    FCLOSE(handle);
    FERROR() = 0;
    return true;
  }
  // The next row: an entry starts one row below the last one's end (with a rule there once a
  // page has been turned).
  void newRow(bool entryStart) {
    int next = row_ == 0 ? 4 : row_ + (entryStart ? 2 : 1);
    if (next > 23) {
      REVERS();
      writeText(LINEND(0), 1, " More ");
      NORMAL();
      int key = 0;
      KEYCLS(key);
      CADRE(1, 1, 80, LINEND(0), 1);
      REVERS();
      writeText(1, 37, " MACROS ");
      NORMAL();
      for (int r = 2; r < LINEND(0); ++r) CLEARX(r, 2, 78);
      ruled_ = true;
      next = 4;
    } else if (entryStart && ruled_ && row_ != 0) {
      std::string rule(76, '\xC4');
      CUPST(row_ + 1, 3, 76, rule.data());
    }
    row_ = next;
  }
  int row_ = 0;
  bool ruled_ = false;
};
}  // namespace

void REVMAC() {
  CADRED(1, 1, 80, LINEND(0), 1);
  REVERS();
  writeText(1, 37, " MACROS ");
  NORMAL();
  MacroLister lister;
  for (int n = 1; n <= 10; ++n) lister.entry(n);
  PRSKEY();
  RETRSC();
}

int PRSKEY() {
  writeText(LINEND(0), 1, " press any key ");
  return I16A0();
}

// --- DOS commands, data specifications, quick viewer ---------------------------------------

void CALDOS() {
  PUSHAL();
  int row = LINEND(1);
  writeText(row, 4, ">");
  constexpr int kCommand = 76;  // 75 characters can be typed
  char command[kCommand];
  std::memset(command, ' ', sizeof command);
  static const char prompt[] = "     Type DOS command";
  int abandoned = INPLIN(row, 5, kCommand, kCommand, LINEND(2), 1, sizeof prompt - 1, prompt, command, 0, 0, 0, "");
  if (!abandoned) {
    CUPELL(row);
    CUP(1, 1);
    XNORMA();
    int length = STRLEN(command, kCommand);
    std::uint8_t record[4 + kCommand + 1];
    std::memset(record, ' ', sizeof record);
    record[0] = static_cast<std::uint8_t>(length + 3);
    std::memcpy(record + 1, "/c ", 3);
    std::memcpy(record + 4, command, static_cast<std::size_t>(length - 1));
    // The command's output and the key prompt after it stay on the terminal's own screen.
    RELBRK();
    int key = 0;
    RunDosCmdThenKey(record, " press any key ", key);
    INSBRK();
  }
  HideCursor();
  RETRSC();
}

int listVariableNames(int firstRow, std::int32_t names, int count) {
  if (count < 1 || names == 0) {
    msgs21(9);
    return 0;
  }
  int height = LINEND(0) - firstRow + 1;
  CADREB(firstRow, 1, 80, height, 1);
  int selection = 0;
  do REVMEM(firstRow, 1, 80, height, names, 8, count, selection);
  while (selection < 0);
  NORMAL();
  return selection;
}

namespace {
// The module's variable list while no module window is registered: the key reader's
// variable names.
int leastVariableWindow(int firstRow) {
  return listVariableNames(firstRow, FNOECH().namesAddress, ZOR().moduleOptions[3]);
}
}  // namespace

void REVXXX() {
  PUSHAL();
  CADREB(1, 1, 80, 3, 2);
  writeText(2, 28, "V A R I A B L E  L I S T");
  NORMAL();
  int first = (variableWindow ? variableWindow : leastVariableWindow)(4);
  auto& hooks = FNOECH();
  if (first > 0 && first <= 999 && hooks.variableHook != 0) {
    auto& a = platform::arena();
    a.setWord(static_cast<Linear>(hooks.variableHook), 4);
    if (hooks.fieldAddress != 0) {
      char digits[4];
      std::snprintf(digits, sizeof digits, "%3d", first);
      a.copyIn(static_cast<Linear>(hooks.fieldAddress), digits, 3);
    }
  }
  RETRSC();
}

namespace {
struct ViewNameTag {
  char name[41];
};
}  // namespace

void VIEWFL() {
  int top = std::max(LINEND(23), 1);
  CADRED(top, 35, 45, 3, 1);
  writeText(top, 37, " Enter file name to view ");
  REVERS();
  writeText(top + 2, 51, " F1-expand global file name ");
  NORMAL();
  char* field = arenaBlock<ViewNameTag>().name;
  std::memset(field, ' ', 41);
  if (ZOR().dataFileState == 3)
    std::memcpy(field, ZOR().dataFileName, 40);
  else
    std::memcpy(field, "*.zor", 5);
  {
    FileFieldScope fileList;
    int mode = -1, key = 0, c = 1, e = 1;
    for (;;) {
      EDITLM(mode, key, top + 1, 37, field, 40, 40, c, e);
      if (key == 27) break;
      if (key == 13 && TrimLen(field, 40) > 0) viewFile(field);
    }
  }
  HideCursor();
  RETRSC();
}

}  // namespace zor
