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
// Reads conf_zor lines 1 to 8 over the blocks; 0 when lines 1 to 6 were read.
int readConfiguration();
// Installs the Ctrl-Break capture and the critical-error handler.
void installBreakCapture();
void releaseBreakCapture();
}  // namespace zor

// Least forms the key reader and the field editor call until their own modules are built.
namespace zor {
void ONERR();                      // command-stream error exit: nothing while no stream runs
void CTRLCB();                     // interrupt question: the break is dropped
void msgs21(int n);                // message n on the last line, then a key
int DOSDIR();                      // file list: 2, nothing chosen
void MENUH0();                     // hot-key window: nothing shown
void REVMAC();                     // macro review window: nothing shown
// Window save stack and frames.
void PUSHSC(int row, int column, int width, int height);
void RETRSC();
void CADREB(int row, int column, int width, int height, int style);
// Grid cursor mover without scroll mode: 0 when it moved, 1 otherwise.
int ARROWS(int key, int& row, int& column, int& rowOffset, int& columnOffset, int visibleRows,
           int visibleColumns, int totalRows, int totalColumns, int wrap);
}  // namespace zor
