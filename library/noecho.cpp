// NOECHO and the layers under it. READKM takes a key word from the keyboard, or, while none
// waits and a mouse is there, from M_MOOV; NOECHO splits an extended key into 0 and its scan
// code and serves the hot keys that work in every field before it returns a key.
#include "library/noecho.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "library/brkcap.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/newm89.h"
#include "library/menuh0.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zclstr.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace zor {

std::uint8_t& BRK__P() {
  static std::uint8_t pending = 0;
  return pending;
}

namespace {

constexpr int kNoKey = 255;
constexpr std::uint16_t kSpaceWord = 0x3920, kEnterWord = 0x1C0D, kEscWord = 0x011B;
constexpr int kUnitsPerCell = 8;  // driver units of a text cell

// Pumps the terminal's input so that the mouse state is current.
void pumpInput() { (void)platform::console().peekKey(); }

void idleWait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Waits until the buttons differ from `held` (never under the headless backend, whose mouse
// only changes between a test's steps).
void waitButtonsChange(int held) {
  if (platform::headless()) return;
  for (;;) {
    int b = 0, x = 0, y = 0;
    M_STAT(b, x, y);
    if (b != held) return;
    idleWait(5);
  }
}

// A further press of the button within the double-click wait.
bool secondPress(int button) {
  if (M_REL(button) > 0) return true;
  if (platform::headless()) return false;
  int wait = std::max<int>(MOUSE().doubleClickWait, 1000) / 10;  // poll count to milliseconds
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
  while (std::chrono::steady_clock::now() < end) {
    if (M_REL(button) > 0) return true;
    idleWait(5);
  }
  return false;
}

std::uint16_t clickKey(int buttons, int leftPresses, int rightPresses) {
  if (buttons == 3 || (leftPresses > 0 && rightPresses > 0)) {
    waitButtonsChange(buttons);
    return kEscWord;
  }
  bool left = buttons == 1 || (buttons == 0 && leftPresses > 0);
  int presses = left ? leftPresses : rightPresses;
  waitButtonsChange(buttons);
  bool twice = presses >= 2 || secondPress(left ? 0 : 1);
  if (left) return twice ? static_cast<std::uint16_t>(scan::PgDn << 8) : kSpaceWord;
  return twice ? static_cast<std::uint16_t>(scan::PgUp << 8) : kEnterWord;
}

}  // namespace

// --- mouse driver --------------------------------------------------------------------------

int M_INIT() {
  auto& m = platform::console().mouse();
  if (!m.present) return -1;
  M_RES();
  return 0;
}

void M_RES() {
  auto& m = platform::console().mouse();
  for (int& c : m.pressCount) c = 0;
}

void M_SHOW() {}
void M_HIDE() {}

void M_STAT(int& buttons, int& x, int& y) {
  pumpInput();
  auto& m = platform::console().mouse();
  buttons = m.buttons & 3;
  x = m.column * kUnitsPerCell;
  y = m.row * kUnitsPerCell;
}

int M_REL(int button) {
  pumpInput();
  auto& m = platform::console().mouse();
  int n = m.pressCount[button];
  m.pressCount[button] = 0;
  return n;
}

std::uint16_t M_MOOV() {
  int buttons = 0, x = 0, y = 0;
  M_STAT(buttons, x, y);
  int left = M_REL(0), right = M_REL(1);
  auto& kept = LXLY01();
  if (buttons != 0 || left > 0 || right > 0) {
    std::uint16_t word = clickKey(buttons, left, right);
    kept.x = static_cast<std::int16_t>(x);
    kept.y = static_cast<std::int16_t>(y);
    return word;
  }
  int d1 = std::max<int>(MOUSE().horizontalDivisor, 1);
  int d2 = std::max<int>(MOUSE().verticalDivisor, 1);
  int dx = (kept.x - x) / (3 * d1 * d1);
  int dy = (kept.y - y) / (d2 * d2);
  if (dx == 0 && dy == 0) return 0;
  int code;
  if (dx > 0) code = std::abs(dy) < dx ? scan::Left : (dy <= 0 ? scan::Down : scan::Up);
  else code = std::abs(dy) < -dx ? scan::Right : (dy > 0 ? scan::Up : scan::Down);
  M_RES();
  kept.x = static_cast<std::int16_t>(x);
  kept.y = static_cast<std::int16_t>(y);
  return static_cast<std::uint16_t>(code << 8);
}

// --- keyboard ------------------------------------------------------------------------------

int READKM(std::uint16_t& word) {
  auto& con = platform::console();
  for (;;) {
    if (MOUSE().present) {
      con.present();
      while (con.peekKey() == -1) {
        if (std::uint16_t k = M_MOOV()) {
          MOUSE().lastWasMouse = 1;
          word = k;
          return 0;
        }
        if (platform::headless()) break;  // the test's key queue decides what comes next
        idleWait(10);
      }
    }
    std::uint16_t w = I16A0();
    MOUSE().lastWasMouse = 0;
    if (isBreakKey(w)) {
      if (NOCHXX().idle == 0) return 1;
      CTRLCB();
      continue;
    }
    word = w;
    return 0;
  }
}

namespace {

// The variable list of F10: a box at the bottom over the module's variable names. Returns
// the number chosen, or 0.
int chooseVariable() {
  int count = ZOR().moduleOptions[3];
  std::int32_t names = FNOECH().namesAddress;
  if (count < 1 || names == 0) {
    BEEP(1);
    return 0;
  }
  int rows = std::min((count - 1) / 8 + 1, 23);
  int height = rows + 2;
  int top = LINEND(0) - height + 1;
  PUSHSC(top, 1, 80, height);
  CADREB(top, 1, 80, height, 2);
  SETIN2();
  ccupst(top, 30, "  V A R I A B L E S  ");
  int selection = 0;
  do REVMEM(top, 1, 80, height, names, 8, count, selection);
  while (selection < 0);
  RETRSC();
  NORMAL();
  return selection;
}

// Puts variable k into the field of the variable hook, right-aligned in 3 characters, and
// marks its status word 4. False when k does not fit.
bool putVariable(int k) {
  auto& a = platform::arena();
  if (k > 999) {
    BEEP(1);
    return false;
  }
  a.setWord(static_cast<Linear>(FNOECH().variableHook), 4);
  if (FNOECH().fieldAddress == 0) return true;
  char digits[3];
  for (int i = 2; i >= 0; --i, k /= 10) digits[i] = k > 0 ? static_cast<char>('0' + k % 10) : ' ';
  a.copyIn(static_cast<Linear>(FNOECH().fieldAddress), digits, 3);
  return true;
}

// An extended key: 0 now, the scan code on the next call.
int extended(int code) {
  NOECHC().keyWord = static_cast<std::uint16_t>(code << 8);
  NOECHC().freshKey = 0;
  return 0;
}

// --- macros --------------------------------------------------------------------------------

constexpr int kRestart = -1;  // the call starts over (the state changed)
constexpr char kRecordingFile[] = "zorterm.mac";
constexpr int kCommentMax = 80, kCommentShown = 59;

// The comment being typed while recording.
char commentText[kCommentMax];

void setStreamName(const std::string& name) {
  char* field = NOECHC().streamName;
  std::memset(field, ' ', sizeof NOECHC().streamName);
  std::memcpy(field, name.data(), std::min(name.size(), sizeof NOECHC().streamName));
}

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }
std::string macroFile(const std::string& digits, const char* extension) { return "zorAlt" + digits + extension; }

// The digits of the macro being played: those of its name when it is one of "zorAlt01.mac"
// to "zorAlt10.mac" (so a macro carried into the next program keeps them), else those of
// the last Alt+Fn.
std::string playedDigits() {
  const char* name = NOECHC().streamName;
  if (std::memcmp(name, "zorAlt", 6) == 0 && std::isdigit(static_cast<unsigned char>(name[6])) &&
      std::isdigit(static_cast<unsigned char>(name[7])) && std::memcmp(name + 8, ".mac", 4) == 0)
    return std::string(name + 6, 2);
  return std::string(NOECHC().macroNumber, 2);
}

// A message on the last line; the key that takes it away comes from the BIOS, so that it is
// neither recorded nor read by the reader's own state.
void lastLine(const std::string& text) { INFO21(static_cast<int>(text.size()), text.c_str(), 0); }

bool askNoEcho(const char* question) {
  return ASKYXX(question, static_cast<int>(std::strlen(question)), 0) == 1;
}

// The status window of the reader's state, drawn over the screen before the wait; the
// caller's write position and attribute stay as they were.
void showStatus() {
  // A window the save stack refuses brings a message, whose key is read through here again:
  // that read shows no window of its own.
  static bool drawing = false;
  auto& n = NOECHC();
  if (n.windowOn || drawing) return;
  struct Drawing {
    bool& flag;
    explicit Drawing(bool& f) : flag(f) { flag = true; }
    ~Drawing() { flag = false; }
  } guard(drawing);
  bool comment = n.recording && n.commentEntry;
  if (!comment && !n.recording && !n.recorded && !n.playing) return;
  int attribute = IGETAT(), column = 0, row = 0;
  GETXY(column, row);
  if (comment) {
    PUSHSC(1, 1, 80, 3);
    CADREB(1, 1, 80, 3, 2);
    CUPST(2, 2, 19, " Comments reading: ");
    SETATT(ATTRIB()[2]);
    int length = std::clamp<int>(n.commentLength, 0, kCommentMax);
    int from = std::max(length - kCommentShown, 0);
    if (length > from) CUPST(2, 21, length - from, commentText + from);
  } else if (n.recording) {
    PUSHSC(1, 2, 50, 1);
    REVERS();
    CUPST(1, 2, 50, " RECORDING MACRO; {}-comments; <Ctrl+Home>-finish ");
  } else if (n.recorded) {
    PUSHSC(1, 1, 42, 4);
    CADREB(1, 1, 42, 4, 2);
    static const char text[] = " Press <Alt> and F1..F10 to save macro   <Ctrl+End> to review macros or <esc>  ";
    INFORM(sizeof text - 1, text);
  } else {
    PUSHSC(1, 1, 28, 3);
    CADREB(1, 1, 28, 3, 2);
    REVERS();
    std::string text = " Executing macro AltF" + playedDigits() + " ";
    CUPST(2, 2, static_cast<int>(text.size()), text.c_str());
  }
  n.windowOn = 1;
  SETATT(attribute);
  GOTOXY(column, row);
}

void removeStatus() {
  auto& n = NOECHC();
  if (!n.windowOn) return;
  int attribute = IGETAT(), column = 0, row = 0;
  GETXY(column, row);
  RETRSC();
  n.windowOn = 0;
  SETATT(attribute);
  GOTOXY(column, row);
}

// A write failure ends the recording, and its file goes.
void recordingFailed() {
  auto& n = NOECHC();
  n.recording = n.commentEntry = 0;
  ENDFIL(9);
  YDELET(kRecordingFile);
  FERROR() = 0;
  msgs21(6);
}

// One byte to the recording at the unit's position, which then advances. False when the
// write failed (the recording is over then).
bool record(int byte) {
  char b = static_cast<char>(byte);
  if (WRITMC(&b)) {
    recordingFailed();
    return false;
  }
  DISK().setPosition(9, DISK().position(9) + 1);
  return true;
}

// The key handed to the caller; while recording it is written too, and a "{" typed as a
// character opens a comment.
int deliver(int byte, bool character) {
  auto& n = NOECHC();
  if (n.recording && !n.playing && record(byte) && character && byte == '{') {
    n.commentEntry = 1;
    n.commentLength = 0;
  }
  return byte;
}

void endComment(bool closingBrace) {
  auto& n = NOECHC();
  n.commentEntry = 0;
  if (!closingBrace) record('}');
}

// A key typed while a comment is entered: kept, taken back or ending the comment.
void commentKey(int ch, int code) {
  auto& n = NOECHC();
  n.commentLength = static_cast<std::int16_t>(std::clamp<int>(n.commentLength, 0, kCommentMax - 1));
  if (ch == '}' || ch == 13) {
    if (ch == '}' && !record(ch)) return;
    endComment(ch == '}');
  } else if (ch == 8 || (ch == 0 && code == scan::Left)) {
    if (n.commentLength == 0) return;
    DISK().setPosition(9, DISK().position(9) - 1);
    char blank = ' ';
    if (WRITMC(&blank)) return recordingFailed();
    --n.commentLength;
  } else if (ch >= 32 && ch <= 122) {
    if (!record(ch)) return;
    commentText[n.commentLength++] = static_cast<char>(ch);
    if (n.commentLength >= kCommentMax) endComment(false);
  }
}

// Alt+Fn while the recording waits: "zorterm.mac" becomes macro n, the macro it replaces
// (when the user agrees) its ".~ac" backup.
void saveMacro(int number) {
  auto& n = NOECHC();
  std::string digits = twoDigits(number), name = macroFile(digits, ".mac"), backup;
  if (IsFile(name.c_str())) {
    if (!askNoEcho(" OVERWRITE? (y/n)")) return;
    backup = macroFile(digits, ".~ac");
    if (platform::dos::isDirectory(backup)) {  // the old macro could not be kept
      lastLine(" Macro NOT saved ");
      return;
    }
  }
  ENDFIL(9);
  // The old macro becomes its backup only as the recording takes its name: neither is ever
  // missing, and a failure leaves the recording in "zorterm.mac".
  if (platform::dos::replaceKeeping(kRecordingFile, name, backup) != 0) {
    lastLine(" Macro NOT saved ");
    return;
  }
  n.recorded = 0;
  std::memcpy(n.macroNumber, digits.data(), 2);
  lastLine(" Macro AltF" + digits + " saved ");
}

// A key while the recording waits to be saved or abandoned.
void recordedKey(int ch, int code) {
  auto& n = NOECHC();
  if (ch == 27) {
    if (!askNoEcho(" Abandon macro? (Y/N)")) return;
    ENDFIL(9);
    YDELET(kRecordingFile);
    FERROR() = 0;
    n.recorded = 0;
  } else if (ch == 0 && code >= scan::AltF1 && code <= scan::AltF10) {
    saveMacro(code - scan::AltF1 + 1);
  }
}

// The file ends where the recording stands: blanks that took back the last characters of a
// comment are not left behind to be played.
void endRecording() {
  auto& n = NOECHC();
  n.recording = n.commentEntry = 0;
  n.recorded = 1;
  std::int16_t h = DISK().handle(9);
  if (h != -1) fwriteHost(h, DISK().position(9), nullptr, 0);
  FERROR() = 0;
}

void startRecording() {
  auto& n = NOECHC();
  setStreamName(kRecordingFile);
  // A new recording starts an empty file, so nothing of an older, longer one stays behind.
  CREATF(9, n.streamName);
  if (DISK().handle(9) == -1) {
    FERROR() = 0;
    CUPST(25, 1, 34, " File zorterm.maccan not be opend ");
    BELL();
    return;
  }
  n.recording = 1;
  n.commentEntry = 0;
}

void startPlaying(int number) {
  auto& n = NOECHC();
  std::string digits = twoDigits(number), name = macroFile(digits, ".mac");
  setStreamName(name);
  ENDOPN(9, n.streamName);
  if (DISK().handle(9) == -1) {
    FERROR() = 0;
    lastLine(" Macro " + name + " not found ");
    return;
  }
  std::memcpy(n.macroNumber, digits.data(), 2);
  n.playing = 1;
  n.commentEntry = n.scanNext = 0;
}

// The end of playing: the keyboard takes over.
void stopPlaying() {
  stopStream();
  CLARKB();
  ENDFIL(9);
}

bool readPlayed(std::uint8_t& byte) {
  DISK().setCount(1);
  return READUN(9, &byte) != 0;
}

// The next byte of the macro file or stream, comments skipped; kRestart when the playing
// ended (end of the file, a read error, or a break the user confirmed).
int playedByte() {
  auto& n = NOECHC();
  if (NOCHXX().idle == 1 || ZOR().keyReaderOption != 0) {
    int waiting = I16A1();
    if (waiting != -1 && isBreakKey(waiting)) {
      I16A0();  // taken whatever the answer, so that it is asked about once
      if (askNoEcho(" INTERRUPT macro? (Y/N)")) {
        removeStatus();
        stopPlaying();
        return kRestart;
      }
    }
  }
  std::uint8_t byte = 0;
  for (;;) {
    if (readPlayed(byte)) break;
    if (byte != '{' || n.scanNext) {
      n.scanNext = !n.scanNext && byte == 0;
      return byte;
    }
    while (!readPlayed(byte) && byte != '}') {
    }
    if (byte != '}') break;
  }
  removeStatus();
  stopPlaying();
  return kRestart;
}

// A key from the keyboard or the mouse, hot keys and macro keys served; kRestart when the
// call starts over.
int keyboardByte() {
  auto& n = NOECHC();
  auto& hooks = FNOECH();
  for (;;) {
    showStatus();
    auto& scroll = ZOR().moduleOptions[13];
    scroll = static_cast<std::int16_t>((scroll & 0xFF00) | ((I16A2() & 0x10) ? 1 : 0));
    std::uint16_t word = 0;
    int broken = READKM(word);
    removeStatus();
    if (broken == 1) return kNoKey;
    n.keyWord = word;
    int ch = word & 0xFF, code = word >> 8;
    if (ch == 0 && code == scan::CtrlEnd && !n.recording) {
      if (serviceOn(2)) REVMAC();
      else msgs21(9);
      continue;
    }
    if (n.recording && n.commentEntry) {
      commentKey(ch, code);
      continue;
    }
    if (n.recorded) {
      recordedKey(ch, code);
      return kRestart;
    }
    if (ch != 0) return deliver(ch, true);
    bool fileField = hooks.fileHook != 0, variableField = hooks.variableHook != 0;
    if (code == scan::F1 && fileField) {
      int result = DOSDIR();
      if (result == 1) return deliver(extended(0), false);  // a name went into the field: taken as Enter
      if (result == 2 || result == 3) {
        if (result == 3) RETRSC();
        return kNoKey;
      }
    } else if (code == scan::F10 && variableField && !fileField) {
      int k = chooseVariable();
      if (k > 0 && putVariable(k)) return deliver(extended(0), false);  // the field holds k: taken as Enter
      return kNoKey;
    } else if (code == scan::F9 && !fileField && !variableField && serviceOn(9)) {
      MENUH0();
      continue;
    } else if (code == scan::CtrlHome) {
      if (n.recording) {
        endRecording();
      } else {
        startRecording();
      }
      return kRestart;
    } else if (code >= scan::AltF1 && code <= scan::AltF10 && !n.recording) {
      startPlaying(code - scan::AltF1 + 1);
      return kRestart;
    }
    return deliver(extended(code), false);
  }
}

// One call of NOECHO up to the common ending.
int nextByte() {
  auto& n = NOECHC();
  for (;;) {
    if (BATCH_() == 1) {
      BATCH_() = 0;
      ONERR();
    }
    BRK__P() = 0;
    int byte;
    if (n.playing) {
      showStatus();
      byte = playedByte();
      removeStatus();
    } else if (!n.freshKey) {
      n.freshKey = 1;
      byte = deliver(n.keyWord >> 8, false);
    } else {
      byte = keyboardByte();
    }
    if (byte != kRestart) return byte;
  }
}

}  // namespace

