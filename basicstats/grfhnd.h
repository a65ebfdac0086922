// The graph hand-off to the graphing programs. Only its error line stands here so far: the
// hand-off itself (the children and low-memory roads) is not built.
#pragma once

#include <string_view>

namespace zor::basic {

// A beep and " ZOR:PLOTWEAVER ERROR: " with the text on the last screen line (its key wait).
void GrfError(std::string_view text);

}  // namespace zor::basic
