// Warnings of the numeric core that show at most once a run (reset by beginRun).
#pragma once

#include <string_view>

namespace zor::basic {

enum class OnceWarning { ContinuedFraction, MinimumSearch, GammaSeries };

void warnOnce(OnceWarning kind, std::string_view line);

}  // namespace zor::basic