void closeComment() {
  auto& n = NOECHC();
  if (n.recording && n.commentEntry) endComment(false);
}

void stopStream() {
  auto& n = NOECHC();
  n.playing = n.commentEntry = n.scanNext = 0;
  n.freshKey = 1;
}

int WRITMC(const char* text) {
  std::int16_t h = DISK().handle(9);
  if (h == -1) return 1;
  FERROR() = 0;  // an error of the program's own is not this write's
  return fwriteHost(h, DISK().position(9), text, 1) == 1 && FERROR() == 0 ? 0 : 1;
}

int READUN(int unit, void* buffer) {
  if (IU19(unit)) return 1;
  std::int16_t h = DISK().handle(unit);
  auto count = static_cast<std::uint32_t>(std::max(DISK().count(), 0));
  if (h == -1) return 1;
  FERROR() = 0;
  std::uint32_t moved = freadHost(h, DISK().position(unit), buffer, count);
  if (FERROR() != 0 || moved != count) return 1;
  DISK().setPosition(unit, DISK().position(unit) + static_cast<std::int32_t>(count));
  return 0;
}

void NOECHO(int& key) {
  key = nextByte();
  FERROR() = 0;
}

void SKIPCH() {
  int key = 0;
  NOECHO(key);
  LASTCH() = static_cast<std::int16_t>(key);
}

