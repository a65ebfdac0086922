// Least forms of routines whose own parts are not built yet (messages, break check, report
// output). Each is replaced by its full form in its own module.
#pragma once
#include <cstdint>

namespace zor {

int LOOKBR();                      // 1 after a confirmed break, else 0
void ERRORR();                     // " Internal read error "
void ERRORW();                     // " Internal write error "
int TESMEM(int shortage);          // message 8 when short; 1 = failure
int OUTERR();                      // output-failure dialogue; 1 = end the output
void ENDOUT();                     // ends report output
std::uint8_t& BRK__P();            // break-pending byte of the key reader

}  // namespace zor

namespace zor {
// Service-enable bytes 1..10 of the key reader's FNOECH block (81h on, 00h off).
std::uint8_t* FNOECH_services();
// Installs the Ctrl-Break capture and the critical-error handler.
void installBreakCapture();
void releaseBreakCapture();
}  // namespace zor

namespace zor {
// " invalid file name: " and the like on the last line, then a key (messages).
void DSPL21(const char* text, int n);

// The user menu of the module table SZORQJ: count (1 to 10 when set) and item numbers.
struct UserMenu {
  std::uint8_t count;
  std::uint8_t items[10];
};
UserMenu& userMenu();

// The key reader's macro state that conf_zor line 8 carries (NOECHC): the stream on unit 9
// and whether it is being played or recorded.
struct KeyStream {
  std::uint8_t playing;
  std::uint8_t recording;
  char name[41];
};
KeyStream& keyStream();

// Takes the next command-stream record after the stream was reopened at start.
void ZclNext();
// Loads the rule characters of the report style and marks an unopened report unit closed.
void PRNDSK();
}  // namespace zor
