// The installer's screens: the top menu, the options, the module list and the final note,
// and the program's start and end.
#include <algorithm>
#include <cstring>

#include "companions/install/install.h"
#include "library/conf.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/viewsvc.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/dos.h"
#include "platform/unpack.h"

namespace zor::install {
namespace {

// Paints full-screen pages, reads one key at a time and turns it into changes of the shared
// installer state that inst() returns. InstallMain prepares that state, runs the top menu in
// InstallZOR and ends in finish, which does not return. A first installation goes through
// SetZOROpt, SelectItems and FinalNote in that order, an update through the first two, and a
// nonzero result from one step stops the rest. The order matters: the source drive and the
// directories must be settled before SelectItems starts copying. Each page is repainted in full on
// every turn of its loop.
constexpr int kCheck = 251;

void writeText(int row, int column, const std::string& text) {
  CUPST(row, column, static_cast<int>(text.size()), text.c_str());
}

// The colours come from ATTRIB()[1] inverted, whatever is current; the attribute found on entry is
// put back for the caller.
void reverseText(int row, int column, const std::string& text) {
  int keep = IGETAT();
  SETATT(INVERS(ATTRIB()[1]));
  writeText(row, column, text);
  SETATT(keep);
}

// The double frame over the whole screen, a separator, the title and the hint.
void DsplGenFrame(int separator, const std::string& title, int titleColumn) {
  const int rows = LINEND(0);
  SETATT(ATTRIB()[1]);
  CLSATT(1, 1, 80, rows, ATTRIB()[1]);
  CADRE(1, 1, 80, rows, 2);
  HLINE(199, 196, 182, separator, 1, 80);
  reverseText(1, titleColumn, title);
}

void DrawBottomLn(const std::string& hint, int column = 0) {
  const int rows = LINEND(0);
  SETATT(ATTRIB()[1]);
  HLINE(200, 205, 188, rows, 1, 80);
  // Column 0 asks for centring: the 52-character hint of the options page starts at (80 - 52) / 2
  // + 1 = 15. An empty hint leaves the bare bottom line, which wipes the old hint before copying
  // starts.
  if (!hint.empty()) reverseText(rows, column ? column : (80 - static_cast<int>(hint.size())) / 2 + 1, hint);
}

void message(const char* text) {
  BELL();
  DspTxt(text, 0, 0);
}

int askYesNo(const char* text) { return DspTxt(text, 0, 4); }

// A copying failure with the member and the reason the archive copy gave, when it gave one.
void copyFailure(const std::string& text) {
  const std::string& fault = platform::unpackFault();
  if (fault.empty()) return message(text.c_str());
  // The last character is dropped because the callers' texts end in a full stop; "programs." with
  // a reason R becomes "programs: R.".
  std::string named = text.substr(0, text.size() - 1) + ": " + fault + ".";
  message(named.c_str());
}

void writeLines(int row, const char* const* lines, int count) {
  for (int i = 0; i < count; ++i) writeText(row + i, 4, lines[i]);
}

std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// The data directory for conf_zor: at most 30 characters, else blank (the default stands).
void MAKDIR() {
  auto& dir = BAKNAM().dataDirectory;
  std::memset(dir, ' ', sizeof dir);
  const std::string& data = inst().dataDir;
  if (data.size() <= 30) std::memcpy(dir, data.data(), data.size());
}

void writeInstallConfiguration() {
  MAKDIR();
  writeConfiguration(joinPath(inst().programDir, "conf_zor"), true);
}

// Reached from InstallMain's end and also from InsertWindow in the middle of a run, so it relies
// on inst() alone and checks that the program directory exists.
[[noreturn]] void finish() {
  DeleteExtractor();
  // The end writes conf_zor where the program stands: the program directory, when there is one.
  if (platform::dos::isDirectory(inst().programDir) && platform::changeDirectory(inst().programDir) == 0)
    setEndHook(writeInstallConfiguration);
  SZORX(0);
}

// Edits a directory in place at (row, 34); Enter takes it, Esc keeps the old one.
bool editDirectory(int row, std::string& value) {
  std::string text = padded(value, 40);
  text.resize(40);
  int key = ToolEditLine(true, row, 34, 40, text);
  if (key != 13) return false;
  // For a field of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole text goes;
  // it then counts like Esc and the old directory stays.
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.empty()) return false;
  RemoveSlash(text);
  value = text;
  return true;
}

}  // namespace

