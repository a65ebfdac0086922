// Printer ports over print commands or files.
#include "platform/printer.h"

#include "platform/critical.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

extern char** environ;

namespace zor::platform::printer {

namespace {

// fd is a file or the write end of a command's pipe, and child is above 0 only for a command.
// While fd is open, failed makes open refuse the port until retryPort or closeAll resets it.
struct Port {
  int fd = -1;
  pid_t child = -1;
  bool failed = false;
};
Port ports[4];

std::string setting(int port) {
  std::string var = "ZOR_LPT" + std::to_string(port + 1);
  if (const char* v = std::getenv(var.c_str())) return v;
  if (port == 0) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
      if (!dir.empty() && ::access((dir + "/lp").c_str(), X_OK) == 0) return "|lp";
  }
  return {};
}

// Words are split at whitespace alone, so quotes have no effect: "lp -o raw" becomes three
// arguments.
bool startCommand(Port& p, const std::string& commandLine) {
  std::vector<std::string> words;
  std::stringstream in(commandLine);
  std::string w;
  while (in >> w) words.push_back(w);
  if (words.empty()) return false;
  std::vector<char*> argv;
  // argv points into the strings of words, which must stay unchanged until the spawn.
  for (auto& s : words) argv.push_back(s.data());
  argv.push_back(nullptr);
  int pipefd[2];
  // Close-on-exec keeps the pipe's write end out of the command, which would otherwise hold its
  // own input open and never see the end of it.
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[0], 0);
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devnull >= 0) {
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
  }
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[0]);
  if (devnull >= 0) ::close(devnull);
  if (rc != 0) {
    ::close(pipefd[1]);
    return false;
  }
  p.fd = pipefd[1];
  p.child = pid;
  return true;
}

}  // namespace

int portOfDevice(const std::string& name) {
  if (::strcasecmp(name.c_str(), "prn") == 0) return 0;
  if (name.size() == 4 && ::strncasecmp(name.c_str(), "lpt", 3) == 0 && name[3] >= '1' && name[3] <= '4')
    return name[3] - '1';
  return -1;
}

// SIGPIPE is ignored so that a command that has gone away shows up as a failed write in send
// instead of ending the program.
bool open(int port) {
  if (port < 0 || port > 3) return false;
  Port& p = ports[port];
  if (p.fd >= 0) return !p.failed;
  ::signal(SIGPIPE, SIG_IGN);
  std::string s = setting(port);
  if (s.empty()) return false;
  p.failed = false;
  if (s[0] == '|') return startCommand(p, s.substr(1));
  p.fd = ::open(s.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return p.fd >= 0;
}

// Asking opens the port, so this can already start the print command.
std::uint8_t status(int port) {
  if (!open(port)) return 0x18;
  return 0x90;
}

namespace {
// A print command that cannot start (not ready) or that went away (write fault) is a
// critical error of the port's device: Retry starts it again.
bool retryPort(int port, int code) {
  CriticalError e;
  e.disk = false;
  e.writing = true;
  e.code = code;
  // Both forms fill eight characters: port 1 gives "LPT2" and four spaces.
  e.device = port == 0 ? "PRN     " : "LPT" + std::to_string(port + 1) + "    ";
  if (raiseCritical(e) != kRetry) return false;
  Port& p = ports[port];
  // The pipe is closed before the wait, since a command still reading its input would otherwise
  // not end and waitpid would hang.
  if (p.fd >= 0) ::close(p.fd);
  if (p.child > 0) {
    int st;
    ::waitpid(p.child, &st, 0);
  }
  p = Port{};
  return true;
}

bool isCommand(int port) {
  std::string s = setting(port);
  return !s.empty() && s[0] == '|';
}
}  // namespace

bool send(int port, const char* data, std::size_t n) {
  while (!open(port))
    if (port < 0 || port > 3 || !isCommand(port) || !retryPort(port, 0x02)) return false;
  std::size_t done = 0;
  while (done < n) {
    Port& p = ports[port];
    ssize_t w = ::write(p.fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      // Only a command port gets a retry; the new command receives the bytes from done on, while a
      // file port fails at once.
      if (isCommand(port) && retryPort(port, 0x0A) && open(port)) continue;
      ports[port].failed = true;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

void closeAll() {
  for (Port& p : ports) {
    if (p.fd >= 0) ::close(p.fd);
    if (p.child > 0) {
      int st;
      ::waitpid(p.child, &st, 0);
    }
    // A fresh Port also clears failed, so a later open starts anew.
    p = Port{};
  }
}

}  // namespace zor::platform::printer
