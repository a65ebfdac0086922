// End-to-end runs in a real terminal: a private tmux server, keys through send-keys, the
// screen through capture-pane, polling until the expected screen or a timeout.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace zor::testing {

class Tmux {
 public:
  // Starts `command` (run in `directory`) in a detached session of the given size.
  Tmux(const std::string& command, const std::string& directory, int columns = 80, int rows = 25,
       const std::string& environment = "")
      : socket_("zortest" + std::to_string(::getpid()) + "_" + std::to_string(counter()++)) {
    statusFile_ = "/tmp/" + socket_ + ".status";
    std::remove(statusFile_.c_str());
    std::string shell = "cd '" + directory + "' && env LC_ALL=C.UTF-8 ESCDELAY=25 TERM=xterm-256color " +
                        environment + " " + command + "; echo \\$? > " + statusFile_;
    run("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " \"" + shell + "\"");
    run("set-option -g remain-on-exit on");
  }
  ~Tmux() {
    run("kill-server");
    std::remove(statusFile_.c_str());
  }

  std::string run(const std::string& args) const {
    std::string cmd = "tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }

  // Key names as tmux knows them ("F1", "Escape", "C-c") or literal text with `literal`.
  void send(const std::string& keys, bool literal = false) const {
    run(std::string("send-keys ") + (literal ? "-l " : "") + "-t 0 " + keys);
  }
  std::string screen(bool attributes = false) const {
    return run(std::string("capture-pane -p ") + (attributes ? "-e " : "") + "-t 0");
  }
  // Waits until the screen holds `text`; fails the test with the screen when it never does.
  bool waitFor(const std::string& text, int timeoutMs = 8000) const {
    return waitUntil([&](const std::string& shown) { return shown.find(text) != std::string::npos; }, timeoutMs,
                     "screen never showed \"" + text + "\"");
  }
  // Waits until the screen no longer holds `text`.
  bool waitGone(const std::string& text, int timeoutMs = 8000) const {
    return waitUntil([&](const std::string& shown) { return shown.find(text) == std::string::npos; }, timeoutMs,
                     "screen still showed \"" + text + "\"");
  }
  // Exit status of the program once it has ended, or -1 on timeout.
  int waitExit(int timeoutMs = 8000) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (FILE* f = std::fopen(statusFile_.c_str(), "r")) {
        int code = -1;
        int got = std::fscanf(f, "%d", &code);
        std::fclose(f);
        if (got == 1) return code;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ADD_FAILURE() << "program did not end:\n" << screen();
    return -1;
  }

 private:
  template <class Done>
  bool waitUntil(Done done, int timeoutMs, const std::string& failure) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string last;
    while (std::chrono::steady_clock::now() < end) {
      last = screen();
      if (done(last)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ADD_FAILURE() << failure << ":\n" << last;
    return false;
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string socket_;
  std::string statusFile_;
};

}  // namespace zor::testing
