// The job panel JOBPNL: the one screen of the statistics module from which the data file,
// the job, its options and its variables are chosen and the job is started. Eight pages
// (the job menu, the option pages of the four jobs, breakdowns, the SD switch and the
// probability calculator), a bottom menu whose marked item says what to do next, the F-key
// strip, and the variable-list entries (one list, two lists, single pairs).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zor::basic {

// Job codes the panel hands back.
enum Job : std::int16_t { kJobDescriptive = 1, kJobCorrelations = 2, kJobDependentT = 3, kJobIndependentT = 4 };
// Kinds of variable list.
enum PanelListKind : std::int16_t { kNoList = 0, kSquareList = 1, kTwoLists = 2, kSinglePairs = 3, kPlainList = 4 };

// JOBOPT: the job options the panel fills for the procedures.
struct JobOptions {
  std::int16_t rowLength = 0;   // two lists: the row list; else as listLength
  std::int16_t listLength = 0;  // the only list, the pairs, or the column list
  std::int16_t mode = 1;        // 1 standard, 2 cross-products
  std::int16_t nvars = 0;       // variables the procedure reads
  std::int16_t independent = 0;
  std::int16_t independentWord = 0;
  std::int16_t listKind = kNoList;
  float code1 = 0.0f, code2 = 0.0f;
  std::uint8_t dependent = 0;
  std::uint8_t firstShow = 1;
  float threshold = 0.5f;
  std::uint8_t large = 0;
};
JobOptions& jobOptions();

// The settings that outlive a job.
struct PanelSettings {
  std::uint8_t precision = 1;   // 1 DOUBLE, 0 SINGLE
  std::uint8_t corrMode = 1;    // 1 STANDARD, 0 CROSSPR.
  std::uint8_t deletion = 0;    // 1 PAIRWISE, 0 CASEWISE
  std::uint8_t deletionCopy = 0;
  float alpha = 0.0f;           // 1 - confidence level; 0 not set (0.05)
  std::int16_t skewness = 1;    // 1 NO, 2 YES
  std::int16_t independentCopy = 0;
  int squareLimit = 0;          // limit of the last square-list entry
  char pointLabels[2][8] = {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
};
PanelSettings& panelSettings();

// The lists of the job: variable numbers (from 1), names and missing-data codes in list
// order; for single pairs the distinct variables of the pairs in ascending order.
struct ListTables {
  std::vector<std::int16_t> list;      // one list; two lists: rows then columns; pairs: rows
  std::vector<std::int16_t> list2;     // one list: a copy; pairs: the column variables
  std::vector<std::string> names;      // one list of at most 50: the names twice
  std::vector<std::vector<std::uint8_t>> codes;
  std::vector<std::int16_t> distinct;  // single pairs
  std::vector<std::uint8_t> used;      // per variable of the file (two lists, pairs)
};
ListTables& listTables();

// 0 with the job code in job (execute), 1 to leave the module.
int JOBPNL(std::int16_t& job);

// The most variables a list entry may take.
int squareListLimit(int job, int variables);           // 100 correlations, 50 t-tests
int rowListLimit(int variables, int columns);          // min(v, 2000 / columns)
int pairLimit(bool doublePrecision);                   // 250 or 500

// The pair grid: one bit for every ordered pair of the file's variables.
void PGCLR(int n);
bool PGTEST(int row, int column);
// Cell function of the grid: flips the pair first when toggle is set; the cell's attribute.
int PGCELL(int row, int column, bool current, bool toggle, int& attr);
void setPairAttributes();  // the four attributes, from ATTRIB
// The marked pairs, first index outer, second inner.
std::vector<std::pair<int, int>> markedPairs();
// Takes the pairs as the job's lists (kind 3, the distinct variables); false above the limit.
bool takePairs(const std::vector<std::pair<int, int>>& pairs, int limit);

// The typed text of the current list and of the other list of a two-list job.
char* listText();
void SWPVLS(char* buffer);
void PGALPH(float alpha);
float procedureAlpha();
void PGWORD(bool flag, int total, int first, const char* text);
// The bottom line of the F-key strip's frame across the 80 columns of row.
void PGRULE(int row);
void PGCODE(int row, float code, char (&label)[8]);

}  // namespace zor::basic
