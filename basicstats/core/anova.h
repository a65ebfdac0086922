// One-way analysis of variance over the groups of a breakdown (every non-empty combination of
// codes of the chosen factors is a group) and three tests of equal group variances: Bartlett's
// test, Cochran's C and Hartley's Fmax, the last two against stored critical-value tables. The
// results are four short text lines for the breakdown's statistics window and printouts.
#pragma once

#include <cstdint>
#include <vector>

namespace zor::basic {

inline constexpr int kStatLineLength = 46;

// Statistics-lines record: 2 lines, or 4 when all groups have the same size.
struct StatLines {
  std::int16_t count = 2;
  char line[4][kStatLineLength];
  StatLines();
};

// One group's figures: the count (rounded sum of case weights), the mean and the variance SS/W,
// in 8 bytes as the breakdown accumulates them.
struct AnovaGroup {
  std::int32_t n = 0;
  double mean = 0.0;
  double v = 0.0;
};

// The statistics of one dependent, computed in 8 bytes and kept in 4 for display; every value
// that cannot be computed is the 4-byte marker.
struct AnovaResult {
  std::int16_t k = 0;          // groups with n > 0
  std::int32_t N = 0;          // all cases
  float eta2 = 0.0f;
  float F = 0.0f, pF = 0.0f;   // pF is the marker unless F is a number
  float M = 0.0f, X = 0.0f;    // Bartlett's M and its corrected chi-square
  float pX = 0.0f;             // marker when not shown
  bool fourOrMore = true;      // every group has at least 4 cases
  bool equalSizes = true;
  std::int32_t n = 0;          // the common group size (at most 32,000)
  float C = 0.0f, pC = 0.0f;   // Cochran's C and CRITLK's level
  float Fmax = 0.0f, pH = 0.0f;
};

// The statistics from the totals (N, total variance VT) and the groups in their walking order.
// This is the numeric core of BDANOV.
AnovaResult ANOVGR(std::int32_t N, double VT, const std::vector<AnovaGroup>& groups);
// The same with the totals pooled from the groups themselves.
AnovaResult ANOVGR(const std::vector<AnovaGroup>& groups);
// The four lines of a result.
void ANOLIN(const AnovaResult& r, StatLines& out);

// BDANOV over the breakdown's cell accumulators of the shown dependent: nf factors with
// sizes[f] codes, cells numbered with the last factor varying fastest; `chosen` holds the
// 0-based factors of the nc chosen ones in their order. Fills the record.
void BDANOV(int nc, const std::int16_t* chosen, int nf, const std::int16_t* sizes,
            const double* counts, const double* means, const double* vars, StatLines& out);
// The statistics behind BDANOV's lines: the totals and the groups of the walk into ANOVGR.
AnovaResult BDANOR(int nc, const std::int16_t* chosen, int nf, const std::int16_t* sizes,
                   const double* counts, const double* means, const double* vars);

// Critical-value lookup: 0.01 when the statistic exceeds the interpolated point of the first
// (1 %) table, else 0.05 when it exceeds the second (5 %) one, else the marker. Tables hold
// nrow rows of ncol values; a header that stands for infinity is flagged, and keys beyond the
// last finite header are interpolated in their reciprocal toward it.
struct CritTable {
  int ncol = 0, nrow = 0;
  const float* headCol = nullptr;
  const float* headRow = nullptr;
  bool colInfinite = false, rowInfinite = false;  // the last header stands for infinity
  const float* first = nullptr;   // 1 % points
  const float* second = nullptr;  // 5 % points
};
float CRITLK(float statistic, int k, int key, const CritTable& t);
// The Cochran and the Hartley tables.
const CritTable& cochranTable();
const CritTable& hartleyTable();

// Appends "; p= " and p when p is a number, else "; n.s.", at pos of the line (advanced).
void BDPLIN(float p, char* line, int& pos);

}  // namespace zor::basic
