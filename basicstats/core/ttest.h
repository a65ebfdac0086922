// The computing half of the t-test for independent samples: the pass over the cases with 8-byte
// provisional accumulators of both groups of every dependent, the whole-number group counts and
// the finishing of a row (Student's t with pooled variance, the F ratio of the variances).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "basicstats/core/casesource.h"
#include "basicstats/core/engine.h"

namespace zor::basic {

inline constexpr int kTtRows = 300, kTtCols = 10;

// The grouping of the pass: the grouping variable's slot and missing-data code, the two codes.
struct TtindSplit {
  int slot = 0;
  std::array<std::uint8_t, 8> mdcode{};
  float code1 = 0.0f, code2 = 0.0f;
};

// The result table: 300 rows by 10 columns of 8-byte reals, column-major with leading
// dimension 300; columns t, p, N1, N2, Mean1, Mean2, SD1, SD2, F, p.
struct TtindTable {
  std::vector<double> v = std::vector<double>(kTtRows * kTtCols, 0.0);
  int nv = 0;
  double& at(int row, int col) { return v[static_cast<std::size_t>((col - 1) * kTtRows + row - 1)]; }
  double at(int row, int col) const { return v[static_cast<std::size_t>((col - 1) * kTtRows + row - 1)]; }
};

// The group weights of a pass: per dependent and group (pairwise), or per group (casewise).
struct TtindWeights {
  std::vector<double> W;
  double Wc[2] = {0.0, 0.0};
};

// The pass: the groups' weights, and in the table the means (columns 5, 6) and V = SS/W
// (columns 7, 8) of every dependent; columns 1, 2, 9 and 10 marked. A parallel pass over
// chunks of cases (casepass.h); each dependent's moments in each group merge with the exact
// update for two sets, in chunk order. False when the source stopped (break or read error).
bool TTPASS(Engine& e, CaseSource& src, const TtindSplit& split, const VarList& deps, TtindTable& t,
            TtindWeights& w);

// Whole-number group counts from the group weights; true when the rounded counts did not add up
// to the rounded total and one was adjusted.
bool TTCNTS(std::int32_t& n1, std::int32_t& n2, double W1, double W2);

// The finishing of row j with the group weights and counts: SDs under the option, the counts,
// and the tests when both groups have two cases and spread.
void TTROW(const Engine& e, TtindTable& t, int j, double W1, double W2, std::int32_t n1, std::int32_t n2);

}  // namespace zor::basic
