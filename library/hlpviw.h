// The help viewer: pages of the suite's general help "ZOR.HLP" and of the running module's
// help file over the whole screen.
#pragma once

namespace zor {

// Shows help until Esc. A help word of 0 opens the general help; any other value the module
// help, a positive one also at that page.
void HLPVIW(int helpWord);
inline bool ISEOL(int ch) { return ch == 0x0D || ch == 0x0A; }

}  // namespace zor
