// The F-key strip: one pass over its four items (the bar itself is FKEYBR's), the data-file
// name, the weight entry and the redraw of the strip's values.
#include "basicstats/datfil.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "basicstats/hdrchk.h"
#include "basicstats/modblk.h"
#include "basicstats/selfile.h"
#include "library/selrec.h"
#include "basicstats/specsc.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {

namespace {

constexpr int kItemScan[4] = {0x3B, 0x3C, 0x3E, 0x42};  // F1, F2, F4, F8

// A key word: the character, or scan x 256 for an extended key.
int readKey() {
  int key = 0;
  NOECHO(key);
  if (key == 0) {
    NOECHO(key);
    return key << 8;
  }
  return key;
}

}  // namespace

void showDestination(int row) {
  static const char* const kDest[3] = {"OFF ", "DISK", "ON  "};
  CUPST(row + 1, 48, 4, kDest[std::clamp<int>(ZOR().outputDest, 1, 3) - 1]);
}

namespace {

void showSelection(int row) {
  const auto& z = ZOR();
  if (!BAS().selectionSwitch || CNDCHG()) {
    static const char* const kWord[3] = {"off ", "OFF ", "ON  "};
    CUPST(row + 1, 73, 4, kWord[std::clamp<int>(z.selectionState, 1, 3) - 1]);
    return;
  }
  const int n = LastChar(z.selectionFileName, 40);
  SETTT2();
  CUPST(row + 1, 73, 4, z.selectionFileName + std::max(n - 4, 0));
  NORMAL();
  HDRBOX(row + 3, condKind(1).label, z.selectionFileName, BAS().selectionHeader);
}

// Step 8: a selection switched on in the configuration is loaded from its file.
void loadSelection() {
  auto& z = ZOR();
  if (z.selectionState != kSelOn || BAS().selectionSwitch) return;
  if (SELPEK()) {
    z.selectionState = kSelOff;
    return;
  }
  char name[40], text[80];
  std::memcpy(name, z.selectionFileName, 40);
  if (OPNCND(true, kSelectionUnit, LINEND(1), 1, name, text) == 0)
    BAS().selectionSwitch = 1;
  else
    z.selectionState = kSelOff;
}

void showWeight(int row) {
  const auto& w = WGHT();
  CLEARX(row + 1, 15, 18);
  if (w.on[0]) {
    char text[20];
    std::snprintf(text, sizeof text, "%3d %.8s", w.variable, w.name);
    SETTT2();
    CUPST(row + 1, 15, static_cast<int>(std::strlen(text)), text);
    NORMAL();
  } else {
    CUPST(row + 1, 15, 3, "OFF");
  }
}

}  // namespace

void CASVAR(int row, int cases, int nvars) {
  char text[40];
  std::snprintf(text, sizeof text, "%d cases,%4d var.%s", cases, nvars, ZOR88().width == 8 ? "/E" : "/N");
  const int n = static_cast<int>(std::strlen(text));
  CUPST(row, 80 - n, n, text);
}

void DFDRAW(int row) {
  const auto& z = ZOR();
  BAS().nameLength = static_cast<std::int16_t>(LastChar(z.dataFileName, 40));
  showDestination(row);
  showSelection(row);
  CLEARX(row, 19, 59);
  SETTT2();
  CUPST(row, 19, std::max<int>(BAS().nameLength, 1), z.dataFileName);
  NORMAL();
  showWeight(row);
  if (z.dataFileState == kDataChecked) {
    HDRBOX(row + 3, "D A T A", z.dataFileName, z.defaultJobHeader);
    // The counts at the end of the name's row, or on the next row when the name leaves no room.
    const int free = 80 - (19 + BAS().nameLength);
    CASVAR(free >= 24 ? row : row + 1, BAS().cases, BAS().variables);
  }
}

int DFNAME(int row) {
  auto& z = ZOR();
  int dropped = 0;
  if (z.dataFileState == kDataChecked) {
    dropped = 1;
    if (BAS().selectionSwitch && CNDCHG()) ASKSAV();
    dropDataFile();
    z.selectionState = kSelOff;
    BAS().selectionSwitch = 0;
  }
  z.dataFileState = kNoDataFile;
  CLEARX(row, 19, 55);
  MSGLIN(1);
  static const char prompt[] = "Enter DATA file name:";
  char field[41];
  std::memcpy(field, z.dataFileName, 41);
  if (LastChar(field, 41) == 0) {
    std::memset(field, ' ', 41);
    std::memcpy(field, "noname", 6);
  }
  // The field's 41 columns (40 characters and the place after them) end at column 79, inside
  // the strip's frame, on the prompt's row.
  constexpr int kPromptColumn = 18;
  CUPST(row, kPromptColumn, sizeof prompt - 1, prompt);
  const int column = kPromptColumn + static_cast<int>(sizeof prompt) - 1;
  int mode = -1, key = 0, c = 1, e = 41;
  do EDITLM(mode, key, row, column, field, 41, 41, c, e);
  while (key != 13 && key != 27);
  CLEARX(row, kPromptColumn, 80 - kPromptColumn);
  CLRLST();  // the entry's hint goes with it
  if (key == 13 && TESNAM(field) == 0) {
    std::memcpy(z.dataFileName, field, 41);
    z.dataFileState = kDataNamed;
  }
  return dropped;
}

