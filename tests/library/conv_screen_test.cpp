// The number helpers on the screen: attribute, placement and the range check's hints.
#include <gtest/gtest.h>

#include <string>

#include "library/conv.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "tests/library/screen_support.h"

namespace zor {
namespace {

class ConvScreen : public testing::ScreenTest {
 protected:
  std::string attrsOf(int attr, int n) const {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", attr);
    std::string s;
    for (int i = 0; i < n; ++i) s += hex;
    return s;
  }
};

TEST_F(ConvScreen, IntegersAndTextsInTheSecondAttribute) {
  SETATT(0x07);
  cwrtint(5, 10, 6, -42);
  EXPECT_EQ(line(5), std::string(9, ' ') + "   -42");
  EXPECT_EQ(attrs(5, 10, 6), attrsOf(ATTRIB()[2], 6));
  EXPECT_EQ(IGETAT(), 0x07) << "the attribute is given back";

  cwrtrev(7, 3, 8, "abc");
  EXPECT_EQ(line(7), "  abc");
  EXPECT_EQ(attrs(7, 3, 8), attrsOf(ATTRIB()[2], 8));
  EXPECT_EQ(attrs(7, 11, 1), "07");
  cwrtrev(8, 1, 2, "abcdef");   // never more than n characters
  EXPECT_EQ(line(8), "ab");
}

TEST_F(ConvScreen, RangeCheck) {
  struct Case {
    std::int32_t value;
    int result;
    const char* hint;
  } cases[] = {
      {1, 0, ""}, {10, 0, ""}, {0, 1, " TOO  SMALL"}, {11, 1, " TOO  LARGE"}, {-5, 1, " TOO  SMALL"},
  };
  for (const auto& c : cases) {
    testing::resetScreenState();
    ATTRIB()[6] = 0x70;   // a reverse attribute unlike the blank screen's
    BATCH_() = 0;
    int bells = screen->bells;
    EXPECT_EQ(RANGCK(3, 20, c.value, 1, 10), c.result) << c.value;
    EXPECT_EQ(line(3), c.result ? std::string(19, ' ') + c.hint : std::string()) << c.value;
    EXPECT_EQ(screen->bells - bells, c.result) << c.value;
    if (c.result) {
      EXPECT_EQ(attrs(3, 20, 12), attrsOf(ATTRIB()[6], 12));
      EXPECT_EQ(BATCH_(), 1) << "a beep marks the batch error pending";
    }
  }
}

}  // namespace
}  // namespace zor
