// Messages, questions, boxes and the progress bar. Numbered messages and questions of the
// library's tables appear on the last screen line (saved first, given back after); DspTxt
// shows a small framed box near the bottom right; the progress bar is a framed box with a
// 50-cell bar. ZORERR, the fatal box, is in library/zorerr.h.
#pragma once
#include <cstdint>

#include "library/block.h"

namespace zor {

// Last-line messages and questions.
void msgs21(int n);                              // message n of 1..24
void DSPL21(const char* text, int n);
void INFO21(int n, const char* text, int wait);  // wait: 1 through the key reader, 0 the BIOS
int ask21(int n);                                // question n of 1..10; 1 yes, 0 no
int ASKYES(const char* question, int length);
int ASKYXX(const char* question, int length, int echo);
void YNCB(int& answer);    // y or Enter 1, n or Esc 0, through the key reader
void YNCBNE(int& answer);  // the same from the BIOS
void MSGLIN(int n);        // prompt line n of 1..4 of the statistics module
void PRSXXX(int row, int column, int wait);
void PRSANY(int row, int column);
void PRS251();

// A program with message and question tables of its own (the data manager) routes the
// library's numbered messages, numbered questions and yes/no questions through these;
// an empty member keeps the library's form. Returns the previous route.
struct MessageRoute {
  void (*message)(int n) = nullptr;                             // for msgs21 (n)
  int (*question)(int n) = nullptr;                             // for ask21 (n)
  int (*ask)(const char* question, int length, int echo) = nullptr;  // for ASKYXX
};
MessageRoute setMessageRoute(MessageRoute route);

// The table texts (n out of range gives an empty text).
const char* messageText(int n);
const char* questionText(int n);

// The box near the bottom right. flags bit 0: the answer from the BIOS; bit 1: filled in the
// inverse normal attribute with a reverse frame (else the inverse hot-letter attribute);
// bits 2-3: 0 any key, 1 (Y/N), 2 (Y/N/<esc>), 3 no answer. length 0: the text's own length.
int DspTxt(const char* text, int length, int flags);
int YNEsc(int dummy = 0);  // y, Y or Enter 1; n or N 0; Esc -1

// Error ends.
void ERRORX();
void ERRORR();        // message 5 with a beep
void ERRORW();        // message 6 with a beep
int TESMEM(int error);  // message 8 with a beep when error is not 0; 1 then, else 0

// Progress state: CCSTAR and the bar's row TOMTER (its column is the eighth module option).
struct CcstarBlock {
  std::int32_t total = -1;      // -1 while no bar runs
  std::int32_t threshold = -1;
  float thresholdReal = 0.0f;
  float step = 0.0f;
  std::int16_t percentPerStep = 1;
  std::int16_t stepNumber = 0;
};
struct TomterBlock {
  std::int16_t row;
};
inline CcstarBlock& CCSTAR() { return arenaBlock<CcstarBlock>(); }
inline std::int16_t& TOMTER() { return arenaBlock<TomterBlock>().row; }

void PROGRS(std::int32_t total);
void TERMOM(std::int32_t count);  // nothing while no bar runs
void DSTOP();

}  // namespace zor
