/*
 * Holds the one sink in use and the bits of warnings already shown, so a repeated warning reaches
 * the sink once until beginRun clears them.
 */
#include "basicstats/core/sink.h"

#include "basicstats/core/warnonce.h"

namespace zor::basic {
namespace {

class NullSink final : public MessageSink {
 public:
  void message(int) override {}
  void warningLine(std::string_view, bool) override {}
  bool underCommandStream() const override { return true; }
};

NullSink nullSink;
MessageSink* sinkInUse = &nullSink;
unsigned shownThisRun = 0;

}  // namespace

MessageSink& currentSink() { return *sinkInUse; }
// The sink is not owned, so it must outlive its use; null restores the dropping sink.
void setSink(MessageSink* sink) { sinkInUse = sink ? sink : &nullSink; }
void beginRun() { shownThisRun = 0; }

void warnOnce(OnceWarning kind, std::string_view line) {
  const unsigned bit = 1u << static_cast<unsigned>(kind);
  if (shownThisRun & bit) return;
  shownThisRun |= bit;
  MessageSink& s = currentSink();
  s.warningLine(line, !s.underCommandStream());
}

}  // namespace zor::basic
