// Programs on the host: finding a suite program by its DOS name, running one with no
// arguments and waiting for it, the launcher's loop over the hand-over exit codes, and the
// host's free memory for the menu's status line.
//
// A DOS name "name.exe" finds the host executable "name" or "name.exe", whatever its case,
// in the current directory, then in $ZOR, then along PATH; along PATH only the suite's own
// names (those beginning with "zor") are taken, so a system program that shares a module's
// DOS name never starts in its place. Nothing ever runs through a shell.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zor::platform {

// Host path of the program, or "" when none is found.
std::string findProgram(const std::string& dosName);

// Directory of the running executable ("" when the host does not say).
std::string ownDirectory();

// ZOR set to `directory` when unset; `directory` appended to PATH when not on it.
void prepareEnvironment(const std::string& directory);

struct ChildEnd {
  bool started = false;   // false: the program could not be started (error holds errno)
  bool signalled = false; // ended by a signal (code holds the signal number)
  int code = 0;           // exit code, or the signal number
  int error = 0;
};
// Runs the program with no arguments (argv[0] its own name) and waits for its end. SIGINT
// and SIGQUIT are ignored meanwhile and back to their defaults in the child; the terminal
// modes are given back after it, so a program that died cannot leave the terminal raw.
ChildEnd runProgram(const std::string& path);
// The same with arguments after argv[0], each passed as it stands (no shell).
ChildEnd runProgramWith(const std::string& path, const std::vector<std::string>& arguments);

// The exit code of a program that refused to start (a terminal it cannot use): it has said
// why on stderr, and the launcher stops without a word of its own.
inline constexpr int kRefusedToStart = 2;

// What the launcher does after a program ended with `code`.
struct LaunchStep {
  enum Kind { Menu, Item, Stop, Refused, Fault } kind;
  int item = 0;           // for Item: 1..29
};
LaunchStep nextStep(int code);

struct SuiteEnd {
  int code = 0;           // the launcher's own exit code: 0 after a clean end, the refusal's
                          // code after a refusal, else 1
  std::string message;    // the line for stderr when it stopped on a fault
};
// The launcher: runs the menu shell (`menuName`), then whatever its exit code names, until a
// program ends with 0 or something unexpected happens. `programOf` gives an item's DOS name.
SuiteEnd runSuite(const std::string& menuName, const std::function<std::string(int item)>& programOf,
                  const std::function<ChildEnd(const std::string& path)>& run = runProgram);

// The host's free memory in KB.
std::uint64_t freeMemoryKB();

}  // namespace zor::platform
