// Ctrl-Break capture and critical errors. A break reaches the program as a key (0000h
// Ctrl-Break, 2E03h Ctrl-C; the terminal backend turns SIGINT into 0000h), which the key
// reader and the long-work poll LOOKBR ask about. A critical error gets the library's own
// Retry/Fail box.
#pragma once
#include <cstdint>

namespace zor {

void INSBRK();   // installs the capture (once)
void RELBRK();   // releases it
void capture();
void release();
bool breakCaptured();
void SETCEH();   // installs the critical-error handler

// The critical-error box: errorFlags bit 7 clear for a disk error (drive 0 = A), set for
// another device (its 8-character name from the device header). Waits for R (retry, answer
// 1) or F (fail, answer 3), by scan code, and gives back the screen under the box.
int CEHAND(int errorFlags, int drive, int errorCode, const char* deviceName);

// The key reader's break question; ends the program (SZORX (0)) on yes.
void CTRLCB();
// The capture and the critical-error handler together, as start-up and the end take them.
void installBreakCapture();
void releaseBreakCapture();
// The question CTRLCB asks (the menu shell asks about exiting to DOS instead); null gives
// back the library's own.
void setBreakQuestion(const char* text);
// The poll between units of long work: 1 when the user chose to break the current action.
int LOOKBR();

}  // namespace zor
