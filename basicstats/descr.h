// Descriptive statistics of a variable list (DESCST): one pass over the cases for ten statistics
// a variable (pairwise deletion, case weights, provisional 8-byte sums), shown as one row a
// variable in the result-table browser; and the histogram of a row (HISTOG), which reads the
// cases once more and hands its classes to the graph side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basicstats/core/casesource.h"
#include "basicstats/core/describe.h"
#include "basicstats/core/engine.h"

namespace zor::basic {

// The pass and the finishing formulas over the first 300 variables of the list. 0 done,
// 1 stopped (read error or break), 2 no valid case (message 33 given).
int DESCMP(Engine& e, CaseSource& src, const VarList& list, const DescOptions& o, DescTable& t);

// The screen side: table titles, headings and the browse with its F8 width switch.
struct DescJob {
  Engine* engine = nullptr;
  CaseSource* source = nullptr;
  VarList list;
  std::vector<int> variables;  // the list's variable numbers (from 1), for the text values
  std::string names;           // 8 characters a variable of the list
  DescOptions options;
};

// What the browser of the table is handed (tests put their own browser).
struct DescBrowse {
  const DescTable* table = nullptr;
  std::string titles;      // 3 lines of 62
  int titleWidth = 62;
  std::string upperHeads;  // 8 characters a column
  std::string lowerHeads;
  std::string rowHeads;    // 8 characters a row
  std::int8_t formats[kDescColumns] = {};
  int columns = 10;        // in use: 8 without skewness and kurtosis
  int cellWidth = 8;       // the cell text width c
  int options = 0;
  int row = 1, column = 1;  // the cursor, kept across displays
};
// Returns the key that ended the browse (66 for F8).
using DescBrowser = int (*)(DescBrowse& b);
DescBrowser& descBrowser();

// Computes and shows the table of the job; returns 1 (back to the job panel).
int DESCST(DescJob& job);
// The job as the module's blocks hold it (the list of the work block, the data file through
// the case reader, the SD divisor, the weighting and descSettings()); returns 1.
int DESCST();

// Forgets the kept cursor of the table (a new module run).
void resetDescr();

// Settings of the job panel that the module's blocks do not carry yet.
struct DescSettings {
  float alpha = 0.05f;
  std::int16_t skewness = 1;  // 1 off, 2 on
};
DescSettings& descSettings();

// Provisional update in 4-byte reals with the case weight w.
void HSTUPD(float x, float& W, float& M, float& V, float w);

// One text value of the variable (code and 8 characters).
struct TextValue {
  float code = 0.0f;
  char text[8] = {};
};

// Everything the histogram hands to the graph side.
struct HistHandOff {
  std::vector<float> series;  // pairs (class position, count); unused entries are markers
  int classes = 0;
  bool integerClasses = false;
  std::vector<TextValue> textClasses;
  float lower = 0.0f, upper = 0.0f;  // the plot range
  float width = 0.0f;                // the class width
  int zero = 0;
  float largest = 0.0f;              // the largest class count, rounded
  float mean = 0.0f, variance = 0.0f, weight = 0.0f;
  std::string titles;                // 3 lines of 62
  std::string axisLabel = "N.obs.";
};

// The histogram of variable j (1-based) of the job's list from its row of the table:
// 0 ready, 1 stopped (read error or break), 2 no graph (no valid value, or values beyond the
// range of 4-byte reals).
int HSTCMP(const DescJob& job, const DescTable& t, int j, const std::vector<TextValue>& texts,
           HistHandOff& out);

// The graph routine of the browser: the histogram of row |selector| of the table on show.
void HISTOG(const void* values, int ld, int ld2, int& a, int& b, int& selector, int& kind);

// Where HISTOG sends a finished histogram (the drawing side); by default only a bell.
using HistDraw = void (*)(const HistHandOff& h);
HistDraw& histDraw();
// Where HISTOG gets a variable's text values (by variable number); by default the data file.
using TextValueReader = std::vector<TextValue> (*)(int variable);
TextValueReader& textValueReader();


}  // namespace zor::basic
