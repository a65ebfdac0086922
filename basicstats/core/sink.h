// Where the numeric core sends its numbered messages and warning lines. The core never draws:
// the module's screen side implements this, tests record what arrives.
#pragma once

#include <string_view>

namespace zor::basic {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A numbered message of the module's table (e.g. 31, 32).
  virtual void message(int number) = 0;
  // A warning on the last screen line, with one bell; waitForKey is false under a command stream.
  virtual void warningLine(std::string_view line, bool waitForKey) = 0;
  // True while a command stream drives the program: nothing may wait for the user.
  virtual bool underCommandStream() const = 0;
};

// The sink the numeric routines report to; a null sink drops everything.
MessageSink& currentSink();
void setSink(MessageSink* sink);

// Starts a new run: warnings that show once a run may show again.
void beginRun();

}  // namespace zor::basic
