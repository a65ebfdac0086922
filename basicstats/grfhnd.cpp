/*
 * Beeps and shows an error text behind a fixed prefix, cut to 80 characters for one screen line.
 */
#include "basicstats/grfhnd.h"

#include <string>

#include "library/msgs.h"
#include "library/scrutil.h"

namespace zor::basic {

void GrfError(std::string_view text) {
  BEEP(1);
  std::string line = " ZOR:PLOTWEAVER ERROR: ";
  line += text;
  if (line.size() > 80) line.resize(80);
  DSPL21(line.c_str(), static_cast<int>(line.size()));
}

}  // namespace zor::basic
