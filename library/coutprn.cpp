// Report output: one line at a time to the disk report file (unit 6) or the printer.
#include "library/coutprn.h"

#include <cstring>

#include "library/editln.h"
#include "library/filmem.h"
#include "library/menuh0.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/brkcap.h"
#include "library/newm89.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zorerr.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "platform/printer.h"

namespace zor {

namespace {
constexpr std::uint8_t kAsciiRules[20] = {'+', '+', '+', '+', '+', '+', '+', '+', '+', 0x7C,
                                          '-', '=', '*', '+', '#', ' ', ' ', ' ', ' ', ' '};
constexpr std::uint8_t kBoxRules[20] = {0xDA, 0xC3, 0xC0, 0xBF, 0xB4, 0xD9, 0xC2, 0xC1, 0xC5, 0xB3,
                                        0xC4, 0xCD, 0xFE, 0x7F, 0xB2, ' ',  ' ',  ' ',  ' ',  ' '};
}  // namespace

// Picks the 20 rule characters for the current style, then turns a handle of 0 on unit 6 or 7 into
// -1, the value that PRNOPN and the open loops read as "not open".
void PRNDSK() {
  auto& p = PRNCHR();
  p.boxDrawing = B().charStyle == 2 ? 1 : 0;
  std::memcpy(p.rule, p.boxDrawing ? kBoxRules : kAsciiRules, 20);
  int unit = B().outputUnit;
  if ((unit == 6 || unit == 7) && DISK().handle(unit) == 0) {
    platform::console().moveCursor(ZOR().screenLines - 1, 0);
    DISK().setHandle(unit, -1);
  }
}

bool StatOK(std::uint8_t status) {
  // One of the three ready bits is enough, but a single fault bit overrides them: 0x90 passes,
  // 0x30 fails because of 0x20, and 0x00 fails because nothing reports ready.
  bool ready = (status & 0x10) || (status & 0x40) || (status & 0x80);
  bool fault = status & (0x01 | 0x08 | 0x20);
  return ready && !fault;
}

std::uint8_t PRN_ST(int port) { return platform::printer::status(port); }

int PrintString(int port, const char* text, int n) {
  // An empty line counts as sent without asking the port for its status.
  if (n <= 0) return 0;
  if (!StatOK(PRN_ST(port))) return 1;
  return platform::printer::send(port, text, static_cast<std::size_t>(n)) ? 0 : 1;
}

void ENDOUT(int unit) {
  // The destination goes to 1 first, so from here on LineToPrn drops lines and reports success.
  ZOR().outputDest = 1;
  ENDFIL(unit);
  if (!NOCHXX().idle) DSTOP();
}

int LineToPrn(int destination, const char* line) {
  // The length comes from DISK's count, not from the text, so callers must set the count before
  // the line is sent.
  int n = DISK().count();
  if (destination == 1) return 0;
  // A break while printing switches the output off; a disk file's break is taken by WRTFIL,
  // which ends the file with "Terminated by user".
  if (destination == 3 && LOOKBR()) {
    ZOR().outputDest = 1;
    return 0;
  }
  // The disk path needs both unit 6 selected and an open handle; otherwise the error is raised and
  // 1 tells the caller that the line was not written.
  if (destination == 2) {
    if (B().outputUnit == 6 && DISK().handle(6) != -1) return WRTFIL(6, line);
    ZORERR(1);
    return 1;
  }
  int port = JULPRN().printer;
  for (;;) {
    if (!StatOK(PRN_ST(port))) {
      static const char question[] = " Printer not ready. Try again? (Y/N)";
      if (!ASKYES(question, sizeof question - 1)) {
        // Giving up on the printer returns 0, not 1: the output is already off, so the caller
        // carries on as if the line had gone out.
        ENDOUT(7);
        return 0;
      }
      continue;
    }
    // A failed send goes back to the status test with the whole line, so the question appears only
    // if the port then reports itself not ready.
    if (PrintString(port, line, n) == 0) return 0;
  }
}

int OUTPRN(const char* line) { return LineToPrn(ZOR().outputDest, line); }

// --- dialogues -----------------------------------------------------------------------------

namespace {
// Name fields need room for 41 characters, since GETFXX also puts a blank at index 40.
constexpr int kNameLength = 40;    // of the name fields
constexpr int kHeaderLength = 79;  // of the job header
constexpr int kSmallWidth = 45;    // the name and overwrite windows
constexpr int kPrinterUnit = 7, kDiskUnit = 6;

bool blank(const char* text, int n) { return TrimLen(text, n) == 0; }
int smallWindowRow() { return LINEND(3); }
// Centres the window on 80 columns: (80 - 45) / 2 + 1 = 18, so it covers columns 18 to 62.
int smallWindowColumn() { return (80 - kSmallWidth) / 2 + 1; }

// The small framed window three lines above the last one, saved first.
void openSmallWindow() {
  SETTF1();
  PUSHSC(smallWindowRow(), smallWindowColumn(), kSmallWidth, 3);
  SETTF1();
  CADRE(smallWindowRow(), smallWindowColumn(), kSmallWidth, 3, 1);
}

// Opens the printer device of the JULPRN port ("prn" for the first).
void openPrinter() {
  char device[kNameLength];
  std::memset(device, ' ', sizeof device);
  int port = JULPRN().printer;
  if (port >= 1 && port <= 3) {
    std::memcpy(device, "lpt", 3);
    // The port number counts from 0, so 1 gives "lpt2" and 3 gives "lpt4"; values outside 1 to 3
    // fall back to "prn".
    device[3] = static_cast<char>('1' + port);
  } else {
    std::memcpy(device, "prn", 3);
  }
  static const char question[] = " Is printer ok?";
  for (;;) {
    ENDOPN(kPrinterUnit, device);
    if (DISK().handle(kPrinterUnit) != -1 && FERROR() == 0) return;
    // The failed open is closed and its error cleared before the question, so a retry starts
    // afresh; a refusal switches the output off, which PRNOPN tests afterwards.
    ENDFIL(kPrinterUnit);
    FERROR() = 0;
    if (!ASKYES(question, sizeof question - 1)) {
      ZOR().outputDest = 1;
      return;
    }
  }
}

void openReportFile() {
  auto& z = ZOR();
  if (blank(z.jobHeader, kHeaderLength)) std::memcpy(z.jobHeader, z.defaultJobHeader, kHeaderLength);
  // Keeps the header as it was before the dialogue, because CREATX edits jobHeader in place and a
  // later cancel must put it back.
  std::memcpy(B1().header, z.jobHeader, kHeaderLength);
  static const char prompt[] = " Enter name of output for PRINTER ";
  for (;;) {
    if (CREATX(kDiskUnit, prompt, sizeof prompt - 1, 'd', PRNNAM().name, z.jobHeader) == 1) {
      z.outputDest = 1;
      std::memcpy(z.jobHeader, B1().header, kHeaderLength);
      return;
    }
    // CREATX only settles the name and header; the file is created here, and a failure beeps,
    // shows the message and runs the whole dialogue again.
    CREATF(kDiskUnit, PRNNAM().name);
    if (DISK().handle(kDiskUnit) != -1 && FERROR() == 0) return;
    ENDFIL(kDiskUnit);
    FERROR() = 0;
    BEEP(1);
    msgs21(1);
  }
}
}  // namespace

void PRNOPN() {
  // Runs before outputUnit is changed, so the handle check in PRNDSK applies to the unit used
  // until now.
  PRNDSK();
  auto& z = ZOR();
  auto& b = B();
  if (z.outputDest == 3) {
    b.outputUnit = kPrinterUnit;
    // An open unit is kept as it is, without resetting the line count or the break flag; otherwise
    // the other unit is closed before the new one is opened.
    if (DISK().handle(kPrinterUnit) != -1) return;
    ENDFIL(kDiskUnit);
    openPrinter();
  } else if (z.outputDest == 2) {
    b.outputUnit = kDiskUnit;
    if (DISK().handle(kDiskUnit) != -1) return;
    ENDFIL(kPrinterUnit);
    openReportFile();
  } else {
    return;
  }
  // The open dialogues report a refusal by setting the destination to 1, so the page state is
  // reset only after a successful open.
  if (z.outputDest == 1) return;
  BRK__P() = 0;
  b.linesUsed = 1;
}

int CREATX(int unit, const char* prompt, int promptLength, char kind, char* nameField, char* jobHeader,
           const char* proposal) {
  for (;;) {
    if (GETFXX(proposal ? proposal : ZOR().dataFileName, nameField, prompt, promptLength, kind) == 1) return 1;
    // Esc in the header window leads back to the name window, which starts from the proposal
    // again; only Esc in the name window cancels.
    if (GETHDR(LINEND(3), jobHeader, jobHeader, nameField) == 1) continue;
    // Opening the file is just a test of whether it exists: it is closed at once and the error
    // cleared, so a missing file leaves no error behind for the caller's CREATF.
    ENDOPN(unit, nameField);
    bool exists = DISK().handle(unit) != -1 && FERROR() == 0;
    ENDFIL(unit);
    FERROR() = 0;
    if (!exists) return 0;
    int answer = 0;
    OVERYN(nameField, answer);
    if (answer) return 0;
  }
}

int GETFXX(const char* proposal, char* nameField, const char* prompt, int promptLength, char kind) {
  std::memcpy(nameField, proposal, kNameLength);
  nameField[kNameLength] = ' ';
  if (kind != ' ') {
    int length = 0;
    STRPKT(nameField, kNameLength, length);
    // the extension becomes the kind character followed by two blanks
    for (int i = length - 1; i < kNameLength && i < length + 2; ++i) nameField[i] = ' ';
    if (length - 1 < kNameLength) nameField[length - 1] = kind;
  }
  int row = smallWindowRow(), column = smallWindowColumn();
  openSmallWindow();
  REVERS();
  CUPST(row, column + 1, std::min(promptLength, kSmallWidth - 2), prompt);
  NORMAL();
  int result = 1;
  {
    FileFieldScope fileList;
    // Mode -1 with c = 1 lets the first printable key replace the proposed name. EDITLM sets mode
    // to 0, so after a name that TESNAM rejects, editing goes on with the text kept.
    int mode = -1, key = 0, c = 1, e = 1;
    for (;;) {
      EDITLM(mode, key, row + 1, column + 2, nameField, kNameLength, kNameLength, c, e);
      if (key == 27) break;
      if (key == 13 && TESNAM(nameField) == 0) {
        result = 0;
        break;
      }
    }
  }
  RETRSC();
  return result;
}

int GETHDR(int row, const char* header, char* headerOut, const char* fileName) {
  // The title is built apart: the report line may hold a line waiting to be written again.
  static const char title[] = " Enter file header for ";
  char line[sizeof title + kNameLength];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, title, sizeof title - 1);
  int titleLength = static_cast<int>(sizeof title - 1);
  int nameLength = fileName ? TrimLen(fileName, kNameLength) : 0;
  if (nameLength > 0) {
    std::memcpy(line + titleLength, fileName, static_cast<std::size_t>(nameLength));
    titleLength += nameLength;
  } else {
    // Without a name the title is cut to 19 characters and "file" is overwritten, which leaves "
    // Enter  job header ".
    std::memcpy(line + 7, " job", 4);
    titleLength = 19;
  }
  SETTF1();
  PUSHSC(row, 1, 80, 3);
  SETTF1();
  CADRE(row, 1, 80, 3, 1);
  REVERS();
  CUPST(row, 2, std::min(titleLength, 78), line);
  NORMAL();
  constexpr int kField = 78;
  char field[kField];
  std::memset(field, ' ', sizeof field);
  // Editing works on a copy, so header and headerOut may be the same buffer, as in CREATX, and Esc
  // leaves it unchanged. Only 77 characters are taken; the last one starts blank.
  std::memcpy(field, header, 77);
  int mode = -1, key = 0, c = 1, e = 1;
  do EDITLM(mode, key, row + 1, 2, field, kField, kField, c, e);
  while (key != 13 && key != 27);
  RETRSC();
  if (key == 27) return 1;
  std::memcpy(headerOut, field, kField);
  // The output buffer must hold 79 characters: the 78 of the field and this blank.
  headerOut[kField] = ' ';
  return 0;
}

