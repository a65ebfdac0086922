// The fatal "system error" box: shows the error number, waits for a key and ends the program
// in order through SZORX.
#pragma once

namespace zor {

[[noreturn]] void ZORERR(int n);

}  // namespace zor
