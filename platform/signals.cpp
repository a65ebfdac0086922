// Terminating signals.
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/dos.h"

namespace zor::platform {

namespace {
void (*volatile terminalGiveBack)() = nullptr;

void onEndSignal(int sig) {
  dos::removeScratch();
  if (auto giveBack = terminalGiveBack) giveBack();
  ::_exit(128 + sig);
}
}  // namespace

void installEndSignals(void (*giveBack)()) {
  // Set before the handlers go in, so the first signal already finds it.
  terminalGiveBack = giveBack;
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  // Every blockable signal is held while the handler runs, so none of the three interrupts the
  // clean-up.
  sigfillset(&action.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT}) ::sigaction(sig, &action, nullptr);
}

}  // namespace zor::platform
