// The t-test for independent samples: the cases split into two groups by the value of one
// grouping variable; for every dependent variable the two means are compared with Student's t
// (pooled variance) and the two variances with the F ratio of the larger to the smaller, in one
// pass with 8-byte provisional accumulators. One row a dependent in the result-table browser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basicstats/core/casesource.h"
#include "basicstats/core/engine.h"
#include "basicstats/core/ttest.h"
#include "basicstats/resmnu.h"

namespace zor::basic {

// The job as the job panel leaves it.
struct TtindJob {
  std::int16_t independent = 0;     // the grouping variable (from 1)
  float code1 = 0.0f, code2 = 0.0f;
  char label1[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};  // text labels of the codes
  char label2[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::vector<std::int16_t> dependents;  // at most 300 (from 1)
  bool pairwise = false;           // pairwise (else casewise) deletion
};
// The job storage the job panel fills before it starts TTIND.
TtindJob& TTJOB();

// Whole-number group counts from the group weights; when the rounded counts do not add up to
// the rounded total one is adjusted and the warning line shown. True when adjusted.
bool CNTADJ(std::int32_t& n1, std::int32_t& n2, double W1, double W2);

// The pass and the finishing over a case source: 0 with the table ready, 1 when the source
// stopped (break or read error; no table).
int TTCMP(Engine& e, CaseSource& src, const TtindSplit& split, const VarList& deps, TtindTable& t);

// The three title lines of 62 characters and the title width.
struct TtindTitles {
  std::string line[3];
  int width = 0;
};
// The two heading lines of the table, 8 characters a column.
struct TtindHeads {
  std::string upper, lower;
};
TtindHeads TTHEAD(bool ssN1);

TtindTitles TTTITL(const Engine& e, bool weighted, const std::string& independentName,
                   const TtindJob& job);

// The table and its titles through the result-table browser, again after each F8 with the other
// cell width. `names` holds 8 characters a dependent.
void TTSHOW(const Engine& e, TtindTable& t, const TtindTitles& titles, const std::string& names);

// The whole job: the pass over the data file, the titles (also to the report), the table.
// The SD formula is the module's (BAS). Always returns 1 (back to the job panel).
int TTIND();
// The same over a given source and job; `names` 8 characters a variable of the file. With a
// report open the results header (of `header`, when given) follows the first title line there.
int TTIND(Engine& e, CaseSource& src, const TtindJob& job, const VarList& deps,
          const TtindSplit& split, const std::string& names, bool weighted,
          const ResPanel* header = nullptr);

// The graph routine of the browser (a row's two means with their SE and SD bands): without the
// result graphs it only sounds the bell when both groups are empty.
void TTGRAF(const void* values, int ld, int ld2, int& a, int& row, int& selector, int& kind);

}  // namespace zor::basic
