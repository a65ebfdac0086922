#include "library/zorerr.h"

#include <cstdio>
#include <cstring>

#include "library/msgs.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"

namespace zor {

void ZORERR(int n) {
  CADREB(1, 1, 30, 4, 1);
  char text[40];
  std::snprintf(text, sizeof text, " ZOR: system error no %5d", n);
  CUPST(2, 3, std::min(static_cast<int>(std::strlen(text)), 27), text);
  BEEP(1);
  PRSXXX(3, 3, 1);
  NORMAL();
  SZORX(0);
}

}  // namespace zor
