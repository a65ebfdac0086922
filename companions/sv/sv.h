// zor_sv, the selection-conditions viewer: shows the file name, the data file's header text
// and the condition of a *.sel file as the user wrote it, until Esc.
#pragma once
#include <string>

namespace zor::sv {

// Views the file (".sel" added when the name has no extension); returns the exit code, 0.
int SvMain(const std::string& name);

}  // namespace zor::sv
