// zor_qdat: the quick data editor, started with one file name; ends with exit code 0.
#include "companions/qdat/qdat.h"
#include "library/viewsvc.h"

int main(int argc, char** argv) { return zor::ToolProgram(argc, argv, zor::qdat::QeMain); }
