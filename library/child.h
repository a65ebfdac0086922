// Child programs: viewers, DOS commands and the graphing programs run while the parent
// waits, with the terminal handed to the child and the screen repainted after.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zor {

// RunChild's results besides the child's own exit code (0..255).
inline constexpr int kChildNotFound = -1;    // no such program: nothing was started
inline constexpr int kChildNotStarted = -2;  // found, but the host could not start it
inline constexpr int kChildKilled = 256;     // 256 + signal number: ended by a signal

int EnoughMem();                             // 1 when more than 128,000 bytes are free
int RunChild(const std::string& program, const std::string& argument);
// The same with several arguments, each passed as it stands.
int RunChildWith(const std::string& program, const std::vector<std::string>& arguments);
// The swap-directory list ("dir;.") when the work-directory mode is 2, else "".
std::string SetSwapDir();
// Runs the command of a record (length byte, text from byte 4) through the command shell.
int RunDosCmd(const std::uint8_t* record);
// The same, then the prompt under the command's output on the terminal's own screen and a
// key read there (into key) before the suite's screen comes back.
int RunDosCmdThenKey(const std::uint8_t* record, const std::string& prompt, int& key);
int RunViewer(const char* field41);
// Viewer program for a file name by its extension.
const char* viewerFor(const std::string& name);

}  // namespace zor
