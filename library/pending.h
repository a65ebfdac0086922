// Least forms of routines whose own parts are not built yet. Each is replaced by its full
// form in its own module.
#pragma once
#include <cstdint>

#include "library/brkcap.h"
#include "library/msgs.h"

namespace zor {

std::uint8_t& BRK__P();            // break-pending byte of the key reader
// Installs and releases the Ctrl-Break capture and the critical-error handler.
void installBreakCapture();
void releaseBreakCapture();

}  // namespace zor

namespace zor {
// The stream name field of NOECHC (41 characters): the macro file or command stream on
// unit 9 that conf_zor line 8 carries.
char* NOECHC_streamName();
}  // namespace zor

// Least forms the key reader and the field editor call until their own modules are built.
namespace zor {
}  // namespace zor
