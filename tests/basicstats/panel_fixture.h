// A procedure's run on the headless screen: its engine, the results panel that shows it, the
// alpha level, the panel's remembered item and the significance block reset.
#pragma once

#include "basicstats/core/engine.h"
#include "basicstats/resmnu.h"
#include "basicstats/sigmark.h"
#include "tests/library/screen_support.h"

namespace zor::basic::test {

class PanelFixture : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    resetResultsPanel();
    p.engine = &e;
    p.alpha = &alpha;
    SIGBLK() = SigBlock{};
  }
  Engine e;
  ResPanel p;
  float alpha = 0.05f;
};

}  // namespace zor::basic::test
