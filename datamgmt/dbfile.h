// dBase tables: a table read into an interchange file, and an interchange file written as a
// table in the dBase III layout.
#pragma once
#include <string>

namespace zor::datmgmt {

// Reads the open table into a new interchange file `vqdName`, left open in `vqdHandle`
// (message 78 for a table that is not one, 7 for a read failure).
int ImportDbf(int table, const std::string& vqdName, int& vqdHandle);
// Writes the interchange file open on `vqd` as the table `name` (a scratch file created
// exclusively); messages 71, 72, 73 and 75 for what the table cannot hold.
int ExportDbf(int vqd, const std::string& name);

}  // namespace zor::datmgmt
