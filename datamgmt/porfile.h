// Portable statistics files (".POR", "ASCII SPSS PORT FILE"): variables with their formats,
// missing values, variable labels as long labels and value labels as text values. Written
// through libreadstat; read by our own reader of the published layout (libreadstat refuses the
// files PSPP writes).
#pragma once
#include <string>

namespace zor::datmgmt {

// Reads the portable file `source` and writes the new data file `target`: 0, or 1 after its
// message (78 not a portable file, 91 value labels that cannot be text values).
int ImportPor(const std::string& source, const std::string& target);
// Writes the loaded data file as the portable file `target`: 0, or 1 after its message.
int ExportPor(const std::string& target);

}  // namespace zor::datmgmt
