// The module table's initial contents, the user-menu accessors and the menu's program files.
#include <gtest/gtest.h>

#include <string>

#include "library/szorqj.h"

namespace {

using zor::SZORQJ;

std::string optionText(int k) {
  const auto& t = SZORQJ();
  int at = 0;
  for (int i = 1; i < k; ++i) at += t.textLengths[i - 1];
  return std::string(t.optionTexts + at, t.textLengths[k - 1]);
}

TEST(ModuleTable, InitialTextsLengthsAndIdentifiers) {
  const struct {
    int k;
    const char* text;
    int length;
    const char* program;
  } cases[] = {{1, "d - Data management", 19, "ZOR_DAT"},
               {2, "m - ZOR: VASTROLL MANAGER", 25, "ZOR_GRA"},
               {3, "t - mAtrix algebra tools", 24, "ZOR_BAS"},
               {19, "f - Factor analysis, principal components", 41, "ZOR_SUR"},
               {24, "y - reliabilitY/item analysis", 29, "   VIEW"},
               {25, "a - quAlity control charts", 26, "     VQ"},
               {31, "a - Advisor (expert system)", 27, "ZOR_EXP"},
               {35, "3 - Util3", 9, "ZOR_UT3"}};
  for (const auto& c : cases) {
    EXPECT_EQ(optionText(c.k), c.text) << c.k;
    EXPECT_EQ(SZORQJ().textLengths[c.k - 1], c.length) << c.k;
    EXPECT_EQ(std::string(SZORQJ().PGMTAB[c.k - 1], 7), c.program) << c.k;
  }
  const auto& t = SZORQJ();
  EXPECT_EQ(std::string(t.groupTitles[5], 25), "MULTIVARIATE/EXPLORATORY ");
  EXPECT_EQ(t.groupStarts[7], 28);
  EXPECT_EQ(t.groupSizes[7], 7);
  int sum = 0;
  for (int g = 0; g < zor::kModuleGroups; ++g) sum += t.groupSizes[g];
  EXPECT_EQ(sum, zor::kModuleOptions);
}

TEST(ModuleTable, UserMenuDefaultSetAndCleared) {
  int count = 0, items[zor::kUserMenuMax];
  zor::GETUMN(count, items);
  EXPECT_EQ(count, 8);
  const int defaults[10] = {1, 3, 4, 5, 7, 16, 24, 2, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(items[i], defaults[i]) << i;

  const int given[3] = {40, 0, 29};
  zor::setUserMenu(3, given);
  zor::GETUMN(count, items);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(items[0], 32);
  EXPECT_EQ(items[1], 1);
  EXPECT_EQ(items[2], 29);
  EXPECT_EQ(items[3], 0);
  zor::setUserMenu(11, given);  // outside 1..10: the table stays
  zor::setUserMenu(0, given);
  zor::GETUMN(count, items);
  EXPECT_EQ(count, 3);

  zor::clearModuleTable();
  zor::GETUMN(count, items);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(SZORQJ().PGMTAB[0][0], 0);
  new (&SZORQJ()) zor::SzorqjBlock();  // the initial contents again for later tests
}

TEST(ModuleTable, ProgramFilesByItem) {
  const std::pair<int, const char*> cases[] = {{1, "zor_dat.exe"}, {2, "zor_gra.exe"}, {3, "zor_bas.exe"},
                                               {23, "zor_exp.exe"}, {24, "view.exe"},   {25, "vq.exe"},
                                               {26, "zor_adv.exe"}, {29, "zor_cus.exe"}, {0, ""},
                                               {30, ""}};
  for (const auto& [item, file] : cases) EXPECT_STREQ(zor::ProgramFile(item), file) << item;
}

}  // namespace
