// Selection-conditions file dialogues.
#include "basicstats/selfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "basicstats/hdrchk.h"
#include "basicstats/modblk.h"
#include "basicstats/rdcase.h"
#include "library/selrec.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/dos.h"

namespace zor::basic {

namespace {

constexpr CondKind kKinds[2] = {
    {kKindSelect, "CASE SELECT CONDITION ?", "\"SELECT\"", 's'},
    {kKindTrans, "RECODES/TRANSFORMATIONS", "\"RECODE\"", 'r'},
};

// The name that marks a condition saved only for the hand-over: it counts as unsaved.
constexpr char kTempName[] = "s567493.tmp";

SelectionEditor& editorHook() {
  static SelectionEditor editor;
  return editor;
}

// Edits the 41-character name field after the prompt at (row, 2), the cursor at `cursor`:
// 0 Enter, 1 Esc. In mode -1 (an output file's name) the first printable key replaces the
// proposal; in mode 0 it is edited in place.
int editName(int row, const std::string& prompt, char* field41, int cursor, int mode = 0) {
  CLEARX(row, 1, 80);  // from column 1: a header line there leaves nothing behind
  MSGLIN(1);
  CUPST(row, 2, static_cast<int>(prompt.size()), prompt.c_str());
  const int column = 2 + static_cast<int>(prompt.size());
  // The field's 41 columns on the prompt's row, as far as they fit (the 41st is the place after
  // a name's 40 characters, never part of it).
  int key = 0, c = std::clamp(cursor, 1, 41), e = 41;
  const int width = std::min(41, 81 - column);
  do EDITLM(mode, key, row, column, field41, width, width, c, e);
  while (key != 13 && key != 27);
  CLEARX(row, 1, 80);
  CLRLST();  // the entry's hint goes with it
  return key == 27 ? 1 : 0;
}

// Transfers at the unit's current position, advancing it.
ReadBytes unitReader(int unit) {
  return [unit](std::uint8_t* to, std::size_t n) {
    FERROR() = 0;
    const std::int32_t pos = DISK().position(unit);
    const auto got = freadHost(DISK().handle(unit), pos, to, static_cast<std::uint32_t>(n));
    DISK().setPosition(unit, pos + static_cast<std::int32_t>(got));
    return got == n && !FERROR();
  };
}
WriteBytes unitWriter(int unit) {
  return [unit](const std::uint8_t* from, std::size_t n) {
    FERROR() = 0;
    const std::int32_t pos = DISK().position(unit);
    const auto put = fwriteHost(DISK().handle(unit), pos, from, static_cast<std::uint32_t>(n));
    DISK().setPosition(unit, pos + static_cast<std::int32_t>(put));
    return put == n && !FERROR();
  };
}

// The host file of a name, when it exists.
std::string hostFile(const std::string& name) {
  int error = 0;
  std::string host = platform::dos::hostPath(name, &error);
  return error || !platform::dos::exists(name) ? std::string() : host;
}

// What lies under the name: 0 nothing, 1 a selection-conditions file, 2 another file.
int existingKind(const std::string& name) {
  FERROR() = 0;
  const int h = YOPEN(name.c_str());
  if (FERROR() || h < 0) {
    FERROR() = 0;
    return 0;
  }
  std::uint8_t head[8] = {};
  const auto got = freadHost(h, 0, head, 8);
  FCLOSE(h);
  FERROR() = 0;
  const std::int32_t kind = static_cast<std::int32_t>(head[4] | head[5] << 8 | head[6] << 16 |
                                                      static_cast<std::uint32_t>(head[7]) << 24);
  return got == 8 && std::memcmp(head, "ZOR ", 4) == 0 && kind == kKindSelect ? 1 : 2;
}

bool isOpenDataFile(const std::string& name) {
  const std::string a = hostFile(name), b = hostFile(fieldName(ZOR().dataFileName));
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// The name with the kind's letter as its extension (mydata.zor gives mydata.s); the cursor
// position behind the letter.
int proposeName(char* field41, const char* source41, char letter) {
  int length = 0, point = 0;
  if (field41 != source41) std::memcpy(field41, source41, 41);
  TSTNXX(field41, length, point);
  if (point == 0) {
    point = std::clamp(length, 1, 39);
    field41[point - 1] = '.';
  }
  field41[point] = letter;
  for (int i = point + 1; i < std::min(point + 3, 41); ++i) field41[i] = ' ';
  return point + 2;
}

}  // namespace

const CondKind& condKind(int kind) { return kKinds[kind == 2 ? 1 : 0]; }

SelectionEditor setSelectionEditor(SelectionEditor editor) {
  std::swap(editorHook(), editor);
  return editor;
}

int WIDCHK(int dataWidth) {
  if (ZOR88().width == dataWidth) return 0;
  BEEP(1);
  DspTxt(" Data Point length not common ", 0, 0);
  ZOR88().width = static_cast<std::int16_t>(dataWidth);
  ZOR88().eightByte = dataWidth == 8;
  return 1;
}

void GONEWARN(int /*row*/, const char* name40) {
  const std::string text = "WARNING: file " + fieldName(name40) + " can no longer be accessed";
  DspTxt(text.c_str(), 0, 0);
}

int OPNCND(bool given, int unit, int row, int kind, char* name40, char* text80) {
  const CondKind& k = condKind(kind);
  BAS().fileStatus = 0;
  const int dataWidth = ZOR88().width;
  char field[41];
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, name40, 40);
  if (!given) {
    const int cursor = proposeName(field, ZOR().dataFileName, k.letter);
    for (;;) {
      if (editName(row, std::string(k.title) + " file name: ", field, cursor)) return 1;
      if (TESNAM(field) == 0) break;
    }
  }
  Sections s;
  std::uint8_t sizblk[20];
  s.sec[0] = sizblk;
  s.sec[1] = std::span(reinterpret_cast<std::uint8_t*>(text80), 80);
  std::int16_t sizes[kMaxSections];
  std::int32_t cases = 0;
  std::int16_t nvars = 0;
  int namelen = 0, nsect = 2;
  if (HDRCHK(false, row, 2, unit, k.fileKind, cases, nvars, field, namelen, nsect, sizes, s)) {
    ZOR88().width = static_cast<std::int16_t>(dataWidth);
    return 2;
  }
  if (WIDCHK(dataWidth)) {
    ENDFIL(unit);
    // A given name cannot be asked again: the load fails.
    return given ? 1 : OPNCND(false, unit, row, kind, name40, text80);
  }
  if (RDSELF(unitReader(unit), includ().rec, BAS().variables, dataWidth)) {
    ENDFIL(unit);
    CLEARX(row, 2, 79);
    GONEWARN(row, field);
    return 1;
  }
  auto& z = ZOR();
  std::memcpy(z.selectionFileName, field, 41);
  std::memcpy(BAS().selectionHeader, text80, sizeof BAS().selectionHeader);
  if (std::memcmp(field, kTempName, sizeof kTempName) == 0) {
    std::memset(z.selectionFileName, ' ', 41);
    CNDMRK();
  }
  ENDFIL(unit);
  CLEARX(row, 2, 79);
  HDRBOX(row, k.label, field, text80);
  std::memcpy(name40, field, 40);
  return 0;
}

int SAVCND(int unit, int row, int kind) {
  const CondKind& k = condKind(kind);
  auto& z = ZOR();
  BAS().fileStatus = 0;
  const bool report = z.outputDest == kOutDisk || z.outputDest == kOutPrinter;
  char field[41];
  std::memcpy(field, z.selectionFileName, 41);
  if (LastChar(field, 41) == 0) proposeName(field, z.dataFileName, k.letter);
  const int width = ZOR88().width;
  for (;;) {
    if (editName(row, std::string(" Enter name of ") + k.title + " ", field, 1, -1)) return 1;
    int length = 0, point = 0;
    if (TSTNXX(field, length, point)) {
      msgs21(1);
      continue;
    }
    if (point == 0) proposeName(field, field, k.letter);  // the default extension letter
    const std::string name = fieldName(field);
    if (isOpenDataFile(name)) {
      BEEP(1);
      msgs21(15);
      continue;
    }
    if (existingKind(name) == 2) {
      static const char question[] = " OVERWRITE? (Y/N) ";
      if (!ASKYES(question, sizeof question - 1)) continue;
    }
    std::uint8_t sizblk[20], none[1];
    EMPSEC(0, none, sizblk);
    Sections s;
    s.sec[0] = sizblk;
    s.sec[1] = std::span(reinterpret_cast<std::uint8_t*>(DATSEC().header), 80);
    std::int16_t sizes[kMaxSections] = {20, 80};
    int nsect = 2;
    BAS().fileStatus = 999;
    if (FILCRT(unit, kKindSelect, BAS().cases, BAS().variables, field, k.label, report ? 8 : 0, width, nsect, sizes,
               s, BAS().fileStatus))
      continue;
    if (WRSELF(unitWriter(unit), includ().rec, width)) {
      ENDFIL(unit);
      BEEP(1);
      msgs21(6);
      continue;
    }
    std::memcpy(z.selectionFileName, field, 41);
    std::memcpy(BAS().selectionHeader, DATSEC().header, sizeof BAS().selectionHeader);
    ENDFIL(unit);
    std::string text = std::string(k.label) + " is SAVED as " + std::string(field, 40);
    DspTxt(text.c_str(), static_cast<int>(text.size()), 0);
    return 0;
  }
}

void ASKSAV() {
  if (ask21(9)) SAVCND(kSelectionUnit, LINEND(2), 1);
}

void SELDLG(int row, bool& redraw, bool& asksave) {
  auto& z = ZOR();
  auto& b = BAS();
  if (b.selectionSwitch && CNDCHG()) ASKSAV();
  auto flip = [&] {
    const bool wasOn = z.selectionState == kSelOn;
    z.selectionState = wasOn ? kSelOff : kSelOn;
    redraw = true;
    b.selectionSwitch = 0;
    return wasOn;
  };
  if (flip()) return;
  CLEARX(row, 2, 79);
  CUPST(row, 2, 17, " CASE SELECTION: ");
  CUPST(row, 20, 14, "e - enter Edit");
  CUPST(row, 37, 20, "l - Load from a file");
  int choice = 0;
  while (!choice) {
    int key = 0;
    NOECHO(key);
    if (key == 0) {
      NOECHO(key);
      continue;
    }
    key = std::tolower(key);
    if (key == 27) {
      flip();
      CLEARX(row, 2, 79);
      return;
    }
    if (key == 'e' || key == 13) choice = 'e';
    if (key == 'l') choice = 'l';
  }
  CLEARX(row, 2, 79);
  if (choice == 'e') {
    includ().rec.changed = 0;
    const int r = editorHook() ? editorHook()(includ()) : 1;
    if (r == 0 && CNDCHG()) {
      b.selectionSwitch = 1;
      asksave = true;
    } else {
      z.selectionState = kSelOff;
    }
    return;
  }
  char name[40], text[80];
  std::memcpy(name, z.dataFileName, 40);
  if (OPNCND(false, kSelectionUnit, row, 1, name, text) == 0)
    b.selectionSwitch = 1;
  else
    z.selectionState = kSelOff;
}

}  // namespace zor::basic