void OVERYN(const char* name, int& answer) {
  int row = smallWindowRow(), column = smallWindowColumn();
  openSmallWindow();
  SETTT2();
  CUPST(row + 1, column + 2, kNameLength, name);
  static const char question[] = " OVERWRITE? (Y/N) ";
  REVERS();
  CUPST(row, column + 1, sizeof question - 1, question);
  NORMAL();
  YNCB(answer);
  RETRSC();
}

int OUTERR(int unit) {
  auto& z = ZOR();
  if (z.outputDest == 1) return 1;
  auto reopen = [&] {
    // The dialogues run by PRNOPN may change the count, which LineToPrn needs again when the
    // caller repeats the line.
    std::int32_t count = DISK().count();  // of the line to write again
    PRNOPN();
    DISK().setCount(count);
    return z.outputDest == 1 ? 1 : 0;
  };
  if (unit == kDiskUnit) {
    // Closed first, since PRNOPN returns at once while unit 6 still has a handle and would not ask
    // for a new file.
    ENDFIL(kDiskUnit);
    if (ask21(6)) return reopen();
  } else if (ask21(10)) {
    // A failing printer is not reopened here; on yes the rest of the report goes to a disk file
    // instead.
    z.outputDest = 2;
    return reopen();
  }
  if (ask21(7)) {
    z.outputDest = 1;
    SZORX(0);
  }
  ENDOUT(unit);
  return 1;
}

}  // namespace zor