// Extended keys come back as the negated scan code, so they cannot collide with characters: the
// word 0x4800 has low byte 0 and high byte 72 and gives -72, the Up key. A low byte of 0xE0 is
// treated the same way.
int GetKey() {
  std::uint16_t word = I16A0();
  int ch = word & 0xFF;
  if (ch == 0 || ch == 0xE0) return -(word >> 8);
  return ch;
}

int ExitInstall() { return askYesNo(" Exit installation?"); }

int InsertWindow(int disk) {
  BELL();
  CLARKB();
  char text[60];
  std::snprintf(text, sizeof text, "Insert disk %d in drive %c:", disk, inst().sourceDrive);
  // The second line has 25 characters, and two cells on each side make the minimum of 29, which
  // puts the window at column 26. A two-digit disk number lengthens the first line to 26 and the
  // width to 30.
  const int width = std::max(29, static_cast<int>(std::strlen(text)) + 4);
  const int column = (80 - width) / 2 + 1;
  for (;;) {
    PUSHSC(10, column, width, 4);
    CLSSUB(10, column, width, 4);
    CADRE(10, column, width, 4, 2);
    writeText(11, column + 2, text);
    writeText(12, column + 2, "Press any key when ready.");
    int key = GetKey();
    RETRSC();
    if (key != 27) return 1;
    int answer = DspTxt(" Skip file? (<esc> - exit installation)", 0, 8);
    if (answer == 1) return 0;
    if (answer == -1) finish();
  }
}

int SetZOROpt() {
  auto& s = inst();
  const bool first = s.firstInstallation;
  static const char* const kText[] = {
      "The programs are copied into the ZOR program directory; your data files",
      "go to the data directory, and the example files to their own directory.",
      "",
      "s - the drive that holds the installation disks (A, B, C or D);",
      "c - the directory that the programs are copied into;",
      "d - the directory the suite offers for your data files;",
      "e - the directory for the example files, or IGNORE to leave them out.",
      "",
      "Press the letter of an option, or <space> on the current one, to change it;",
      "<enter> accepts the settings and starts the installation.",
  };
  // An update offers just the source drive and the program directory; this count also keeps the
  // arrows and the letters d and e off the hidden options.
  const int options = first ? 4 : 2;
  int current = 0;
  for (;;) {
    DsplGenFrame(18, " ZOR  INSTALLATION ", 30);
    DrawBottomLn(" <space>-edit  <cr>-start installation  <esc>-abort ");
    writeLines(2, kText, first ? 10 : 3);
    static const char* const kOptions[] = {"s - Source drive:", "c - ZOR program directory:", "d - Data directory:",
                                           "e - Example files directory:"};
    const std::string values[] = {std::string(1, s.sourceDrive) + ":", s.programDir, s.dataDir,
                                  s.examples ? s.examplesDir : "IGNORE"};
    for (int i = 0; i < options; ++i) {
      if (i == current) reverseText(20 + i, 4, kOptions[i]);
      else writeText(20 + i, 4, kOptions[i]);
      writeText(20 + i, 34, padded(values[i], 40));
    }
    int key = GetKey();
    int act = -1;
    if (key == ' ') act = current;
    else if (key == -72) current = (current + options - 1) % options;
    else if (key == -80) current = (current + 1) % options;
    else if (key == 27) {
      if (ExitInstall() == 1) return 1;
    } else if (key == 13) {
      DrawBottomLn("");
      // MakeDirec returns nonzero on failure. The page then comes back so that the path can be
      // changed, while an unreadable item list further down ends the installation.
      if (MakeDirec(s.programDir)) {
        message(" Cannot create ZOR main directory.");
        continue;
      }
      if (first) {
        if (MakeDirec(s.dataDir)) {
          message(" Cannot create ZOR data directory.");
          continue;
        }
        if (s.examples) {
          if (MakeDirec(s.examplesDir)) {
            message(" Cannot create directory for ZOR example files.");
            continue;
          }
          // InstallPKU runs first and only while the flag is clear; SelectItems makes the same
          // test, since a run without examples gets there without passing this line.
          if ((!s.extractorUnpacked && InstallPKU()) || CopyExampl()) {
            copyFailure(" Error while copying example files.");
            continue;
          }
        }
      }
      if (InitItemList()) {
        message(" Error while reading installation data   file.");
        return 1;
      }
      return 0;
    } else if (key > 0 && key < 256) {
      // The place in the string is the option number: 'd' gives 2 and counts only when four
      // options are shown. The test for key > 0 matters, as strchr would match 0 with the
      // terminator.
      const char* letters = "scde";
      const char* hit = std::strchr(letters, std::tolower(key));
      if (hit && hit - letters < options) act = current = static_cast<int>(hit - letters);
    }
    switch (act) {
      case 0: s.sourceDrive = s.sourceDrive == 'D' ? 'A' : static_cast<char>(s.sourceDrive + 1); break;
      // Rows 21 to 23 are 20 + i for options 1 to 3, so the editor opens on the value just
      // painted; both must move together.
      case 1: editDirectory(21, s.programDir); break;
      case 2: editDirectory(22, s.dataDir); break;
      case 3:
        // Switching off keeps the directory name for later. Switching on needs a name taken with
        // Enter; Esc leaves IGNORE.
        if (s.examples) s.examples = false;
        else s.examples = editDirectory(23, s.examplesDir) || s.examples;
        break;
      default: break;
    }
  }
}

