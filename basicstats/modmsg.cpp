// The module's tables: the library's 24 messages and 10 questions with the module's own after
// them.
#include "basicstats/modmsg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "basicstats/core/sink.h"
#include "library/msgs.h"
#include "library/scrutil.h"
#include "library/zclstr.h"

namespace zor::basic {

namespace {
const char* const kOwnMessages[9] = {
    " 25",
    " Max no. of variables is 250; select single precision. ",
    " First select an independent variable.",
    " Select two different codes. ",
    " WARNING: Independent variable in dependent variable list.",
    " Select at least 2 variables. ",
    " No valid cases in this subset. ",
    " Zero variance; for more info repeat analysis in single precision.",
    " There are no valid cases in the file.",
};

void showMessage(int n) {
  const char* text = moduleMessage(n);
  DSPL21(text, static_cast<int>(std::strlen(text)));
}

// The core's numbered messages through the module's table; its warnings on the last line
// with one bell, waiting for a key unless a command stream runs.
class ScreenSink final : public MessageSink {
 public:
  void message(int number) override { msgs21(number); }
  void warningLine(std::string_view line, bool waitForKey) override {
    const std::string text(line.substr(0, 80));
    BELL();
    if (waitForKey) {
      DSPL21(text.c_str(), static_cast<int>(text.size()));
    } else {
      CUPST(LINEND(0), 1, static_cast<int>(text.size()), text.c_str());
    }
  }
  bool underCommandStream() const override { return UnderCommandStream(); }
};

ScreenSink screenSink;

int askQuestion(int n) {
  char question[96];
  std::snprintf(question, sizeof question, "%s? (Y/N)", moduleQuestion(n));
  return ASKYES(question, static_cast<int>(std::strlen(question)));
}
}  // namespace

const char* moduleMessage(int n) {
  if (n >= 25 && n <= 33) return kOwnMessages[n - 25];
  return messageText(n);
}

const char* moduleQuestion(int n) {
  if (n == 11) return " Will you save correlation matrix";
  return questionText(n);
}

void installModuleMessages() {
  MessageRoute route;
  route.message = showMessage;
  route.question = askQuestion;
  setMessageRoute(route);
  setSink(&screenSink);
}

}  // namespace zor::basic
