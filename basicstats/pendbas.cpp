// Least form of the square matrix's screen (see pendbas.h).
#include "basicstats/pendbas.h"

#include <cstring>

#include "basicstats/resbrw.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::basic {
namespace {

std::vector<std::string>& matrixNames() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void setMatrixNames(const std::vector<std::string>& names) { matrixNames() = names; }

void showSquareMatrix(SquareKind kind, const SquareLayers& layers) {
  int n = layers.nv;
  std::vector<char> heads(static_cast<std::size_t>(n * 8), ' '), blanks(heads.size(), ' ');
  for (int i = 0; i < n && i < static_cast<int>(matrixNames().size()); ++i)
    std::memcpy(heads.data() + i * 8, matrixNames()[static_cast<std::size_t>(i)].data(),
                std::min<std::size_t>(matrixNames()[static_cast<std::size_t>(i)].size(), 8));
  std::vector<char> cells(static_cast<std::size_t>(n * n * 8), ' ');
  char titles[3 * 62];
  std::memset(titles, ' ', sizeof titles);
  const char* title = kind == SquareKind::Correlations ? "Correlations" : "T-tests for dependent samples";
  std::memcpy(titles, title, std::strlen(title));
  ResTable t;
  t.values = layers.coef.data();
  t.cells = cells.data();
  t.upperHeads = heads.data();
  t.lowerHeads = blanks.data();
  t.rowHeads = heads.data();
  t.titles = titles;
  t.ld = t.rows = n;
  t.ld2 = t.columns = n;
  t.rowHeadWidth = 10;
  t.cellWidth = 9;
  t.titleWidth = 40;
  t.options = TabOption::NoGraph;
  t.row = t.column = 1;
  PUSHSC(1, 1, 80, LINEND(0));
  while (RESBRW(t) != 1) {
  }
  RETRSC();
}

}  // namespace zor::basic
