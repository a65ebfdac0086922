// Whole-file changes in one pass: subset, standardize, missing-data replacement and the
// change of the value width.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

// A value in another width: widened exactly, or (full) through its shortest decimal text;
// narrowed by rounding. Special codes keep their code; a number too large for 4 bytes
// becomes the missing-data code given.
zorfil::Value ConvertValue(const zorfil::Value& value, int width, bool full, const zorfil::Value& missing);
// The whole file in the other width.
zorfil::DataFile WithWidth(const zorfil::DataFile& file, int width, bool full);

// The chosen cases (keepCase[c - 1]) and variables (keep[j - 1]).
zorfil::DataFile SubsetData(const zorfil::DataFile& file, const std::vector<bool>& keepCase,
                            const std::vector<bool>& keep);

struct Moments {
  double weights = 0;      // W
  std::int64_t n = 0;
  double mean = 0;
  double m2 = 0;
  double deviation() const;  // sqrt(M2 n / (W (n - 1))), 0 when n < 2
};
// mode 2 standardizes the chosen variables, 1 replaces their missing data by the mean, over
// the chosen cases; weight is a variable number or 0. Returns the variables of deviation 0.
int StandardizeData(zorfil::DataFile& file, int mode, const std::vector<bool>& keepCase,
                    const std::vector<bool>& chosen, int weight, std::vector<Moments>* moments = nullptr);

// Each variable's display format made to fit its valid values: the decimals the shortest
// exact text of a value needs (at most 9), the width its longest such text (at most 30).
void OptimizeFormats(zorfil::DataFile& file);
// Every variable renamed: the prefix and numbers from start.
void StandardizeNames(zorfil::DataFile& file, const std::string& prefix, int start);

// Name checks of the verify targets: 0 a good name, else the reason (1 "first character",
// 2 "illegal character", 4 "SPSS reserved word"). target 'g' general, 'b' dBase, 's' SPSS.
int NameFault(const std::string& name, int target);
// The names used twice: the pairs of variable numbers (from 1).
std::vector<std::pair<int, int>> DuplicatedNames(const zorfil::DataFile& file);

int SubsetFile();
int StandardizeFile(int mode);
int StandardizeItem();
int ReplaceMdItem();
int ChangeRepresentation();
int VerifyFile();

}  // namespace zor::datmgmt