void INFORM(int n, const char* text) {
  CUPST(2, 2, std::min(n, 40), text);
  if (n > 40) CUPST(3, 2, n - 40, text + 40);
}

// --- list window ---------------------------------------------------------------------------

namespace {
struct ListState {
  int step = 9, columns = 1, firstColumn = 1, visibleRows = 1, firstRow = 1, totalRows = 1;
  int row = 1, column = 1, offset = 0;
};
ListState& listState() {
  static ListState s;
  return s;
}
}  // namespace

void REVMEM(int top, int column, int width, int height, std::int32_t names, int itemWidth,
            int count, int& selection) {
  if (count < 1) {
    selection = 0;
    return;
  }
  auto& s = listState();
  bool delEnds = LASTCH() < 0;
  if (selection == 0) {
    s.step = itemWidth + 1;
    s.columns = std::max((width - 1) / s.step, 1);
    s.firstColumn = column + ((width - 1) % s.step + 1) / 2 + 1;
    s.visibleRows = std::max(height - 2, 1);
    s.firstRow = top + 1;
    s.totalRows = (count - 1) / s.columns + 1;
    s.row = s.column = 1;
    s.offset = 0;
  }
  auto current = [&] { return (s.offset + s.row - 1) * s.columns + s.column; };
  for (;;) {
    if (current() > count) {  // the highlight past the last item goes to the last item
      int lastRow = (count - 1) / s.columns;
      if (lastRow < s.offset) s.offset = lastRow;
      s.row = lastRow - s.offset + 1;
      s.column = (count - 1) % s.columns + 1;
    }
    for (int i = 1; i <= s.visibleRows; ++i)
      for (int j = 1; j <= s.columns; ++j) {
        int k = (s.offset + i - 1) * s.columns + j;
        int r = s.firstRow + i - 1, c = s.firstColumn + (j - 1) * s.step;
        if (k > count) {
          SETTF2();
          CLSATT(r, c, itemWidth, 1, IGETAT());
          continue;
        }
        if (i == s.row && j == s.column) SETIN2();
        else SETTF2();
        CUP(r, c);
        for (int b = 0; b < itemWidth; ++b)
          WRITCH(platform::arena().byte(static_cast<Linear>(names + (k - 1) * itemWidth + b)));
      }
    std::uint16_t word = 0;
    if (READKM(word) == 1) continue;
    int ch = word & 0xFF, code = word >> 8;
    LASTCH() = static_cast<std::int16_t>(ch ? ch : code);
    if (ch == 13) {
      selection = current();
      break;
    }
    if (ch == 27) {
      selection = 0;
      break;
    }
    if (ch == ' ') {
      selection = -current();
      break;
    }
    if (ch != 0) continue;
    if (code == scan::Delete && delEnds) {
      selection = current();
      break;
    }
    int columnOffset = 0;
    ARROWS(code, s.row, s.column, s.offset, columnOffset, s.visibleRows, s.columns, s.totalRows,
           s.columns, 0);
  }
  CLARKB();
}

}  // namespace zor
