// Every test starts from the state a program starts with, as it would in a process of its
// own: the shared blocks at their initial data and the arena's heap and screen cleared. A
// test that leans on what another one left behind then fails in any order.
#include <gtest/gtest.h>

#include "library/block.h"

namespace {

class FreshStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { zor::restartBlocks(); }
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
  return true;
}();

}  // namespace
