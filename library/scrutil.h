// The lowest layer of the text screen: writes straight into the arena's video buffer with a
// write position and a current attribute of its own, attribute selectors by role, blanking,
// scrolling and rectangle copies to linear addresses, the hardware cursor and its shape, the
// 25/43/50-line switch, BIOS key reads, the bell, the clock and a few DOS services. Rows and
// columns count from 1 on an 80-column screen. Below it: platform/console.h.
//
// The C-style wrappers (ccupst, cwritch, ...) take values and turn empty texts and counts of
// 0 or less into one blank. The frame and save-stack wrappers live with the frames
// (library/windows.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/arena.h"

namespace zor {

using platform::Linear;

// Adapter test: 3 for monochrome, 2 for colour (initial video mode bits).
int MONOCH();

// --- position and writing ------------------------------------------------------------------
void CUP(int row, int column);
void GOTOXY(int column, int row);
void GETXY(int& column, int& row);
void SETATT(int attr);
int IGETAT();
void XNORMA();  // current attribute 07h
void XREVER();  // current attribute 70h
void WRITCH(int ch);
void WRITST(int n, const char* text);
void VID1CH(int n, int ch);            // characters only; position unchanged
void VIA1CH(int n, int ch, int attr);  // characters and attributes; position unchanged
void CUPCH(int row, int column, int ch);
void CUPST(int row, int column, int n, const char* text);
void CLEARX(int row, int column, int n);  // n blanks in the normal attribute
void CLSSUB(int row, int column, int width, int height);
void CLSATT(int row, int column, int width, int height, int attr);
void EL(int n);  // n lines of blanks from the write position, normal attribute made current
void CUPEL(int row, int n);
void CUPELL(int row);  // blanks from the row to the last line
int LINEND(int k);     // screen lines - k
void SCRLUP(int column, int row, int width, int height);
void SCRLDW(int column, int row, int width, int height);
// Rectangle to a linear address (row by row, character and attribute), then blanked in the
// current attribute; and back.
void XWDPUS(Linear linear, int column, int row, int width, int height);
void XWDPOP(Linear linear, int column, int row, int width, int height);
// The whole screen copied into the program's own memory, apart from the save stack, to be put
// back later: the screen a run of windows that replace one another is drawn over.
class ScreenCopy {
 public:
  ScreenCopy();
  // The copy back on the screen; rows below a shorter copy are blanked.
  void restore() const;

 private:
  int lines_;
  std::vector<std::uint8_t> cells_;
};

// --- attribute selectors -------------------------------------------------------------------
void NORMAL();
void SETTT2();
void SETTT3();  // hot letters
void SETTF1();
void SETTF2();
void REVERS();
void SETIN3();
void SETIN2();
int INVERS(int attr);  // halves swapped, bit 7 cleared

// --- cursor --------------------------------------------------------------------------------
void SETCUR(int start, int end);
void GETCUR(int& row, int& column, int& start, int& end);
void JUMPXY(int column, int row);
void XXXCUR(int kind);  // 1 normal, 2 block
void NORCUR();
void LARCUR();
void SSSCUR(int flag);  // set: normal (insert), else block

// --- screen lines --------------------------------------------------------------------------
// An EGA (43 lines) is there when the terminal has at least 43 rows, a VGA (50) when it has
// at least 50; a monochrome screen has neither.
int ISEGA();  // 0 without EGA/VGA, else the last text row (rows - 1)
int ScreenLines();
int MAXSCR();
int NewScreen();  // toggles 25 and 43/50 lines; returns the new count
void SETEGA(Linear block);
void SETSCR(int flag);

// --- keys ----------------------------------------------------------------------------------
std::uint16_t I16A0();  // waits; scan code x 256 + character
int I16A1();            // waiting key without taking it, or -1
int I16A2();            // shift-state byte
int HESCXX(int& key);   // 0 character, 1 scan code of an extended key, 2 Esc
void NOEHOW(int& ch);   // DOS read without echo: an extended key gives 0, then its scan code
void OUTCH(const int& ch);
void OUTCHV(int ch);

// --- sound and time ------------------------------------------------------------------------
// One tone of the speaker (timer divisor, busy-loop length). There is no speaker: a tone is
// handed to the tone hook, which tests use to see the tones.
void TONE53(int divisor, int length);
using ToneHook = std::function<void(int divisor, int length)>;
ToneHook setToneHook(ToneHook hook);
void BELL();
void BEEP(int n);  // marks the batch error pending, then n bells
void XDELAY();
float TIME(float divisor);  // seconds since midnight
float TCLICK(float divisor);

// --- DOS and bits (EXITIS is with the program end, library/szorx.h) ----------------------
void SETBRK(int flag);
int ISTBRK();
void GETDAT(int& year, int& month, int& day, int& weekday);
void GETTIM(int& hour, int& minute, int& second, int& hundredths);
// Drive 0 the current one, 1 A:, ...; sectors per cluster FFFFh for a drive that does not exist.
void GETDFS(int drive, int& freeClusters, int& totalClusters, int& bytesPerSector, int& sectorsPerCluster);
int WAITIS();
void setChildReturnCode(int code);  // kept for WAITIS by the child-program runner
// Runs the command tail ("/c" and the command) through the command shell; 0 when it ran
// (WAITIS gives its return code), else the DOS error of the start.
int ICOMM(const char* tail);
void BITSET(std::uint8_t& byte, int k);
void BITCLR(std::uint8_t& byte, int k);
int INTBIT(std::uint8_t byte, int k);

// --- callable wrappers ---------------------------------------------------------------------
void LargeCursor();
void NormCursor();
void ccup(int row, int column);
void ccupst(int row, int column, std::string_view text);
void ccupch(int row, int column, int ch);
void ccupst1(int row, int column, int n, std::string_view text);
void cvid1ch(int n, int ch);
void cvia1ch(int n, int ch, int attr);
void cclsatt(int row, int column, int width, int height, int attr);
void cclearx(int row, int column, int n);
int clinend(int k);
void cjumpxy(int row, int column);
void cwritch(int ch);
void cwritst(std::string_view text);
void cwritst1(std::string_view text, int n);
void cscrldw(int column, int row, int width, int height);
void cscrlup(int column, int row, int width, int height);
void csetatt(int attr);
int LastChar(const char* text, int n);  // length without trailing blanks and NULs
void CloseFile(int handle);             // closes handles from 3 up, then clears FERROR

}  // namespace zor
