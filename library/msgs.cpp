// Last-line messages and questions, the DspTxt box, error ends and the progress bar.
#include "library/msgs.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "library/filmem.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zclstr.h"
#include "library/zorblk.h"
#include "platform/console.h"

namespace zor {

namespace {
const char* const kMessages[24] = {
    " Invalid file name ",
    " File not found on specified disk ",
    " This file is not a standard ZOR data file",
    " Empty file ",
    " Internal read error ",
    " Internal write error ",
    " First select a data file  ",
    " Out of DOS work space ",
    " This option not available now ",
    " NOT Executed ",
    " Internal ZOR error ",
    " Set printer (or disk file) ",
    " Unable to open work file ",
    " No file to save ",
    " Do not overwrite ",
    " You will see the end of current output, press <ESC> to cont. ",
    " File for print cannot be opened ",
    " File HELP.INF was not found ",
    " Insufficient space for next window ",
    " No program selected ",
    " File operation error",
    " Disk full",
    " Insufficient disk space for next file.  Save current file and try again ",
    " NO CASES in this subset ",
};

const char* const kQuestions[10] = {
    " OK",
    " All input will be lost",
    " All updates will be lost",
    " \"Rename\" not executed. Copy",
    " Break current action",
    " Disk output file full, redirect output to a NEW file",
    " Do you want to exit this program",
    " All your output will be lost",
    " Do you want to save the selection conditions",
    " Printer is not available, redirect output to a disk file",
};

const char* const kPromptLines[4] = {
    " Enter (global) file name (or press <F1> to select file)",
    " Use F10 key to select variable by its name",
    " Use F1 key to review ALL values of that variable",
    " Type global file name and use F1 key to select file",
};

int length(const char* text) { return static_cast<int>(std::strlen(text)); }

void writeAt(int row, int column, const char* text) { CUPST(row, column, length(text), text); }

// One key through the key reader; an extended key's scan code is taken with it.
int readKey() {
  int key = 0;
  NOECHO(key);
  if (key == 0) NOECHO(key);
  return key;
}

MessageRoute route;

// The cells under the DspTxt box.
struct DspTxtSave {
  std::uint8_t cells[42 * 4 * 2];
};
}  // namespace

const char* messageText(int n) { return n >= 1 && n <= 24 ? kMessages[n - 1] : ""; }
const char* questionText(int n) { return n >= 1 && n <= 10 ? kQuestions[n - 1] : ""; }

// --- last-line messages and questions ------------------------------------------------------

MessageRoute setMessageRoute(MessageRoute next) {
  std::swap(route, next);
  return next;
}

void msgs21(int n) {
  if (route.message) return route.message(n);
  const char* text = messageText(n);
  DSPL21(text, length(text));
}

void DSPL21(const char* text, int n) { INFO21(n, text, 1); }

void INFO21(int n, const char* text, int wait) {
  int keepAttribute = IGETAT();
  int keepColumn, keepRow;
  GETXY(keepColumn, keepRow);
  int last = LINEND(0);
  REMLST();
  int shown = std::min(LastChar(text, n), 80);
  CUPST(last, 1, shown, text);
  VIA1CH(std::clamp(80 - (n + 2), 0, 80 - shown), ' ', IGETAT());
  if (n + 2 <= 63)
    writeAt(last, 64, " Press any key...");
  else
    writeAt(last, 76, " ... ");
  PRSXXX(last, 80, wait);
  RETLST();
  SETATT(keepAttribute);
  GOTOXY(keepColumn, keepRow);
}

int ask21(int n) {
  if (route.question) return route.question(n);
  char question[80];
  std::snprintf(question, sizeof question, "%s? (Y/N)", questionText(n));
  return ASKYES(question, length(question));
}

int ASKYES(const char* question, int length) { return ASKYXX(question, length, 1); }

int ASKYXX(const char* question, int length, int echo) {
  if (route.ask) return route.ask(question, length, echo);
  int keepColumn, keepRow;
  GETXY(keepColumn, keepRow);
  int last = LINEND(0);
  REMLST();
  SETIN3();
  CUPST(last, 1, std::min(length, 80), question);
  int answer = 0;
  if (echo)
    YNCB(answer);
  else
    YNCBNE(answer);
  RETLST();
  NORMAL();
  GOTOXY(keepColumn, keepRow);
  return answer;
}

void YNCB(int& answer) {
  CLARKB();
  for (;;) {
    int key = 0;
    NOECHO(key);
    if (key == 0) {  // an extended key: its scan code is skipped with it
      NOECHO(key);
      continue;
    }
    LASTCH() = static_cast<std::int16_t>(key);
    key = std::tolower(key);
    if (key == 'y' || key == 13) {
      answer = 1;
      return;
    }
    if (key == 'n' || key == 27) {
      answer = 0;
      return;
    }
  }
}

void YNCBNE(int& answer) {
  CLARKB();
  for (;;) {
    int key = std::toupper(I16A0() & 0xFF);
    LASTCH() = static_cast<std::int16_t>(key);
    if (key == 'Y' || key == 13) {
      answer = 1;
      return;
    }
    if (key == 'N' || key == 27) {
      answer = 0;
      return;
    }
  }
}

void MSGLIN(int n) {
  int last = LINEND(0);
  CLSATT(last, 1, 80, 1, INVERS(ATTRIB()[3]));
  if (n < 1 || n > 4) return;
  char entry[60];
  std::memset(entry, ' ', sizeof entry);
  std::memcpy(entry, kPromptLines[n - 1], std::strlen(kPromptLines[n - 1]));
  SETIN3();
  CUPST(last, 1, 59, entry);
}

void PRSXXX(int row, int column, int wait) {
  if (column < 80) CUPST(row, column, std::min(81 - column, 25), "press any key to continue");
  if (BATCH_() == 1) {
    BATCH_() = 0;
    ONERR();
  }
  if (!wait) {
    I16A0();
    return;
  }
  SKIPCH();
  // An extended key answers whole: its scan code is not left for the next read.
  if (LASTCH() == 0) {
    int scan = 0;
    NOECHO(scan);
  }
}

void PRSANY(int row, int column) {
  PRSXXX(row, column, 1);
  CLEARX(row, column, 25);
}

void PRS251() { PRSANY(LINEND(0), 1); }

// --- the box -------------------------------------------------------------------------------

int DspTxt(const char* text, int length, int flags) {
  constexpr int kColumn = 39, kWidth = 42;
  int n = std::clamp(length ? length : static_cast<int>(std::strlen(text)), 0, 80);
  int top = LINEND(0) - 5;
  int height = n > 40 ? 4 : 3;
  int bottom = top + height - 1;
  int keepAttribute = IGETAT();

  static DspTxtSave* under = &arenaBlock<DspTxtSave>();
  XWDPUS(linearOf(*under), kColumn, top, kWidth, height);
  bool plain = (flags & 2) != 0;
  int fill = INVERS(plain ? ATTRIB()[1] : ATTRIB()[3]);
  int frame = plain ? ATTRIB()[6] : INVERS(ATTRIB()[3]);
  CLSATT(top, kColumn, kWidth, height, fill);
  SETATT(frame);
  CADRE(top, kColumn, kWidth, height, 1);
  SETATT(fill);
  CUPST(top + 1, kColumn + 1, std::min(n, 40), text);
  if (n > 40) CUPST(top + 2, kColumn + 1, n - 40, text + 40);

  SETATT(frame);
  int result = 0;
  switch ((flags >> 2) & 3) {
    case 0:
      writeAt(bottom, 65, " press any key ");
      if (flags & 1)
        I16A0();
      else
        readKey();
      break;
    case 1:
      writeAt(bottom, 72, " (Y/N) ");
      if (flags & 1)
        YNCBNE(result);
      else
        YNCB(result);
      break;
    case 2:
      writeAt(bottom, 66, " (Y/N/<esc>) ");
      result = YNEsc();
      break;
    default:
      break;
  }
  XWDPOP(linearOf(*under), kColumn, top, kWidth, height);
  SETATT(keepAttribute);
  return result;
}

int YNEsc(int) {
  NOECHC().freshKey = 1;  // drops an extended key's scan code still to come
  for (;;) {
    int key = readKey();
    if (key == 'y' || key == 'Y' || key == 13) return 1;
    if (key == 'n' || key == 'N') return 0;
    if (key == 27) return -1;
  }
}

// --- error ends ----------------------------------------------------------------------------

void ERRORX() {
  FERROR() = 0;
  NOCHXX().idle = 1;
  CLEARX(LINEND(0), 1, 40);
  PRS251();
  CLRLST();
  DSTOP();
}

void ERRORR() {
  BEEP(1);
  msgs21(5);
}

void ERRORW() {
  BEEP(1);
  msgs21(6);
}

int TESMEM(int error) {
  if (error == 0) return 0;
  BEEP(1);
  msgs21(8);
  return 1;
}

// --- progress bar --------------------------------------------------------------------------

void PROGRS(std::int32_t total) {
  DSTOP();  // a bar still running is ended first, so that its window is given back
  auto& z = ZOR();
  z.moduleOptions[7] = 15;
  int row = z.moduleOptions[6];
  if (row < 3 || row > 20) row = 15;
  TOMTER() = static_cast<std::int16_t>(row);
  CADREC(row - 2, 13, 54, 4, 1);
  SETTF2();
  writeAt(row - 1, 15, "Processing the data ...");
  CUP(row, z.moduleOptions[7]);
  VIA1CH(50, 0xB0, ATTRIB()[2]);

  auto& c = CCSTAR();
  c.total = std::max(total, 0);
  c.step = static_cast<float>(c.total / 99.0);
  c.thresholdReal = c.step;
  c.threshold = static_cast<std::int32_t>(c.step);
  c.percentPerStep = 1;
  c.stepNumber = 1;
  NOCHXX().idle = 0;
  platform::console().present();
}

void TERMOM(std::int32_t count) {
  auto& c = CCSTAR();
  if (c.total < 0) return;  // no bar: a late count does nothing
  int column = ZOR().moduleOptions[7];
  int row = TOMTER();
  bool drawn = false;
  while (count >= c.threshold) {
    int p = std::min(100, c.percentPerStep * c.stepNumber);
    CUP(row, column);
    VIA1CH(p / 2, 0xDB, ATTRIB()[2]);
    if (p % 2) {
      CUP(row, column + p / 2);
      VIA1CH(1, 0xDD, ATTRIB()[2]);
    }
    drawn = true;
    c.thresholdReal += c.step;
    ++c.stepNumber;
    c.threshold = c.thresholdReal >= static_cast<float>(c.total) ? c.total : static_cast<std::int32_t>(c.thresholdReal);
    if (count >= c.total) {
      RETRSC();
      NOCHXX().idle = 1;
      c.total = -1;
      c.threshold = -1;
      c.stepNumber = 0;
      break;
    }
  }
  if (drawn) platform::console().present();
}

void DSTOP() {
  if (CCSTAR().total >= 0) TERMOM(CCSTAR().total);
}

}  // namespace zor
