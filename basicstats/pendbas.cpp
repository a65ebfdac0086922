// Least form of the square matrix's screen (see pendbas.h).
#include "basicstats/pendbas.h"

#include <cstring>

#include "basicstats/resbrw.h"
#include "basicstats/specsc.h"
#include "library/msgs.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::basic {
namespace {

std::vector<std::string>& matrixNames() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void notBuilt(const char* what) {
  std::string text = std::string(" ") + what + " is not built yet ";
  DSPL21(text.c_str(), static_cast<int>(text.size()));
}

void setMatrixNames(const std::vector<std::string>& names) { matrixNames() = names; }

void showSquareMatrix(SquareKind kind, const SquareLayers& layers) {
  std::vector<std::string> names = matrixNames();
  names.resize(static_cast<std::size_t>(layers.nv), std::string(8, ' '));
  SquareTable t;
  squareTable(t, names, layers.coef.data(),
              {kind == SquareKind::Correlations ? "Correlations" : "T-tests for dependent samples"});
  t.table.titleWidth = 40;
  t.table.options = TabOption::NoGraph;
  PUSHSC(1, 1, 80, LINEND(0));
  while (RESBRW(t.table) != 1) {
  }
  RETRSC();
}

}  // namespace zor::basic
