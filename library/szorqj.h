// SZORQJ, the module table that every library-side program carries: the 35 option texts with
// their hot letters, 8 group titles with their starts and sizes, the program identifiers of
// PGMTAB, the user menu, an edition banner and a logo. The data manager, the statistics module
// and the installer keep its initial contents; the menu shell empties it at start and only
// its user menu is filled there (from conf_zor line 4).
//
// Also the menu shell's table of program files by item, which the launcher shares.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/block.h"

namespace zor {

inline constexpr int kModuleOptions = 35;
inline constexpr int kModuleGroups = 8;
inline constexpr int kUserMenuMax = 10;
inline constexpr int kMenuItems = 29;

struct SzorqjBlock {
  char optionTexts[845];           // texts back to back; text k after texts 1..k-1
  char groupTitles[kModuleGroups][25];
  std::uint8_t textLengths[kModuleOptions];
  std::uint8_t groupStarts[kModuleGroups];  // index from 0 of each group's first text
  std::uint8_t groupSizes[kModuleGroups];
  char PGMTAB[kModuleOptions][7];  // entry n: program identifier of menu item n
  std::uint8_t userCount;          // user-menu entries, 1..10 when set
  std::uint8_t userItems[kUserMenuMax];
  char banner[112];
  char logo[64];

  SzorqjBlock();                   // the initial contents
};
static_assert(sizeof(SzorqjBlock) == 1528);
static_assert(offsetof(SzorqjBlock, groupTitles) == 845);
static_assert(offsetof(SzorqjBlock, textLengths) == 1045);
static_assert(offsetof(SzorqjBlock, PGMTAB) == 1096);
static_assert(offsetof(SzorqjBlock, userCount) == 1341);
static_assert(offsetof(SzorqjBlock, banner) == 1352);

inline SzorqjBlock& SZORQJ() { return arenaBlock<SzorqjBlock>(); }

// Every byte of the table zero (the menu shell's start).
void clearModuleTable();

// The user menu as the module table holds it: count and up to 10 items.
void GETUMN(int& count, int items[kUserMenuMax]);
// Sets the user menu (the configuration reader's line 4); counts outside 1..10 are ignored,
// items are clamped to 1..32.
void setUserMenu(int count, const int* items);

// Program file of main-menu item 1..29 ("zor_dat.exe" ... "zor_cus.exe", "view.exe" for 24,
// "vq.exe" for 25); "" outside 1..29.
const char* ProgramFile(int item);

}  // namespace zor
