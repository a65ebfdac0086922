// Child programs through the platform's spawn: never a shell, except for the DOS command
// line, whose job is to run what the user typed through $COMSPEC, $SHELL or /bin/sh.
#include "library/child.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "library/brkcap.h"
#include "library/filmem.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "platform/launch.h"

namespace zor {

namespace {

int runFound(const std::string& path, const std::vector<std::string>& arguments) {
  auto& con = platform::console();
  RELBRK();
  con.suspend();
  platform::ChildEnd end = platform::runProgramWith(path, arguments);
  con.resume();
  INSBRK();
  if (!end.started) return kChildNotStarted;
  int result = end.signalled ? kChildKilled + end.code : end.code;
  setChildReturnCode(result);
  return result;
}

std::string trimmed(const char* text, std::size_t n) {
  std::size_t len = strnlen(text, n);
  while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\0')) --len;
  return std::string(text, len);
}

}  // namespace

int EnoughMem() { return static_cast<std::int64_t>(MSIZE(0)) * 16 > 128000 ? 1 : 0; }

int RunChild(const std::string& program, const std::string& argument) {
  return RunChildWith(program, {argument});
}

int RunChildWith(const std::string& program, const std::vector<std::string>& arguments) {
  std::string path = platform::findProgram(program);
  if (path.empty()) return kChildNotFound;
  // Every spawn mode starts the child plainly: the host gives it all the memory it needs.
  return runFound(path, arguments);
}

std::string SetSwapDir() {
  auto& z = ZOR();
  if (z.workDirMode != 2) return {};
  std::string dir;
  for (char c : z.workDirectory) {
    if (static_cast<unsigned char>(c) <= ' ') break;
    dir += c;
  }
  return dir + ";.";
}

namespace {
// The command of a record through the command shell, on the terminal as the child has it.
int runCommandLine(const std::uint8_t* record) {
  int length = record[0];
  int n = length - 4;
  if (n < 0) n = 0;
  if (n > 79) n = 79;
  std::string command = trimmed(reinterpret_cast<const char*>(record + 4), static_cast<std::size_t>(n));
  const char* shell = std::getenv("COMSPEC");
  if (!shell || !*shell) shell = std::getenv("SHELL");
  if (!shell || !*shell) shell = "/bin/sh";
  platform::ChildEnd end = platform::runProgramWith(shell, {"-c", command});
  if (!end.started) return kChildNotStarted;
  return end.signalled ? kChildKilled + end.code : end.code;
}
}  // namespace

int RunDosCmd(const std::uint8_t* record) {
  auto& con = platform::console();
  con.suspend();
  int end = runCommandLine(record);
  con.resume();
  return end;
}

int RunDosCmdThenKey(const std::uint8_t* record, const std::string& prompt, int& key) {
  auto& con = platform::console();
  con.suspend();
  int end = runCommandLine(record);
  key = con.keyOnHostScreen(prompt);
  con.resume();
  return end;
}

const char* viewerFor(const std::string& name) {
  std::size_t slash = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : name.substr(dot + 1);
  if (::strcasecmp(ext.c_str(), "ZOR") == 0) return "ZOR_QDAT.EXE";
  if (::strcasecmp(ext.c_str(), "SEL") == 0) return "ZOR_SV.EXE";
  return "ZOR_TV.EXE";
}

int RunViewer(const char* field41) {
  std::string name = trimmed(field41, 41);
  return RunChild(viewerFor(name), name);
}

}  // namespace zor
