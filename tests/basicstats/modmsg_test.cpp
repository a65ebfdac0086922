// The module's message and question tables, shown through the library's boxes once routed.
#include "basicstats/modmsg.h"

#include <gtest/gtest.h>

#include "basicstats/core/sink.h"
#include "library/msgs.h"
#include "tests/library/screen_support.h"

namespace zor::basic {
namespace {

class ModmsgTest : public zor::testing::ScriptedTest {
 protected:
  void TearDown() override {
    setMessageRoute({});
    ScriptedTest::TearDown();
  }
};

TEST_F(ModmsgTest, OwnTextsAfterTheLibrarys) {
  EXPECT_STREQ(moduleMessage(5), " Internal read error ");
  EXPECT_STREQ(moduleMessage(31), " No valid cases in this subset. ");
  EXPECT_STREQ(moduleMessage(34), "");
  EXPECT_STREQ(moduleQuestion(9), " Do you want to save the selection conditions");
  EXPECT_STREQ(moduleQuestion(11), " Will you save correlation matrix");
  installModuleMessages();
  console->pushKeys({0x1C0D, 0x1579});
  msgs21(33);
  EXPECT_EQ(console->shots.at(0).row(25).substr(0, 38), " There are no valid cases in the file.");
  EXPECT_EQ(ask21(11), 1);
  EXPECT_EQ(console->shots.at(1).row(25), " Will you save correlation matrix? (Y/N)");
}

TEST_F(ModmsgTest, NumericCoreReportsOnTheScreen) {
  installModuleMessages();
  console->pushKeys({0x1C0D, 0x1C0D});
  currentSink().message(31);
  EXPECT_EQ(console->shots.at(0).row(25).substr(0, 32), " No valid cases in this subset. ");
  EXPECT_FALSE(currentSink().underCommandStream());
  const int bells = console->bells;
  currentSink().warningLine(" WARNING; chi-square series did not converge", true);
  EXPECT_EQ(console->shots.at(1).row(25).substr(0, 44), " WARNING; chi-square series did not converge");
  EXPECT_EQ(console->bells, bells + 1);
  EXPECT_TRUE(console->keys.empty());  // each waited for its key
}

}  // namespace
}  // namespace zor::basic
