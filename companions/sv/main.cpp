// zor_sv: the selection-conditions viewer, started with one file name; ends with exit code 0.
#include "companions/sv/sv.h"
#include "library/viewsvc.h"

int main(int argc, char** argv) { return zor::ToolProgram(argc, argv, zor::sv::SvMain); }
