#include "basicstats/matsav.h"

#include <bit>
#include <cstring>

#include "basicstats/modblk.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/scrutil.h"
#include "library/zorblk.h"

namespace zor::basic {

namespace {

constexpr int kMatrixUnit = 5;
constexpr int kModeStandard = 1, kModeCross = 2;

void put4(std::vector<std::uint8_t>& out, float x) {
  // Bit for bit, so that the missing-result marker keeps its pattern.
  const auto u = std::bit_cast<std::uint32_t>(x);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
}

}  // namespace

zorfil::DataFile MATFIL(const MatrixContent& m) {
  zorfil::DataFile f;
  f.kind = zorfil::Kind::MATRIX;
  f.width = 4;
  f.cases = m.cases;
  f.headerText = zorfil::padded(m.header, zorfil::kHeaderText);
  // SIZBLK: the word at byte 18 holds the mode.
  f.reserved = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(m.crossProducts ? kModeCross : kModeStandard) << 16);
  const int nv = m.nv;
  f.variables.resize(static_cast<std::size_t>(nv));
  for (int i = 0; i < nv; ++i) {
    zorfil::Variable& v = f.variables[static_cast<std::size_t>(i)];
    v.name.assign(m.names + 8 * i, 8);
    v.columnWidth = 6;
    v.decimals = 3;
    v.mean = zorfil::Value::ofBits(std::bit_cast<std::uint32_t>(m.means[i]), 4);
    v.sourceNumber = m.numbers[i];
  }
  f.records.reserve(static_cast<std::size_t>(f.matrixValues()) * 4);
  for (int h = 0; h < nv; ++h) {
    for (int j = 0; j < h; ++j) put4(f.records, m.coef[h * nv + j]);
    put4(f.records, m.sdN[h]);
  }
  return f;
}

int MATSAV(int row, const MatrixContent& m, std::int16_t& status) {
  CLEARX(row, 1, 80);
  static const char prompt[] = " Enter name of matrix file ";
  char name[41];
  char header[80];
  std::memset(name, ' ', sizeof name);
  std::memcpy(header, ZOR().jobHeader, sizeof header);
  char proposal[41];
  std::memset(proposal, ' ', sizeof proposal);
  std::memcpy(proposal, "noname", 6);
  if (CREATX(kMatrixUnit, prompt, sizeof prompt - 1, 'm', name, header, proposal) == 1) {
    ENDFIL(kMatrixUnit);
    FERROR() = 0;
    return 1;
  }
  status = 999;  // the dialog has asked about overwriting already
  MatrixContent content = m;
  content.header.assign(header, sizeof header);
  const zorfil::Error error = zorfil::writeFile(MATFIL(content), fieldName(name));
  status = static_cast<std::int16_t>(error ? 3 : 0);
  if (error) {
    BEEP(1);
    msgs21(6);
  }
  std::string line = error ? "writing errors,  CORRELATION matrix  IS NOT SAVED in "
                           : " CORRELATION matrix  is SAVED as ";
  line += fieldName(name);
  if (line.size() > 80) line.resize(80);
  CLEARX(row, 1, 80);
  CUPST(row, 1, static_cast<int>(line.size()), line.c_str());
  PRSXXX(row, static_cast<int>(line.size()) + 2, 1);
  CLEARX(row, 1, 80);
  return status;
}

Engine*& matrixSaveEngine() {
  static Engine* engine = nullptr;
  return engine;
}

void MATSQR(const SquareArrays& a, const SquareLayers& l) {
  Engine* e = matrixSaveEngine();
  if (!e) return;
  const int nv = a.nv;
  std::vector<char> names(static_cast<std::size_t>(8 * nv), ' ');
  std::vector<std::int16_t> numbers(static_cast<std::size_t>(nv));
  for (int i = 0; i < nv; ++i) {
    const int var = WRKBLK().list1[i];
    numbers[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(var);
    if (var >= 1 && var <= kMaxVars) std::memcpy(&names[static_cast<std::size_t>(8 * i)], DATSEC().names + 8 * (var - 1), 8);
  }
  MatrixContent m;
  m.nv = nv;
  m.cases = e->jobopt.validCases;
  m.crossProducts = e->opt.crossProducts;
  m.names = names.data();
  m.numbers = numbers.data();
  m.means = a.mean.data();
  m.sdN = l.sdN.data();
  m.coef = l.coef.data();
  MATSAV(LINEND(0), m, e->warningCode);
}

}  // namespace zor::basic
