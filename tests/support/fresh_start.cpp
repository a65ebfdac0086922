// Every test starts from the state a program starts with, as it would in a process of its
// own: the shared blocks at their initial data, the arena's heap and screen cleared, no
// message route or sink installed. A
// test that leans on what another one left behind then fails in any order.
#include <gtest/gtest.h>

#include "basicstats/core/sink.h"
#include "library/block.h"
#include "library/msgs.h"

namespace {

class FreshStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    zor::restartBlocks();
    zor::setMessageRoute({});
    zor::basic::setSink(nullptr);
  }
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
  return true;
}();

}  // namespace
