// zor_tv: the text viewer, started with one file name; ends with exit code 0.
#include "companions/tv/tv.h"
#include "library/viewsvc.h"

int main(int argc, char** argv) { return zor::ToolProgram(argc, argv, zor::tv::TvMain); }
