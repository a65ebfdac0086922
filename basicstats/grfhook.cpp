// The module's F3 graph service in the hot-key window. Apart from dispatch.cpp because the
// hot-key window's header and the variable lists' header both name a VariableWindow type.
#include "basicstats/dispatch.h"
#include "library/menuh0.h"

namespace zor::basic {

void installGraphHook() {
  setGraphHook([] { CALGRA(0); });
}

}  // namespace zor::basic