int SelectItems() {
  auto& s = inst();
  if (InitItemList()) {
    message(" Error while reading installation data   file.");
    return 1;
  }
  std::vector<int> shown;
  for (int i = 0; i < kItems; ++i)
    if (s.items[i].present) shown.push_back(i);
  const int count = static_cast<int>(shown.size());
  const int perColumn = s.itemsPerColumn;
  static const char* const kText[] = {
      "Choose the modules to be copied. A check mark stands before each chosen one;",
      "<space> chooses or drops the module under the cursor, * chooses them all.",
      "The line below shows the disk space the chosen modules take.",
      "The base programs (menu, viewers, help) are always copied.",
  };
  int& current = s.currentItem;
  // The cursor is kept in inst() between calls, so it may lie beyond the present list. With no
  // items the upper bound is 0, because std::clamp must not get -1 below the lower bound.
  current = std::clamp(current, 0, std::max(count - 1, 0));
  for (;;) {
    DsplGenFrame(7, " ZOR PROGRAMS SELECTION ", 28);
    DrawBottomLn(" <space>-select/deselect  *-select all  <cr>-accept  <esc>-abort ", 15);
    writeLines(2, kText, 4);
    std::string size = SizeLine();
    reverseText(7, (80 - static_cast<int>(size.size())) / 2 + 1, size);
    for (int k = 0; k < count; ++k) {
      const Item& item = s.items[shown[static_cast<std::size_t>(k)]];
      // With 10 per column, k = 12 goes to row 9 + 2 = 11 on the right. There are just two
      // columns, so twice itemsPerColumn must cover the list, or titles would overwrite each
      // other.
      const int row = 9 + (k % std::max(perColumn, 1)), column = k < perColumn ? 4 : 45;
      CUPCH(row, column, item.selected ? kCheck : ' ');
      if (k == current) CLSATT(row, column + 1, 1, 1, INVERS(ATTRIB()[1]));
      else CUPCH(row, column + 1, ' ');
      writeText(row, column + 2, std::string(item.title) + " ");
    }
    int key = GetKey();
    const bool second = current >= perColumn;
    switch (key) {
      case ' ':
        if (count) s.items[shown[static_cast<std::size_t>(current)]].selected ^= 1;
        break;
      case '*':
        for (int i : shown) s.items[i].selected = 1;
        break;
      case -72: current = std::max(current - 1, 0); break;
      case -80: current = std::min(current + 1, std::max(count - 1, 0)); break;
      case -71: current = 0; break;
      case -79: current = std::max(count - 1, 0); break;
      case -73: current = second ? perColumn : 0; break;
      case -81: current = second ? count - 1 : std::max(perColumn - 1, 0); break;
      case -77:
        // With 15 items and 10 per column, Right from 7 would reach 17 and is held at 14; Left
        // from 14 then goes to 4, not back to 7.
        if (!second && count > perColumn) current = std::min(current + perColumn, count - 1);
        break;
      case -75:
        if (second) current -= perColumn;
        break;
      case 27:
        if (ExitInstall() == 1) return 1;
        break;
      case 13: {
        // Too little disk space only changes the question; the user may still go on.
        int yes = DiskSizeOK() ? askYesNo(" O.K.?") : askYesNo(" ZOR will probably not fit on drive.     Continue?");
        if (!yes) break;
        if (!s.extractorUnpacked && InstallPKU()) {
          copyFailure(" Error while extracting file from source drive.");
          return 1;
        }
        DrawBottomLn("");
        // The base programs go first, and a failure there keeps CopyPrograms from running. A
        // failed copy ends the installation instead of returning to the page.
        if (CopyBasic() || CopyPrograms()) {
          copyFailure(" Error while copying ZOR programs.");
          return 1;
        }
        return 0;
      }
      default: break;
    }
  }
}

