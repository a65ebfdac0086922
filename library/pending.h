// Least forms of routines whose own parts are not built yet (messages, break check, report
// output). Each is replaced by its full form in its own module.
#pragma once
#include <cstdint>

namespace zor {

int LOOKBR();                      // 1 after a confirmed break, else 0
void ERRORR();                     // " Internal read error "
void ERRORW();                     // " Internal write error "
int TESMEM(int shortage);          // message 8 when short; 1 = failure
int OUTERR(int unit);              // output-failure dialogue; 1 = end the output
int ASKYES(const char* question);  // yes/no question on the last line; 1 = yes
void ZORERR(int number);           // fatal system error box, ends the program
std::uint8_t* NOCHXX();            // byte 0: progress/output suppress flags
void stopProgress();               // ends the progress display
std::uint8_t& BRK__P();            // break-pending byte of the key reader

}  // namespace zor

namespace zor {
// Service-enable bytes 1..10 of the key reader's FNOECH block (81h on, 00h off).
std::uint8_t* FNOECH_services();
// Reads conf_zor lines 1 to 8 over the blocks; 0 when lines 1 to 6 were read.
int readConfiguration();
// Installs the Ctrl-Break capture and the critical-error handler.
void installBreakCapture();
void releaseBreakCapture();
}  // namespace zor
