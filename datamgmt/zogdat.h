// Graph-data files in the data manager: a two-dimensional graph's points imported as the
// variables "  PLOT X" and "  PLOT Y", and the loaded data exported as a graph of points (the
// first variable along x, each next one a series; one variable: the case number along x).
#pragma once
#include <string>

namespace zor::datmgmt {

// Reads the graph-data file open on `handle` and writes the new data file `target`: 0, or 1
// after its message (78 not a graph-data file, 96 three-dimensional, 97 matrix or icon graph).
int ImportZog(int handle, const std::string& target);
// Writes the loaded data file as a graph-data file `target`: 0, or 1 after its message.
int ExportZog(const std::string& target);

}  // namespace zor::datmgmt
