// Break capture state, the critical-error box, and the two break questions.
#include "library/brkcap.h"

#include <string>

#include <cstring>

#include "library/msgs.h"
#include "library/noecho.h"
#include "library/filmem.h"
#include "library/newm89.h"
#include "library/windows.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "platform/critical.h"

namespace zor {

namespace {
bool captured = false;
bool criticalHandlerSet = false;

constexpr int kBoxRow = 11, kBoxColumn = 24, kBoxWidth = 26, kBoxHeight = 4;
constexpr std::uint8_t kBoxAttribute = 0x70;
constexpr int kScanR = 0x13, kScanF = 0x21;

void boxRow(int row, std::uint8_t left, const char* inner, std::uint8_t right) {
  char cells[kBoxWidth];
  cells[0] = static_cast<char>(left);
  std::memcpy(cells + 1, inner, kBoxWidth - 2);
  cells[kBoxWidth - 1] = static_cast<char>(right);
  SETATT(kBoxAttribute);
  CUPST(row, kBoxColumn, kBoxWidth, cells);
}
}  // namespace

// The SIGINT handling itself is the terminal backend's; the capture is the program's mark
// that a break is to be seen as a key.
void capture() { captured = true; }
void release() { captured = false; }
bool breakCaptured() { return captured; }

void INSBRK() {
  if (!captured) capture();
}

void RELBRK() {
  if (captured) release();
}

namespace {
// The host's critical failures (platform/critical.h) answered through the box.
int answerCritical(const platform::CriticalError& e) {
  int flags = (e.disk ? 0x00 : 0x80) | (e.writing ? 0x01 : 0x00);
  std::string device = e.device;
  device.resize(8, ' ');
  return CEHAND(flags, e.drive, e.code, device.c_str());
}
}  // namespace

void SETCEH() {
  criticalHandlerSet = true;
  platform::setCriticalHandler(answerCritical);
}

void installBreakCapture() {
  INSBRK();
  SETCEH();
}

void releaseBreakCapture() { RELBRK(); }

int CEHAND(int errorFlags, int drive, int errorCode, const char* deviceName) {
  int keepAttribute = IGETAT();
  int keepColumn, keepRow;
  GETXY(keepColumn, keepRow);
  // The rows under the box, kept in the arena like any saved rectangle.
  struct Under {
    std::uint8_t cells[kBoxWidth * kBoxHeight * 2];
  };
  static Under* under = &arenaBlock<Under>();
  XWDPUS(linearOf(*under), kBoxColumn, kBoxRow, kBoxWidth, kBoxHeight);

  char message[kBoxWidth - 1];
  if (errorCode == 0x0C) {
    std::memcpy(message, "Access denied-try again?", 24);
  } else {
    std::memcpy(message, " devicexx I/O error ( ) ", 24);
    if ((errorFlags & 0x80) == 0) {
      std::memcpy(message + 1, "Disc x: ", 8);
      message[6] = static_cast<char>('A' + drive);
    } else {
      std::memcpy(message + 1, deviceName, 8);
    }
    message[21] = "0123456789ABCDEF"[errorCode & 0x0F];
  }
  char rule[kBoxWidth - 2];
  std::memset(rule, 0xCD, sizeof rule);
  boxRow(kBoxRow, 0xC9, rule, 0xBB);
  boxRow(kBoxRow + 1, 0xBA, message, 0xBA);
  boxRow(kBoxRow + 2, 0xBA, " Answer:   Retry   Fail ", 0xBA);
  boxRow(kBoxRow + 3, 0xC8, rule, 0xBC);

  int answer = 0;
  while (answer == 0) {
    int scan = I16A0() >> 8;
    if (scan == kScanR) answer = 1;
    if (scan == kScanF) answer = 3;
  }
  XWDPOP(linearOf(*under), kBoxColumn, kBoxRow, kBoxWidth, kBoxHeight);
  SETATT(keepAttribute);
  GOTOXY(keepColumn, keepRow);
  return answer;
}

namespace {
constexpr const char* kReturnToMenu = " INTERRUPT the program and return to ZOR main menu? (Y/N)";
std::string& breakQuestion() {
  static std::string text = kReturnToMenu;
  return text;
}
}  // namespace

void setBreakQuestion(const char* text) { breakQuestion() = text ? text : kReturnToMenu; }

void CTRLCB() {
  const std::string& question = breakQuestion();
  BELL();
  if (ASKYXX(question.c_str(), static_cast<int>(question.size()), 0) == 1) SZORX(0);
}

int LOOKBR() {
  int waiting = I16A1();
  if (waiting == -1 || !isBreakKey(waiting)) return 0;
  // The break key is taken whatever the answer, so that it is asked about once.
  I16A0();
  BELL();
  if (NOECHC().playing) {
    static const char question[] = " INTERRUPT macro? (Y/N)";
    if (ASKYXX(question, sizeof question - 1, 0) == 0) return 0;
    NOECHC().playing = 0;
    ENDFIL(9);
    NOECHC().freshKey = 1;
    return 1;
  }
  int yes = ask21(5);
  if (yes) {
    DSTOP();
    NOCHXX().idle = 1;
  }
  return yes;
}

}  // namespace zor
