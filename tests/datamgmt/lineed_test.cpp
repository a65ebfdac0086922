// The field editors under key scripts: the buffer and the key that ended the edit, the
// format and name checks with their messages, and the name comparison.
#include <gtest/gtest.h>

#include "datamgmt/lineed.h"
#include "library/editln.h"
#include "library/scrutil.h"
#include "tests/datamgmt/dm_support.h"

namespace zor::testing {
namespace {

constexpr std::uint16_t kHome = 0x4700, kEnd = 0x4F00, kDel = 0x5300, kIns = 0x5200, kBack = 0x0E08,
                        kCtrlBack = 0x0E7F, kPgDn = 0x5100;

class FieldEditors : public DataManagerTest {};

struct LineCase {
  const char* name;
  std::string initial;  // 5 characters
  bool insert;
  bool newEdit;
  int start;
  std::vector<std::uint16_t> keys;
  std::string result;
  int endKey;
};

TEST_F(FieldEditors, LineEditKeys) {
  const LineCase cases[] = {
      {"overwrite at the last column replaces it", "abcde", false, false, 5, {kEnd, 'X', 'Y', kEnter}, "abcdX", 13},
      {"insert loses the character pushed past the end", "abcde", true, false, 0, {'X', kEnter}, "Xabcd", 13},
      {"new edit: a first letter clears the field", "abc", true, true, 0, {'z', kEnter}, std::string("z\0\0\0\0", 5), 13},
      {"a start column turns new edit off", "abc", true, true, 2, {'z', kEnter}, std::string("abzc\0", 5), 13},
      {"backspace and delete", "abcde", true, false, 2, {kBack, kDel, kEnter}, std::string("ade\0\0", 5), 13},
      {"Ctrl+Backspace clears", "abcde", true, false, 0, {kCtrlBack, 27 | 0x0100}, std::string(5, '\0'), 27},
      {"End goes behind the text, Ins toggles", "ab   ", true, false, 0, {kEnd, kIns, 'c', kEnter}, "abc  ", 13},
      {"Home, and other extended keys end the edit", "abcde", false, false, 3, {kHome, 'Z', kPgDn}, "Zbcde", kPgDn},
  };
  for (const auto& c : cases) {
    insertMode() = c.insert;
    console->keys.assign(c.keys.begin(), c.keys.end());
    std::string buffer = c.initial;
    buffer.resize(5, '\0');
    int key = datmgmt::LineEdit(c.newEdit, 0, c.start, 10, 10, buffer.data(), 5);
    EXPECT_EQ(buffer, c.result) << c.name;
    EXPECT_EQ(key, c.endKey) << c.name;
  }
  insertMode() = true;
}

TEST_F(FieldEditors, FormatEditChecksWidthAndDecimals) {
  struct Case {
    std::string typed;
    bool accepted;
    int width, decimals;
  };
  const Case cases[] = {{"31.2\r", false, 8, 2}, {"8.9\r", false, 8, 2}, {"8.8\r", true, 8, 8}, {"12.3\r", true, 12, 3}};
  for (const auto& c : cases) {
    int width = 8, decimals = 2;
    console->keys.clear();
    CLSSUB(1, 1, 80, 25);  // no earlier refusal left on the screen
    console->shots.clear();
    type(c.typed);
    keys({kEsc});
    int result = datmgmt::FormatEdit(10, 10, 0, width, decimals, 5, 2);
    EXPECT_EQ(result, c.accepted ? 1 : 0) << c.typed;
    EXPECT_EQ(shown("WRONG FORMAT"), !c.accepted) << c.typed;
    EXPECT_EQ(width, c.width) << c.typed;
    EXPECT_EQ(decimals, c.decimals) << c.typed;
  }
}

TEST_F(FieldEditors, NameAndNumberEditors) {
  std::string name = "    AGE";
  keys({kCtrlBack});
  type("1abc\r ");  // Wrong name., any key
  keys({kCtrlBack});
  type("wt 2\r");
  EXPECT_EQ(datmgmt::NameEdit(10, 10, 0, name), 1);
  EXPECT_TRUE(shown(" Wrong name."));
  EXPECT_EQ(name, "    WT_2");

  double value = 5;
  keys({kCtrlBack});
  type("x\r ");  // Number expected.
  keys({kCtrlBack});
  type("2e16\r ");  // Too big number.
  keys({kCtrlBack});
  type("-1.5\r");
  EXPECT_EQ(datmgmt::NumberEdit(10, 10, 0, 12, value), 1);
  EXPECT_TRUE(shown(" Number expected."));
  EXPECT_TRUE(shown(" Too big number."));
  EXPECT_EQ(value, -1.5);
  type("7");
  keys({kEsc});
  EXPECT_EQ(datmgmt::NumberEdit(10, 10, 0, 12, value), 0);
  EXPECT_EQ(value, -1.5);
}

TEST_F(FieldEditors, RangeEditChecksTheLimits) {
  std::int32_t first = 1, last = 10;
  keys({kCtrlBack});
  type("0\r ");  // Number out of range., any key
  keys({kCtrlBack});
  type("3\r");
  keys({kCtrlBack});
  type("2\r ");  // below the first
  keys({kCtrlBack});
  type("8\r");
  EXPECT_EQ(datmgmt::RangeEdit(10, 5, first, last, 1, 10), 0);
  EXPECT_TRUE(shown(" Number out of range."));
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 8);
  EXPECT_EQ(line(10).substr(4), " from 3          to 8");
  keys({kCtrlBack});
  type("5\r");
  keys({kEsc});
  EXPECT_EQ(datmgmt::RangeEdit(10, 5, first, last, 1, 10), -1);
  EXPECT_EQ(first, 3);
}

TEST(BitMaps, CountedFromOne) {
  std::vector<std::uint8_t> map;
  datmgmt::SetBit(map, 1);
  datmgmt::SetBit(map, 9);
  datmgmt::SetBit(map, 0);  // no bit 0
  EXPECT_EQ(map, (std::vector<std::uint8_t>{0x01, 0x01}));
  EXPECT_TRUE(datmgmt::TestBit(map, 9));
  datmgmt::ClearBit(map, 9);
  EXPECT_FALSE(datmgmt::TestBit(map, 9));
  EXPECT_FALSE(datmgmt::TestBit(map, 300));
  datmgmt::CaseNumberSet marks;
  for (int c : {7, 3, 7, 12}) marks.insert(c);
  EXPECT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks.find(4), 7);
  marks.remove(7);
  EXPECT_EQ(marks.find(4), 12);
  EXPECT_EQ(marks.find(13), -1);
}

TEST(SameName, LeadingBlanksDoNotCount) {
  EXPECT_EQ(datmgmt::SameName("     AGE", "AGE     ", 8), 0);
  EXPECT_NE(datmgmt::SameName("     AGE", "     SEX", 8), 0);
  EXPECT_NE(datmgmt::SameName("        ", "        ", 8), 0);
}

}  // namespace
}  // namespace zor::testing
