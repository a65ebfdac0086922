// The graphics-device kit that the graph hand-off opens around the graphing programs. On this
// host the programs draw on the terminal they are handed (or into their own metafiles), so the
// kit keeps only what the hand-off relies on: a device that opens with a readable cgi.cfg, a
// metafile flag, a close, and the last error.
#pragma once
#include <string>

namespace zor::platform::gsscgi {

// True: the device asks for the path of cgi.cfg before it opens.
bool needsConfig();
// Opens the device with its cgi.cfg (needed when needsConfig()): false with lastError() set.
bool openDevice(const std::string& configPath);
void closeDevice();
// Output of the next drawing program: a metafile when the device says so (never here).
void prepareOutput();
void restoreState();
int lastError();

}  // namespace zor::platform::gsscgi
