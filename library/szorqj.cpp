// The module table's initial contents and the menu's program files.
#include "library/szorqj.h"

#include <cstring>

namespace zor {

namespace {

struct Option {
  const char* text;
  const char* program;             // PGMTAB entry of the same number
};

constexpr Option kOptions[kModuleOptions] = {
    {"d - Data management", "ZOR_DAT"},
    {"m - ZOR: VASTROLL MANAGER", "ZOR_GRA"},
    {"t - mAtrix algebra tools", "ZOR_BAS"},
    {"g - ZOR: GRAPHICS", "ZOR_NON"},
    {"k - ZOR: PLOTWEAVER", "ZOR_TAB"},
    {"a - Analytic diagrams", "ZOR_ANL"},
    {"b - Basic statistics", "ZOR_REG"},
    {"t - Tables and banners", "ZOR_NLN"},
    {"n - Nonparametrics/distributions", "ZOR_TIM"},
    {"r - multiple Regression methods", "ZOR_LAG"},
    {"i - general nonlinear estImation", "ZOR_FAC"},
    {"t - Time series and forecasting", "ZOR_CLU"},
    {"l - Log-linear analysis", "ZOR_CAN"},
    {"v - surVival estimation/models", "ZOR_MUL"},
    {"y - polYnomial lags analysis", "ZOR_REL"},
    {"m - general ANOVA/MANOVA", "ZOR_MAN"},
    {"v - surVival comparisons", "ZOR_DIS"},
    {"r - expeRimental design", "ZOR_LOG"},
    {"f - Factor analysis, principal components", "ZOR_SUR"},
    {"c - Cluster analysis techniques", "ZOR_SU2"},
    {"n - caNonical analysis", "ZOR_QUA"},
    {"m - Multidimensional scaling", "ZOR_PRO"},
    {"i - dIscriminant function analysis", "ZOR_EXP"},
    {"y - reliabilitY/item analysis", "   VIEW"},
    {"a - quAlity control charts", "     VQ"},
    {"c - process Capability analysis", "ZOR_ADV"},
    {"r - expeRimental design", "ZOR_COM"},
    {"1 - prog1", "ZOR_MAT"},
    {"z - customiZe ZOR/3 system", "ZOR_CUS"},
    {"l - ZOR/3 command Language", "ZOR_UT1"},
    {"a - Advisor (expert system)", "ZOR_EXP"},
    {"t - ouTstrip utility", "ZOR_OUT"},
    {"1 - Util1", "ZOR_UT1"},
    {"2 - Util2", "ZOR_UT2"},
    {"3 - Util3", "ZOR_UT3"},
};

struct Group {
  int start, size;
  const char* title;
};
constexpr Group kGroups[kModuleGroups] = {
    {0, 3, "DATA MANAGEMENT"},           {3, 3, "GRAPHS"},
    {6, 3, "GENERAL STATS"},             {9, 6, "ESTIMATIONS/REGRESSIONS"},
    {15, 3, "MULTIVARIATE/EXPERIMENTAL"}, {18, 6, "MULTIVARIATE/EXPLORATORY"},
    {24, 4, "OTHER STATS"},              {28, 7, "UTILITIES"},
};

constexpr int kDefaultUser[] = {1, 3, 4, 5, 7, 16, 24, 2};

// Two edition texts of 56 characters.
constexpr const char* kBanner[2] = {"ZOR/3  system for statistical analysis", "Edition for Linux text terminals"};

// "ZOR" in code page 437 double lines: three rows of three letters, each four wide.
constexpr const char* kLogo[3] = {
    "\xCD\xCD\xCD\xBB \xC9\xCD\xCD\xBB \xC9\xCD\xCD\xBB",
    "\xC9\xCD\xCD\xBC \xBA  \xBA \xCC\xCD\xCB\xBC",
    "\xC8\xCD\xCD\xCD \xC8\xCD\xCD\xBC \xCA \xC8\xCD",
};

void padded(char* field, std::size_t width, const char* text) {
  std::size_t n = std::strlen(text);
  std::memset(field, ' ', width);
  std::memcpy(field, text, n < width ? n : width);
}

constexpr int kProgramFileLength = 12;
struct ProgramFiles {
  char name[kMenuItems][kProgramFileLength];
  ProgramFiles() : name{} {
    for (int item = 1; item <= kMenuItems; ++item) {
      char* out = name[item - 1];
      if (item == 24) std::strcpy(out, "view.exe");
      else if (item == 25) std::strcpy(out, "vq.exe");
      else {
        const char* code = kOptions[item - 1].program + 4;
        std::strcpy(out, "zor_");
        for (int i = 0; i < 3; ++i) out[4 + i] = static_cast<char>(code[i] | 0x20);
        std::strcpy(out + 7, ".exe");
      }
    }
  }
};

}  // namespace

SzorqjBlock::SzorqjBlock() : userCount(0) {
  std::memset(this, 0, sizeof *this);
  std::size_t at = 0;
  for (int k = 0; k < kModuleOptions; ++k) {
    std::size_t n = std::strlen(kOptions[k].text);
    std::memcpy(optionTexts + at, kOptions[k].text, n);
    textLengths[k] = static_cast<std::uint8_t>(n);
    std::memcpy(PGMTAB[k], kOptions[k].program, 7);
    at += n;
  }
  std::memset(optionTexts + at, ' ', sizeof optionTexts - at);
  for (int g = 0; g < kModuleGroups; ++g) {
    padded(groupTitles[g], 25, kGroups[g].title);
    groupStarts[g] = static_cast<std::uint8_t>(kGroups[g].start);
    groupSizes[g] = static_cast<std::uint8_t>(kGroups[g].size);
  }
  userCount = static_cast<std::uint8_t>(std::size(kDefaultUser));
  for (std::size_t i = 0; i < std::size(kDefaultUser); ++i) userItems[i] = static_cast<std::uint8_t>(kDefaultUser[i]);
  padded(banner, 56, kBanner[0]);
  padded(banner + 56, 56, kBanner[1]);
  for (int r = 0; r < 3; ++r) std::memcpy(logo + 14 * r, kLogo[r], 14);
}

void clearModuleTable() { std::memset(static_cast<void*>(&SZORQJ()), 0, sizeof(SzorqjBlock)); }

void GETUMN(int& count, int items[kUserMenuMax]) {
  const auto& t = SZORQJ();
  count = t.userCount;
  for (int i = 0; i < kUserMenuMax; ++i) items[i] = t.userItems[i];
}

void setUserMenu(int count, const int* items) {
  if (count < 1 || count > kUserMenuMax) return;
  auto& t = SZORQJ();
  t.userCount = static_cast<std::uint8_t>(count);
  for (int i = 0; i < kUserMenuMax; ++i) {
    int item = i < count ? items[i] : 0;
    if (i < count) item = item < 1 ? 1 : item > 32 ? 32 : item;
    t.userItems[i] = static_cast<std::uint8_t>(item);
  }
}

const char* ProgramFile(int item) {
  static const ProgramFiles files;
  return item >= 1 && item <= kMenuItems ? files.name[item - 1] : "";
}

}  // namespace zor