int FinalNote() {
  auto& s = inst();
  // Sets the three lowest bits. The keys on this page toggle bit 0 alone, so the offer starts as
  // YES.
  s.finalOptions = 7;
  const int rows = LINEND(0);
  for (;;) {
    DsplGenFrame(rows - 4, " ZOR INSTALLATION ", 31);
    DrawBottomLn(" <cr> - accept options <esc> - exit installation ");
    static const char* const kText[] = {
        "The installation of ZOR is complete.",
        "",
        "The graphics kit needs a few lines in AUTOEXEC.BAT, which the installer",
        "writes into the ZOR program directory now.",
        "",
        "To run ZOR from any disk or directory, two more lines are needed:",
    };
    writeLines(3, kText, 6);
    writeText(11, 8, "SET ZOR=" + s.programDir);
    writeText(12, 8, "PATH " + s.programDir);
    static const char* const kAfter[] = {
        "The changes take effect when the lines are run; the old file is kept",
        "as AUTOEXEC.BAK.",
        "",
        "Please read the file READ.ME on the installation disks for late notes.",
    };
    writeLines(14, kAfter, 4);
    writeText(23, 4, std::string("c - run ZOR from any disk/directory: ") + ((s.finalOptions & 1) ? "YES" : "NO "));
    int key = GetKey();
    if (key == 'c' || key == 'C' || key == ' ') s.finalOptions ^= 1;
    else if (key == 13) {
      // ChangeAuto's result becomes the page's result: nonzero makes InstallZOR end without the
      // completion message. Declining paints the page again.
      if (askYesNo(" O.K.?")) return ChangeAuto();
    } else if (key == 27) {
      if (ExitInstall() == 1) return 1;
    }
  }
}

int InstallZOR() {
  auto& s = inst();
  static const char* const kText[] = {
      "This program installs the ZOR statistics suite from its installation disks.",
      "",
      "f - installs ZOR for the first time: the base programs, the modules you",
      "    choose, the example files and the lines for AUTOEXEC.BAT;",
      "c - copies more modules into an existing installation;",
      "g - adds or changes the graphics drivers.",
      "",
      "You can leave the installation at any point with <esc>.",
  };
  static const char* const kOptions[] = {"f - First time installation               ",
                                         "c - install (Copy) additional ZOR programs",
                                         "g - add or change Graphics drivers        "};
  int current = 0;
  for (;;) {
    DsplGenFrame(17, " ZOR  INSTALLATION ", 30);
    DrawBottomLn(" <cr>-start installation  <esc>-abort ", 42);
    writeLines(2, kText, 8);
    for (int i = 0; i < 3; ++i) {
      if (i == current) reverseText(19 + 2 * i, 19, kOptions[i]);
      else writeText(19 + 2 * i, 19, kOptions[i]);
    }
    int key = GetKey();
    int act = -1;
    if (key == 13 || key == ' ') act = current;
    else if (key == -72) current = (current + 2) % 3;
    else if (key == -80) current = (current + 1) % 3;
    else if (key == 27) {
      if (ExitInstall() == 1) return 1;
    } else if (key > 0 && key < 256) {
      const char* hit = std::strchr("fcg", std::tolower(key));
      if (hit && *hit) act = static_cast<int>(hit - "fcg");
    }
    if (act == 0) {
      // SetZOROpt reads this flag as it starts, so it must be set before the chain of pages is
      // entered.
      s.firstInstallation = true;
      if (SetZOROpt() || SelectItems() || FinalNote()) return 1;
      DspTxt(" Installation successfully completed.", 0, 0);
      return 0;
    }
    if (act == 1) {
      s.firstInstallation = false;
      if (SetZOROpt() || SelectItems()) return 1;
      DspTxt(" Update of ZOR programs completed.", 0, 0);
      return 0;
    }
    if (act == 2) {
      s.firstInstallation = false;
      if (SetZOROpt()) return 1;
      DspTxt(" Graphics drivers cannot be installed here.", 0, 0);
      return 1;
    }
  }
}

void Initialize() {
  INIFOR();
  resetInst();
}

void InstallMain() {
  Initialize();
  // Bytes 11 to 20 of the key reader's block: no field hooks.
  auto& hooks = FNOECH();
  hooks.spare[0] = hooks.spare[1] = 0;
  hooks.fieldAddress = 0;
  hooks.namesAddress = 0;
  CLARKB();
  // The result is not used: aborted or complete, the run ends in finish, which calls
  // DeleteExtractor and has conf_zor written if the program directory can be entered.
  InstallZOR();
  finish();
}

}  // namespace zor::install
