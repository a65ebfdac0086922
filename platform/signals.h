// The terminating signals (SIGHUP, SIGTERM, SIGQUIT): a closed terminal or a kill ends the
// program without a half-written file under a user's name. Whole-file renames hold these
// signals back until they are done; the handler removes the temporary and scratch files
// still open, gives the terminal back and exits with 128 + the signal.
#pragma once

namespace zor::platform {

// Installs the handler; `giveBack` (async-signal-safe) restores the terminal, or null.
void installEndSignals(void (*giveBack)());

}  // namespace zor::platform
