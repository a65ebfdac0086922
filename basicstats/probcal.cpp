#include "basicstats/probcal.h"

#include <cmath>
#include <cstring>
#include <span>
#include <algorithm>
#include <string>

#include "basicstats/core/probdist.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {
namespace {

// What a field holds and its limits.
enum class Field { Df, N, Corr, Prop, Positive, F, Free };

struct FieldSpec {
  const char* name;  // CP437 text
  Field kind;
};

struct OptionSpec {
  const char* title;  // 22 characters
  int fields;
  FieldSpec field[4];
  int sided;          // 0 no label, 1 one-sided, 2 two-sided
};

const OptionSpec kOptions[kPrbOptions] = {
    {" F-test distribution  ", 3, {{"F", Field::F}, {"df1", Field::Df}, {"df2", Field::Df}}, 0},
    {" t-test distribution  ", 2, {{"t", Field::Free}, {"df", Field::Df}}, 1},
    {" normal distribution  ", 1, {{"z", Field::Free}}, 1},
    {"  Chi\xFD distribution   ", 2, {{"Chi\xFD", Field::Positive}, {"df", Field::Df}}, 0},
    {"p-level for Pearson r ", 2, {{"r", Field::Corr}, {"N", Field::N}}, 2},
    {" r \x1A z transformation ", 1, {{"r", Field::Corr}}, 0},
    {"diff. between correl's", 4,
     {{"r1", Field::Corr}, {"N1", Field::N}, {"r2", Field::Corr}, {"N2", Field::N}}, 2},
    {"diff. between propor's", 4,
     {{"p1", Field::Prop}, {"N1", Field::N}, {"p2", Field::Prop}, {"N2", Field::N}}, 2},
    {"t-test for single mean", 4,
     {{"sample mean", Field::Free}, {"SD", Field::Positive}, {"N", Field::N},
      {"pop.mean", Field::Free}},
     2},
};

bool isWhole(Field k) { return k == Field::Df || k == Field::N; }

void realLimits(Field k, float& lo, float& hi) {
  switch (k) {
    case Field::Corr: lo = -0.995f, hi = 0.995f; break;
    case Field::Prop: lo = 0.005f, hi = 0.995f; break;
    case Field::Positive: lo = 0.005f, hi = 1.0e16f; break;
    case Field::F: lo = 0.0f, hi = 1.0e16f; break;
    default: lo = -1.0e16f, hi = 1.0e16f; break;
  }
}

double fisherZ(double r) { return 0.5 * std::log((1.0 + r) / (1.0 - r)); }

// Both tails of |x|.
float twoSided(double x, std::int32_t df) { return 2.0f * PROBT(static_cast<float>(x), df); }

// The module's real range check (RNGCHK) for this window: " too small " or " too large " in
// reverse with a beep, result 1.
int realRange(int row, int column, float x, float lo, float hi) {
  if (!(x < lo) && !(x > hi)) return 0;
  ShowRevMsg(row, column, x < lo ? " too small " : " too large ", 0);
  BEEP(1);
  return 1;
}

// The module's value field (VALFLD) in its plain form: the value edited in place at (row,
// column) in width columns, parsed as a 4-byte real or a 32-bit whole number; a text that does
// not parse is marked at (errorRow, errorColumn). 0 accepted, 1 Esc (value kept).
int entryField(double& value, bool whole, int row, int column, int width, int errorRow,
               int errorColumn) {
  const auto n = static_cast<std::size_t>(width);
  auto text = [&](double x) {
    std::string t = whole ? formatInt(static_cast<std::int32_t>(x), width, ConvFlag::LeftJust)
                          : formatFree(x, width, 7);
    t.resize(n, ' ');
    return t;
  };
  auto show = [&](double x) {
    SETTT2();
    CUPST(row, column, width, text(x).c_str());
    XNORMA();
  };
  char field[40];
  std::memcpy(field, text(value).data(), n);
  const std::span<const char> typedText(field, n);
  int mode = -1, key = 0, c = 1, e = 1;
  for (;;) {
    EDITLM(mode, key, row, column, field, width, width, c, e);
    if (key == 27) {
      show(value);
      return 1;
    }
    if (key != 13) continue;
    mode = 1;
    bool ok = false, overflow = false;
    double typed = 0.0;
    if (whole) {
      std::int32_t i = 0;
      READWH(ReadKind::Int32, &i, typedText, width, ok, overflow);
      typed = i;
    } else {
      float x = 0.0f;
      READWH(ReadKind::Real4, &x, typedText, width, ok, overflow);
      typed = x;
    }
    if (!ok) {
      ShowRevMsg(errorRow, errorColumn, overflow ? " Too  Large  " : " Correct it ", 0);
      BEEP(1);
      continue;
    }
    CLEARX(errorRow, errorColumn, 12);
    value = typed;
    show(value);
    return 0;
  }
}

// Each run of blanks cut to its first blank.
std::string squeeze(const std::string& s) {
  std::string out;
  for (char ch : s)
    if (!(ch == ' ' && !out.empty() && out.back() == ' ')) out += ch;
  return out;
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

PrbEntry& prbEntry() {
  static PrbEntry entry;
  return entry;
}

float PRBRES(int option, const double* v) {
  switch (option) {
    case 1:
      return FPROB(static_cast<float>(v[0]), static_cast<std::int32_t>(v[1]),
                   static_cast<std::int32_t>(v[2]));
    case 2:
      return PROBT(static_cast<float>(v[0]), static_cast<std::int32_t>(v[1]));
    case 3:
      return PROBT(static_cast<float>(v[0]), 1000);
    case 4:
      return CHIPRB(static_cast<float>(v[0]), static_cast<std::int32_t>(v[1]));
    case 5: {
      const double r = v[0];
      const auto n = static_cast<std::int32_t>(v[1]);
      return twoSided(r * std::sqrt((n - 2) / (1.0 - r * r)), n - 2);
    }
    case 6:
      return static_cast<float>(fisherZ(v[0]));
    case 7: {
      const auto n1 = static_cast<std::int32_t>(v[1]), n2 = static_cast<std::int32_t>(v[3]);
      const double z = std::fabs(fisherZ(v[0]) - fisherZ(v[2])) /
                       std::sqrt(1.0 / (n1 - 3) + 1.0 / (n2 - 3));
      return twoSided(z, 1000);
    }
    case 8: {
      const double p1 = v[0], p2 = v[2];
      const auto n1 = static_cast<std::int32_t>(v[1]), n2 = static_cast<std::int32_t>(v[3]);
      // Counts up to 2,000,000,000 each: their sum and product are formed without overflow.
      const double sum = static_cast<double>(n1) + n2, prod = static_cast<double>(n1) * n2;
      const double pbar = (n1 * p1 + n2 * p2) / sum;
      const double z = (p1 - p2) / std::sqrt(pbar * (1.0 - pbar) * sum / prod);
      const double df = sum - 3.0;
      return twoSided(z, df > 2.0e9 ? 2000000000 : static_cast<std::int32_t>(df));
    }
    case 9: {
      const auto n = static_cast<std::int32_t>(v[2]);
      return twoSided((v[0] - v[3]) / v[1] * std::sqrt(n - 1.0), n - 1);
    }
    default:
      return 0.0f;
  }
}

void PRBCAL(int option) {
  if (option < 1 || option > kPrbOptions) return;
  const OptionSpec& o = kOptions[option - 1];
  const int rows = 1 + o.fields + (o.sided ? 1 : 0);
  const int top = LINEND(12), left = 20, width = 26;
  const int L = option == 9 ? 22 : 25, labelWidth = option == 9 ? 12 : 4;
  const int valueColumn = L + labelWidth + 2, valueWidth = left + width - 1 - valueColumn;
  const int resultRow = top + rows + 2, bottom = top + rows + 3;
  CADREC(top, left, width, rows + 4, 1);
  HLINE(CHARAC[0][6], CHARAC[0][1], CHARAC[0][7], top + 2, left, width);
  CUPST(top + 1, 22, 22, o.title);

  std::string line;
  double values[4] = {};
  for (int k = 0; k < o.fields; ++k) {
    const FieldSpec& f = o.field[k];
    const int row = top + 3 + k;
    std::string label = f.name;
    label.resize(static_cast<std::size_t>(labelWidth), ' ');
    label += '=';
    CUPST(row, L, static_cast<int>(label.size()), label.c_str());
    const bool whole = isWhole(f.kind);
    double x = whole ? static_cast<double>(prbEntry().whole) : static_cast<double>(prbEntry().real);
    for (;;) {
      if (entryField(x, whole, row, valueColumn, valueWidth, resultRow, 30) == 1) {
        RETRSC();
        CLEARX(LINEND(0), 1, 80);
        return;
      }
      CLEARX(resultRow, 30, 13);
      if (whole) {
        const auto n = static_cast<std::int32_t>(x);
        if (RANGCK(resultRow, 30, n, f.kind == Field::N ? 4 : 1, 2000000000)) continue;
        prbEntry().whole = n;
        line += label + trimmed(formatInt(n, 11, ConvFlag::LeftJust)) + "; ";
      } else {
        float lo, hi;
        realLimits(f.kind, lo, hi);
        const auto r = static_cast<float>(x);
        if (realRange(resultRow, 30, r, lo, hi)) continue;
        prbEntry().real = r;
        line += label + trimmed(formatReal4(r, 24, 3, ConvFlag::LeftJust)) + "; ";
      }
      break;
    }
    values[k] = x;
  }

  const float result = PRBRES(option, values);
  const std::string shown = trimmed(formatReal4(result, 24, 6, ConvFlag::LeftJust));
  const std::string head = std::string(option == 6 ? "z" : "p") + "  = ";
  CUPST(resultRow, L, static_cast<int>(head.size()), head.c_str());
  SETTT2();
  const int at = L + static_cast<int>(head.size());
  CUPST(resultRow, at, static_cast<int>(shown.size()), shown.c_str());
  XNORMA();
  line += head + shown;
  if (o.sided) {
    // The label ends left of the hint's column on the frame line.
    const char* sided = o.sided == 2 ? "(2-sided test)" : "(1-sided test)";
    CUPST(bottom, option == 9 ? L : L - 1, 14, sided);
  }
  const int dest = ZOR().outputDest;
  if (dest == 2 || dest == 3) {
    std::string out = squeeze(line);
    if (o.sided)
      out += option == 9 ? " 2-sided " : o.sided == 2 ? " (2-sided test) " : " (1-sided test) ";
    CLRBUF();
    std::memcpy(B1().line, out.data(), std::min<std::size_t>(out.size(), sizeof B1().line));
    PRTLIN();
  }
  ShowRevMsg(bottom, 38, " <esc> ", 0);
  int key = 0;
  NOECHO(key);
  if (key == 0) NOECHO(key);
  RETRSC();
  CLEARX(LINEND(0), 1, 80);
}

}  // namespace zor::basic
