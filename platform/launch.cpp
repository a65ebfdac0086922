// Finding and running the suite's programs on Linux.
#include "platform/launch.h"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace zor::platform {

namespace {

bool endsWithExe(const std::string& name) {
  return name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return path.size() < PATH_MAX && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::string join(const std::string& directory, const std::string& entry) {
  if (directory.empty()) return entry;
  return directory.back() == '/' ? directory + entry : directory + "/" + entry;
}

// The executable in `directory` that `stem` (or stem + ".exe") names, whatever the case:
// the exact stem first, then stem + ".exe", then the other spellings in name order.
std::string findIn(const std::string& directory, const std::string& stem) {
  std::vector<std::string> hits;
  DIR* d = ::opendir(directory.c_str());
  if (!d) return {};
  std::string withExe = stem + ".exe";
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, stem.c_str()) == 0 || ::strcasecmp(e->d_name, withExe.c_str()) == 0)
      hits.emplace_back(e->d_name);
  }
  ::closedir(d);
  auto rank = [&](const std::string& n) { return n == stem ? 0 : n == withExe ? 1 : 2; };
  std::sort(hits.begin(), hits.end(), [&](const std::string& a, const std::string& b) {
    return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
  });
  for (const auto& hit : hits) {
    std::string path = directory == "." ? "./" + hit : join(directory, hit);
    if (isExecutableFile(path)) return path;
  }
  return {};
}

std::string hostDirectory(std::string value) {
  std::replace(value.begin(), value.end(), '\\', '/');
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  return value;
}

bool onPath(const std::string& path, const std::string& directory) {
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = path.find(':', start);
    if (hostDirectory(path.substr(start, colon == std::string::npos ? std::string::npos : colon - start)) ==
        hostDirectory(directory))
      return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

}  // namespace

std::string findProgram(const std::string& dosName) {
  std::string name = hostDirectory(dosName);
  if (name.empty() || name.find('/') != std::string::npos) return {};
  std::string stem = endsWithExe(name) ? name.substr(0, name.size() - 4) : name;
  if (stem.empty()) return {};
  if (std::string hit = findIn(".", stem); !hit.empty()) return hit;
  if (const char* zor = std::getenv("ZOR"); zor && *zor) {
    if (std::string hit = findIn(hostDirectory(zor), stem); !hit.empty()) return hit;
  }
  if (::strncasecmp(stem.c_str(), "zor", 3) != 0) return {};
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string list = path;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && dir.size() < PATH_MAX) {
      if (std::string hit = findIn(hostDirectory(dir), stem); !hit.empty()) return hit;
    }
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

std::string ownDirectory() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string self(buf, static_cast<std::size_t>(n));
  std::size_t slash = self.rfind('/');
  return slash == 0 ? "/" : self.substr(0, slash);
}

void prepareEnvironment(const std::string& directory) {
  if (directory.empty()) return;
  const char* zor = std::getenv("ZOR");
  if (!zor || !*zor) ::setenv("ZOR", directory.c_str(), 1);
  const char* path = std::getenv("PATH");
  if (!path || !*path) {
    ::setenv("PATH", directory.c_str(), 1);
  } else if (!onPath(path, directory)) {
    ::setenv("PATH", (std::string(path) + ":" + directory).c_str(), 1);
  }
}

ChildEnd runProgram(const std::string& path) { return runProgramWith(path, {}); }

ChildEnd runProgramWith(const std::string& path, const std::vector<std::string>& arguments) {
  ChildEnd end;
  termios saved{};
  bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;

  struct sigaction ignore{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);

  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  sigset_t defaults;
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGINT);
  ::sigaddset(&defaults, SIGQUIT);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::string base = path.substr(path.rfind('/') + 1);
  std::vector<std::string> words{base};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    end.error = rc;
  } else {
    end.started = true;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      end.signalled = true;
      end.code = WTERMSIG(status);
    } else {
      end.code = WEXITSTATUS(status);
    }
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return end;
}

LaunchStep nextStep(int code) {
  if (code == 0) return {LaunchStep::Stop};
  if (code == 211) return {LaunchStep::Menu};
  if (code == kRefusedToStart) return {LaunchStep::Refused};
  if (code >= 212 && code <= 240) return {LaunchStep::Item, code - 211};
  return {LaunchStep::Fault};
}

SuiteEnd runSuite(const std::string& menuName, const std::function<std::string(int item)>& programOf,
                  const std::function<ChildEnd(const std::string& path)>& run) {
  std::string name = menuName;
  for (;;) {
    std::string path = findProgram(name);
    if (path.empty()) return {1, "zor: program " + name + " not found; the suite stops"};
    ChildEnd end = run(path);
    if (!end.started)
      return {1, "zor: " + path + " cannot be started (" + std::strerror(end.error) + "); the suite stops"};
    if (end.signalled) {
      const char* what = ::strsignal(end.code);
      return {1, "zor: " + name + " was killed by signal " + std::to_string(end.code) + " (" +
                     (what ? what : "?") + "); the suite stops"};
    }
    LaunchStep step = nextStep(end.code);
    switch (step.kind) {
      case LaunchStep::Stop: return {0, {}};
      case LaunchStep::Refused: return {end.code, {}};
      case LaunchStep::Menu: name = menuName; break;
      case LaunchStep::Item: name = programOf(step.item); break;
      case LaunchStep::Fault:
        return {1, "zor: " + name + " ended with exit code " + std::to_string(end.code) +
                       ", which names no program; the suite stops"};
    }
  }
}

std::uint64_t freeMemoryKB() {
  struct sysinfo info{};
  if (::sysinfo(&info) != 0) return 0;
  return static_cast<std::uint64_t>(info.freeram) * info.mem_unit / 1024;
}

}  // namespace zor::platform
