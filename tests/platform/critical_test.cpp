// Host failures that DOS gave to its critical-error handler: the codes they take, Retry
// repeating the call, Fail failing it with error 83.
#include "platform/critical.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

using zor::platform::CriticalError;

std::vector<CriticalError> raised;
std::vector<int> answers;  // given in turn; Fail when they run out

int recordingHandler(const CriticalError& e) {
  raised.push_back(e);
  if (answers.empty()) return zor::platform::kFail;
  int a = answers.front();
  answers.erase(answers.begin());
  return a;
}

class Critical : public ::testing::Test {
 protected:
  void SetUp() override {
    raised.clear();
    answers.clear();
    previous_ = zor::platform::setCriticalHandler(recordingHandler);
  }
  void TearDown() override { zor::platform::setCriticalHandler(previous_); }

 private:
  zor::platform::CriticalHandler previous_ = nullptr;
};

TEST_F(Critical, HostErrorsTakeTheirCodes) {
  const struct {
    int error;
    bool writing;
    int code;
  } cases[] = {
      {EROFS, true, 0x00}, {ENXIO, false, 0x02}, {ENODEV, false, 0x02}, {ENOMEDIUM, false, 0x02},
      {EIO, true, 0x0A},   {EIO, false, 0x0B},   {ENOENT, false, -1},   {EACCES, true, -1},
      {ENOSPC, true, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(zor::platform::criticalCodeOf(c.error, c.writing), c.code) << c.error;
}

TEST_F(Critical, RetryRepeatsFailGivesError83AndOrdinaryFailuresPassBy) {
  int dosError = 0;
  answers = {zor::platform::kRetry};
  EXPECT_TRUE(zor::platform::retryDiskCall(EROFS, "a:\\data.zor", true, dosError));
  EXPECT_FALSE(zor::platform::retryDiskCall(EROFS, "a:\\data.zor", true, dosError));
  EXPECT_EQ(dosError, zor::platform::kFailedOnCritical);
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_TRUE(raised[0].disk);
  EXPECT_EQ(raised[0].drive, 0);  // A:
  EXPECT_EQ(raised[0].code, 0x00);
  dosError = 0;
  EXPECT_FALSE(zor::platform::retryDiskCall(EIO, "data.zor", false, dosError));
  EXPECT_EQ(raised.back().drive, 2);  // no drive letter: C:
  EXPECT_EQ(raised.back().code, 0x0B);
  raised.clear();
  dosError = 0;
  EXPECT_FALSE(zor::platform::retryDiskCall(ENOENT, "x", false, dosError));
  EXPECT_EQ(dosError, 0);
  EXPECT_TRUE(raised.empty());
}

}  // namespace