void DFWGHT(int row) {
  auto& w = WGHT();
  if (ZOR().dataFileState != kDataChecked) {
    BEEP(1);
    msgs21(7);
    return;
  }
  CUPST(LINEND(2), 1, 22, " Enter variable number");
  char field[4], start[8];
  std::snprintf(start, sizeof start, "%-4d", w.on[0] ? w.variable % 1000 : 0);
  std::memcpy(field, start, 4);
  for (;;) {
    int mode = -1, key = 0, c = 1, e = 4;
    CLEARX(row + 1, 15, 18);
    do EDITLM(mode, key, row + 1, 17, field, 4, 4, c, e);
    while (key != 13 && key != 27);
    if (key == 27) {
      w.on[0] = w.on[1] = 0;
      break;
    }
    char text[5] = {};
    std::memcpy(text, field, 4);
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    const bool number = end != text && std::all_of(end, text + 4, [](char ch) { return ch == ' ' || ch == 0; });
    if (number && n == 0) {
      w.on[0] = w.on[1] = 0;
      break;
    }
    if (number && n >= 1 && n <= BAS().variables) {
      w.on[0] = w.on[1] = 1;
      w.variable = static_cast<std::int16_t>(n);
      std::memcpy(w.name, DATSEC().names + 8 * (n - 1), 8);
      break;
    }
    BEEP(1);
  }
  CLEARX(LINEND(2), 1, 80);
  showWeight(row);
}

void DFDEST(int row) {
  auto& z = ZOR();
  if (z.outputDest == kOutDisk) ENDFIL(6);
  if (z.outputDest == kOutPrinter) ENDFIL(7);
  z.outputDest = static_cast<std::int16_t>(z.outputDest % 3 + 1);
  showDestination(row);
}

int DATFIL(int row, bool autoCheck, bool again, int& key, const char* hotLetters, bool& askSave) {
  auto& z = ZOR();
  int changed = 0;
  const bool tab = !autoCheck || again;
  if (tab) {
    // The hint in the frame line and the line over it (kept, to be given back at the end).
    KEYHNT(row - 1, true);
    PUSHSC(row - 2, 50, 30, 1);
    for (int c = 0; c < 30; ++c) CUPCH(row - 2, 50 + c, 0xCD);
  }
  int current = 0;
  int pending = again ? key : 0;
  bool check = autoCheck;
  key = 0;
  for (;;) {
    // Steps 7 to 11: destination, selection, the check of a named file, the redraw.
    showDestination(row);
    loadSelection();
    showSelection(row);
    if (askSave) {
      askSave = false;
      ASKSAV();
    }
    bool fresh = false;
    if (check && z.dataFileState == kDataNamed) {
      if (checkDataFile(row + 3) == 0) {
        changed = 1;
        fresh = true;
      }
    }
    check = false;
    DFDRAW(row);
    FKEYBR(row, kAllFKeys, current + 1);
    if (fresh) break;  // as if PgUp had been pressed
    const int k = pending ? pending : readKey();
    pending = 0;
    const int scan = k >> 8;
    if (k == 27 || k == 13 || (k >> 8) == 0x49) break;
    if (k < 256 && k != ' ' && hotLetters && std::strchr(hotLetters, std::tolower(k))) {
      key = k;
      break;
    }
    int act = -1;
    for (int i = 0; i < 4; ++i)
      if (scan == kItemScan[i]) act = i;
    if (k == ' ') act = current;
    if (scan == 0x48 && current == 0) break;  // up from the first item
    if (scan == 0x4B || scan == 0x48) current = (current + 3) % 4;
    if (scan == 0x4D || scan == 0x50) current = (current + 1) % 4;
    if (act < 0) continue;
    current = act;
    switch (act) {
      case 0:
        changed |= DFNAME(row);
        check = true;
        break;
      case 1:
        DFWGHT(row);
        break;
      case 2:
        DFDEST(row);
        break;
      default:
        if (z.dataFileState != kDataChecked) {
          BEEP(1);
          msgs21(7);
        } else {
          bool redraw = false;
          SELDLG(row + 3, redraw, askSave);
        }
    }
  }
  if (tab) RETRSC();
  CADRE(row - 1, 1, 80, 4, 2);
  CUPCH(row - 1, 1, CHARAC[1][6]);  // its top line joins the panel's sides
  CUPCH(row - 1, 80, CHARAC[1][7]);
  FKEYBR(row, kAllFKeys);
  BAS().selectionSwitch = z.selectionState == kSelOn;
  return changed;
}

}  // namespace zor::basic
