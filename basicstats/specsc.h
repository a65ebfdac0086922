// The statistics module's screens for setting up an analysis: the job panel's title box and
// F-key bar, the number and variable-number fields with their error marks, the weight setting,
// the variable window (six names a row, or one a row with long labels), the text box, and the
// small routines that label standard deviations and move values between precisions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "basicstats/resbrw.h"

namespace zor::basic {

// What the screens need of the open data file (the header check fills it).
struct PanelFile {
  bool checked = false;                     // data-file state 3
  int variables = 0;
  int width = 4;
  std::int32_t cases = 0;
  std::vector<std::string> names;           // 8 characters each
  std::vector<std::string> longLabels;      // "" for none
  std::vector<std::vector<std::uint8_t>> missing;  // width bytes each
  std::vector<std::vector<std::pair<std::uint32_t, std::string>>> textValues;  // code bits, text
  std::string headerText;                   // 80 characters
};
PanelFile& panelFile();
// EDEXPR's edit road as the strip's selection editor, over the checked file's variables.
void installConditionEditor();
// Takes the facts of the checked data file from the module's blocks (after the strip's check).
void syncPanelFile();

// Panel frame and strip.
void PNLTOP(int row, int rows, int style);
void PNLBOX(int row, int column, int width, int height, int style);
// The F-key bar on the strip from row (F1 there, the others on the next row): flags bit 0
// enables F1, bit 1 F2, bit 7 F8; current (1 to 4, 0 none) is shown in reverse.
inline constexpr int kAllFKeys = 0x83;
void FKEYBR(int row, int flags, int current = 0);
// The bar's item for a key word (1 data file, 2 weight, 4 printer, 6 select), 0 none.
int fkeyItem(std::uint16_t key, int flags);

// Entry fields. VALFLD edits value (integer mode when integer is set) in a field of width
// columns at (row, column) with the hint (none when empty) and the error mark at errorColumn;
// textVariable > 0 lets a quoted text value of that variable stand for its code. 0 accepted,
// 1 Esc (the old value kept and shown again).
int VALFLD(double& value, bool integer, int decimals, int row, int column, int width,
           const char* hint, int errorColumn, int textVariable);
// The range check of a typed number: 1 (and the mark at row, column) when out of range.
int RNGCHK(int row, int column, double x, double lo, double hi);
int VARCHK(int row, int column, int value, int lo, int hi);
// A variable number in 1..variables at (row, column): 0 accepted, 1 Esc.
int VARENT(int& number, int row, int column);
// F2: flips weighting; 1 when there is no checked data file.
int VARNUM(int row, int column);
// The weight item: the weight variable's name when weighting is on, else "OFF".
void WGTITM(int row, int column, bool addto);
// OUTCHK and MODFRM are in basicstats/modscr.h.

// The variable window from row over height rows; showonly draws it and returns at once.
void VARWIN(int row, int height, bool showonly);
// The variable window as the library's F10 in variable lists and conditions.
void showModuleVariables();
// The variable window as the hot-key window's data specifications, from the row to the last
// line (it chooses none: 0); message 9 while no data file is checked.
int reviewModuleVariables(int firstRow);

// A one-line text box with the title on its top frame line: 0 and the text copied back after
// Enter, 1 after Esc or for a text shorter than 2 characters (the screen restored either way).
int INPBOX(int row, int column, const char* title, int length, char* text);

// Separators: 2 rows (n = 1) or 4 rows from row in column; SEPTEE the same rows in reverse.
void SEPVRT(int row, int column, int n);
void SEPVR2(int row, int column, int n);
void SEPTEE(int row, int column, int n);

// A square table over named variables for the result-table browser: the names as row and
// column headings, blank cells, up to three title lines, the values given (n x n, 4 bytes).
struct SquareTable {
  std::vector<char> heads, blanks, cells;
  char titles[3 * 62];
  ResTable table;
};
void squareTable(SquareTable& t, const std::vector<std::string>& names, const float* values,
                 const std::vector<std::string>& titleLines);

// Small routines.
void CMPMSG(int row, int column);
void HLPKEY(int row, int column);
// Decimals the value can show in a field of `digits` characters: 0 and decimals lowered to
// them, or 1 (decimals 0) when not even the integer part fits.
int DECFIT(float x, int digits, int& decimals);
void CMPBOX();
void HOTWRD(int n, const char* text);
int HIBIT(int c);
float SDCORR(std::int32_t n);
char SDCHAR();
const char* SDLABL();
std::uint32_t NEGR4(std::uint32_t xbits);
std::uint32_t NARR8(std::uint64_t xbits);
int TRIMCP(int n, const char* text, char* dest);

// The standard-deviation divisor: 1 n - 1, 0 n (kept from job to job).
std::int16_t& sdDivisor();

}  // namespace zor::basic
