// A message sink for tests: records numbered messages and warning lines.
#pragma once

#include <string>
#include <vector>

#include "basicstats/core/sink.h"

namespace zor::basic::test {

class RecordingSink : public MessageSink {
 public:
  explicit RecordingSink(bool stream = false) : stream_(stream) {
    setSink(this);
    beginRun();
  }
  ~RecordingSink() override { setSink(nullptr); }
  void message(int number) override { messages.push_back(number); }
  void warningLine(std::string_view line, bool waitForKey) override {
    lines.emplace_back(line);
    waits.push_back(waitForKey);
  }
  bool underCommandStream() const override { return stream_; }

  std::vector<int> messages;
  std::vector<std::string> lines;
  std::vector<bool> waits;

 private:
  bool stream_;
};

}  // namespace zor::basic::test
