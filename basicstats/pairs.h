// Single correlations and dependent t-tests for a list of variable pairs: the computation
// PAIRCP with its four kernels, the result columns (r or t, p, n, means and SDs or the
// regression lines, the t-test's difference and its SD) and the driver PAIRTB with its tables
// and the results panel.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "basicstats/resbrw.h"
#include "basicstats/resmnu.h"
#include "basicstats/core/square.h"

namespace zor::basic {

inline constexpr int kMaxPairs4 = 500;  // pairs in single precision
inline constexpr int kMaxPairs8 = 250;  // and in double precision

// The job: the distinct variables the pairs use, and each pair's X and Y as positions in them.
struct PairJob {
  VarList distinct;
  std::vector<std::pair<int, int>> pairs;
};

// Kernels over the pairs of a.shape: 0 done, 1 warnings, 2 read error or break. PPAIR8
// accumulates the values in 8 bytes as they are (no standardizing first pass).
int PPAIR8(Engine& e, CaseSource& src, const VarList& list, SquareArrays& a);
// PCASE4, PCASE8 and PPAIR4 are the square kernels on a list of pairs.
int PAIRCP(Engine& e, CaseSource& src, const PairJob& job, SquareArrays& a);

// The result columns, one row a pair, column-major with leading dimension rows: 1 r or t,
// 2 p, 3 n, 4 to 7 the means and SDs of X and Y (t-tests: E(X-Y), D(X-Y), SD of X, SD of Y).
// Held in 8 bytes; in single precision every value is a 4-byte value.
struct PairColumns {
  int rows = 0;
  bool eightByte = false;
  bool tTests = false;
  std::vector<double> table;      // 7 columns
  std::vector<double> means;      // columns 4 to 7: Mean (X), Mean (Y), StDv.(X), StDv.(Y)
  std::vector<double> regression; // columns 4 to 7: a(X|Y), b(X|Y), a(Y|X), b(Y|X)
  bool regressionDone = false;
  bool regressionShown = false;   // which set is in columns 4 to 7
  std::vector<double> meanX, meanY;  // t-tests: the means before the t-test
  std::string rowHeads;              // 17 characters a pair
  // Per distinct variable, for the means table (SD option applied).
  std::vector<double> mean, sd;
  std::vector<std::int32_t> vcount;
};

// The probability of r from n cases: the marker for the marker r or for n <= 3, 0 for
// |r| >= 0.99999, else the two-sided t probability with n - 2 df.
double PRBOFR(double r, std::int32_t n);

// The columns of a computed run; names holds 8 characters a distinct variable.
void PAIRRS(const Engine& e, bool tTests, const SquareArrays& a, const PairJob& job,
            const char* names, PairColumns& c);
// Puts the means and SDs (regression false) or the regression lines into columns 4 to 7,
// computing the lines on the first request.
void PAIRSW(const Engine& e, PairColumns& c, bool regression);

// The browser the tables are shown in (RESBRW; tests put their own). 1 after Esc.
using PairBrowser = std::int16_t (*)(ResTable& t);
PairBrowser& pairBrowser();

// What the graph key of the t-test table hands to the t-test plot of a pair: the names, t, p
// and n, and for X and Y the mean and its standard error (markers when n <= 0).
struct PairPlot {
  std::string nameX, nameY;
  double t = 0, p = 0;
  std::int32_t n = 0;
  double meanX = 0, seX = 0, meanY = 0, seY = 0;
};
// The plots that the graph keys open (the graphing side installs them; none: the key does
// nothing): the t-test plot, and the scattergram of the cases of two file variables (1-based).
using TTestPlot = void (*)(const PairPlot& plot);
using Scattergram = void (*)(int variableX, int variableY, const std::string& nameX,
                             const std::string& nameY);
TTestPlot& tTestPlot();
Scattergram& scattergram();

// The browser's graph keys of the t-test table and of the correlation tables for row a
// (1-based, its absolute value) of the run that PAIRTB shows.
void PTGRAF(const void* values, int ld, int ld2, int& a, int& b, int& selector, int& kind);
void PSGRAF(const void* values, int ld, int ld2, int& a, int& b, int& selector, int& kind);

// kind 1 correlations, 2 t-tests; names holds 8 characters a distinct variable. Returns 1
// (back to the job panel) on every exit.
int PAIRTB(int kind, ResPanel& panel, CaseSource& src, const PairJob& job, const char* names,
           SquareArrays& a, PairColumns& c);

}  // namespace zor::basic
