#include "basicstats/brkdwn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "basicstats/anova.h"
#include "basicstats/engine.h"
#include "library/conv.h"

namespace zor::basic {
namespace {

const std::uint8_t* valueOf(const CaseRecord& rec, const VarList& l, int j, int width) {
  return rec.values + static_cast<std::size_t>(l.slot[static_cast<std::size_t>(j)]) * static_cast<std::size_t>(width);
}

// The codes of the case's grouping variables; false when one is missing.
bool caseCodes(const CaseRecord& rec, const BdData& d, int width, std::int16_t* codes) {
  for (int i = 0; i < d.indep.size(); ++i) {
    const std::uint8_t* p = valueOf(rec, d.indep, i, width);
    if (ISMISS(p, d.indep.mdcode[static_cast<std::size_t>(i)].data(), width)) return false;
    if (codes) codes[i] = static_cast<std::int16_t>(BDCODE(valueAsFloat(p, width), d.minimum[static_cast<std::size_t>(i)]));
  }
  return true;
}

// A number in a field of w characters with dec decimals (shortened by the writer to fit).
std::string number(double v, int w, int dec, int flags = 0) {
  char buf[40];
  const int n = FmtReal(v, flags, w, dec, std::span<char>(buf, sizeof buf), 14);
  return std::string(buf, static_cast<std::size_t>(std::max(0, n)));
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

std::int32_t BDCODE(float x, float minimum) {
  return static_cast<std::int32_t>(std::trunc(std::trunc(x) - minimum + 1.0f));
}

int BDPAS1(CaseSource& src, BdData& d) {
  const int ni = d.indep.size(), width = src.width();
  d.minimum.assign(static_cast<std::size_t>(ni), 1.0e31f);
  std::vector<float> maximum(static_cast<std::size_t>(ni), -1.0e31f);
  bool any = false;
  CaseRecord rec;
  src.DATRWD();
  for (std::int32_t caseno = 1; caseno <= src.caseCount(); ++caseno) {
    const int rc = src.RDCASE(caseno, rec);
    if (rc == 2) return 1;
    if (rc == 1 || !caseCodes(rec, d, width, nullptr)) continue;
    any = true;
    for (int i = 0; i < ni; ++i) {
      const float x = valueAsFloat(valueOf(rec, d.indep, i, width), width);
      auto k = static_cast<std::size_t>(i);
      d.minimum[k] = std::min(d.minimum[k], x);
      maximum[k] = std::max(maximum[k], x);
    }
  }
  if (!any) return 2;
  d.ncodes.assign(static_cast<std::size_t>(ni), 1);
  std::int32_t cells = 1;
  for (std::size_t i = 0; i < static_cast<std::size_t>(ni); ++i) {
    d.minimum[i] = std::trunc(d.minimum[i]);
    d.ncodes[i] = static_cast<std::int16_t>(std::min(32000.0f, std::trunc(maximum[i]) - d.minimum[i] + 1.0f));
    cells = std::min<std::int32_t>(cells * d.ncodes[i], kBdMaxCells);
  }
  d.cells = static_cast<std::int16_t>(cells);
  return 0;
}

int BDMAXD(int variables, int cells) { return std::min(variables, kBdMaxEntries / std::max(cells, 1)); }

void BDLABL(BdData& d) {
  d.labels.clear();
  d.labelBase.clear();
  for (std::size_t i = 0; i < d.ncodes.size(); ++i) {
    d.labelBase.push_back(static_cast<int>(d.labels.size()));
    for (int c = 1; c <= d.ncodes[i]; ++c) {
      std::array<char, 8> l;
      l.fill(' ');
      const std::string t = number(static_cast<double>(d.minimum[i]) + c - 1, 8, 0, ConvFlag::IntFormat);
      std::memcpy(l.data(), t.data(), std::min<std::size_t>(8, t.size()));
      d.labels.push_back(l);
    }
  }
}

int BDPAS2(CaseSource& src, BdData& d) {
  const int nd = d.dep.size(), width = src.width();
  const auto entries = static_cast<std::size_t>(d.cells) * static_cast<std::size_t>(nd);
  d.W.assign(entries, 0.0f);
  d.M.assign(entries, 0.0f);
  d.V.assign(entries, 0.0f);
  std::int16_t codes[kBdMaxIndep];
  CaseWeight g;
  CaseRecord rec;
  src.DATRWD();
  for (std::int32_t caseno = 1; caseno <= src.caseCount(); ++caseno) {
    const int rc = src.RDCASE(caseno, rec);
    if (rc == 2) return 1;
    if (rc == 1 || !caseCodes(rec, d, width, codes)) continue;
    g.w4 = rec.w4;
    g.w8 = rec.w8;
    const int c = CELIDX(d.indep.size(), codes, d.ncodes.data());
    for (int j = 0; j < nd; ++j) {
      const std::uint8_t* p = valueOf(rec, d.dep, j, width);
      if (ISMISS(p, d.dep.mdcode[static_cast<std::size_t>(j)].data(), width)) continue;
      const auto e = static_cast<std::size_t>(c - 1 + j * d.cells);
      double W = d.W[e], newW;
      float ratio, old;
      WADD4(g, W, newW, ratio);
      d.W[e] = static_cast<float>(W);
      PMUPD4(g, valueAsFloat(p, width), d.M[e], d.V[e], newW, ratio, old, false);
    }
  }
  return 0;
}

BdCell BDPOOL(const BdData& d, int dep, const std::int16_t* held, bool ssN1) {
  const auto off = static_cast<std::size_t>(dep) * static_cast<std::size_t>(d.cells);
  BdCell r;
  float var = 0.0f;
  CaseWeight g;
  CELPOL(r.n, r.mean, var, d.W.data() + off, d.M.data() + off, d.V.data() + off, d.indep.size(),
         d.ncodes.data(), held, g);
  r.sd = SDN1F4(var > 0.0f ? std::sqrt(var) : 0.0f, r.n, ssN1);
  return r;
}

int BDDECS(float value, int w, int most) {
  const double a = std::fabs(static_cast<double>(value));
  const int sign = value < 0.0f ? 1 : 0;
  int digits = 1;
  for (double t = 10.0; a >= t && digits < 40; t *= 10.0) ++digits;
  if (sign + digits >= w) return 0;
  int dec = std::min(most, w - sign - digits - 1);
  if (dec < 0) return 0;
  // Rounding to the kept decimals may carry into a new integer digit.
  const double scale = std::pow(10.0, dec);
  if (std::round(a * scale) / scale >= std::pow(10.0, digits) && dec > 0) --dec;
  return dec;
}

std::string BDFLST(const std::vector<std::int16_t>& numbers) {
  std::string s;
  for (std::size_t i = 0; i < numbers.size(); ++i) s += (i ? ", " : "") + std::to_string(numbers[i]);
  return s;
}

std::vector<std::string> BDPRNL(int mode, const BdData& d, int dep, const std::vector<std::int16_t>& order,
                                const std::vector<std::int16_t>& positions, const std::string& names,
                                bool ssN1, int width) {
  std::vector<std::string> out;
  auto name = [&](int var) { return names.substr(static_cast<std::size_t>(var - 1) * 8, 8); };
  const int ni = d.indep.size(), nf = static_cast<int>(order.size());
  std::vector<std::int16_t> held(static_cast<std::size_t>(ni), 0);
  const BdCell total = BDPOOL(d, dep, held.data(), ssN1);
  const int depVar = d.depNumbers[static_cast<std::size_t>(dep)];
  out.push_back("Breakdown");
  out.push_back("Dependent variable: " + std::to_string(depVar) + " - " + name(depVar));
  out.push_back("Total: Mean= " + number(total.mean, 16, 14) + "; St.Dev.= " + number(total.sd, 16, 14) +
                "; N= " + number(total.n, 10, 0, ConvFlag::IntFormat));
  if (mode == 1) {
    std::string l = std::string("Independent variable") + (nf > 1 ? "s" : "") + ": ";
    for (int f = 0; f < nf; ++f) {
      const int v = d.indepNumbers[static_cast<std::size_t>(order[static_cast<std::size_t>(f)])];
      l += (f ? "; " : "") + std::string("var.") + std::to_string(v) + "-" + trimmed(name(v));
    }
    out.push_back(l);
  }
  StatLines st;
  const auto off = static_cast<std::size_t>(dep) * static_cast<std::size_t>(d.cells);
  BDANOV(nf, order.data(), ni, d.ncodes.data(), d.W.data() + off, d.M.data() + off, d.V.data() + off, st);
  for (int i = 0; i < st.count; ++i) out.push_back(trimmed(std::string(st.line[i], kStatLineLength)));
  out.emplace_back();
  if (mode == 1) return out;
  const int w = nf * 11 + 7 > width ? 10 : 11;
  auto rule = [&](char corner) {
    std::string r(static_cast<std::size_t>(nf * w + 9), '-');
    r.front() = r.back() = corner;
    if (w == 11)
      for (int j = 1; j < nf; ++j) r[static_cast<std::size_t>(j * w + 8)] = '+';
    return r;
  };
  auto row = [&](const std::string& head) {
    std::string r = head;
    r.resize(static_cast<std::size_t>(nf * w + 9), ' ');
    return r;
  };
  auto put = [&](std::string& r, int j, const std::string& text) {
    const auto at = static_cast<std::size_t>(j * w - w + 10);
    r.replace(at, std::min<std::size_t>(8, text.size()), text.substr(0, 8));
  };
  auto heading = [&] {
    out.push_back(rule('+'));
    std::string a = row("  indep"), b = row("  var");
    for (int j = 1; j <= nf; ++j) {
      const int v = d.indepNumbers[static_cast<std::size_t>(order[static_cast<std::size_t>(j - 1)])];
      put(a, j, "Var." + std::to_string(v));
      put(b, j, name(v));
    }
    out.push_back(a);
    out.push_back(b);
  };
  std::vector<std::int16_t> index(static_cast<std::size_t>(nf), 1);
  if (mode == 2) index = positions;
  heading();
  int first = 1;
  for (;;) {
    out.push_back(rule('+'));
    std::string code = row("  code"), mean = row("  Mean"), sd = row("  StDev"), n = row("  N");
    std::fill(held.begin(), held.end(), std::int16_t{0});
    for (int j = 1; j <= nf; ++j) {
      const auto f = static_cast<std::size_t>(order[static_cast<std::size_t>(j - 1)]);
      const std::int16_t c = index[static_cast<std::size_t>(j - 1)];
      held[f] = c;
      if (j < first) continue;
      const auto& l = d.labels[static_cast<std::size_t>(d.labelBase[f] + c - 1)];
      put(code, j, std::string(l.data(), 8));
      const BdCell cell = BDPOOL(d, dep, held.data(), ssN1);
      put(mean, j, number(cell.mean, 8, BDDECS(cell.mean, 8, 7)));
      put(sd, j, number(cell.sd, 8, BDDECS(cell.sd, 8, 7)));
      put(n, j, number(cell.n, 8, 0, ConvFlag::IntFormat));
    }
    for (auto* r : {&code, &mean, &sd, &n}) out.push_back(*r);
    if (mode == 2) break;
    int position = 0;
    if (CELNX2(nf, index.data(), order.data(), d.ncodes.data(), position) == 0) break;
    first = position;
  }
  out.push_back(rule('+'));
  out.emplace_back();
  return out;
}

}  // namespace zor::basic
namespace zor::basic {
int BDMAIN() { return 1; }
}
