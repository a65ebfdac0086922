#include "basicstats/ttind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "basicstats/grfplt.h"
#include "basicstats/core/marker.h"
#include "basicstats/modblk.h"
#include "basicstats/core/probdist.h"
#include "basicstats/rdcase.h"
#include "basicstats/resbrw.h"
#include "basicstats/resmnu.h"
#include "basicstats/specsc.h"
#include "library/conv.h"
#include "library/editln.h"
#include "library/expcmp.h"
#include "library/msgs.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {
namespace {

constexpr int kF8 = 66;

// The significant part of a field: no leading or trailing blanks and NULs.
std::string stripped(const char* text, int n) {
  std::string s(text, static_cast<std::size_t>(n));
  const auto b = s.find_first_not_of(std::string(" \0", 2));
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(std::string(" \0", 2));
  return s.substr(b, e - b + 1);
}

// The kept cursor of the table.
int cursorRow = 1, cursorColumn = 1;

}  // namespace

TtindJob& TTJOB() {
  static TtindJob job;
  return job;
}

bool CNTADJ(std::int32_t& n1, std::int32_t& n2, double W1, double W2) {
  if (!TTCNTS(n1, n2, W1, W2)) return false;
  CUPEL(25, 1);
  ShowRevMsg(25, 53, " WARNING: counters adjusted ", 0);
  BEEP(1);
  return true;
}

int TTCMP(Engine& e, CaseSource& src, const TtindSplit& split, const VarList& deps, TtindTable& t) {
  TtindWeights w;
  if (!TTPASS(e, src, split, deps, t, w)) return 1;
  ENDPAS(e);
  std::int32_t n1 = 0, n2 = 0;
  if (!e.opt.pairwise) CNTADJ(n1, n2, w.Wc[0], w.Wc[1]);
  PROGRS(t.nv);
  struct Stop {
    ~Stop() { DSTOP(); }
  } stop;
  for (int j = 1; j <= t.nv; ++j) {
    TERMOM(j);
    double W1 = w.Wc[0], W2 = w.Wc[1];
    if (e.opt.pairwise) {
      W1 = w.W[static_cast<std::size_t>(2 * j - 2)];
      W2 = w.W[static_cast<std::size_t>(2 * j - 1)];
      CNTADJ(n1, n2, W1, W2);
    }
    TTROW(e, t, j, W1, W2, n1, n2);
  }
  return 0;
}

TtindTitles TTTITL(const Engine& e, bool weighted, const std::string& independentName,
                   const TtindJob& job) {
  TtindTitles tt;
  std::string& l1 = tt.line[0];
  l1 = "T-test; indep.var: " + stripped(independentName.data(), static_cast<int>(independentName.size()));
  if (!e.opt.ssN1) l1 += "; SD=[SS/N]";
  std::string& l2 = tt.line[1];
  for (int g = 1; g <= 2; ++g) {
    l2 += "[" + std::to_string(g) + " gr.= ";
    std::string label = stripped(g == 1 ? job.label1 : job.label2, 8);
    if (label.empty()) {
      char buf[9];
      std::memset(buf, ' ', sizeof buf);
      const int n = FmtReal(g == 1 ? job.code1 : job.code2, ConvFlag::IntFormat | ConvFlag::LeftJust | ConvFlag::DelZeros, 9, 6,
                            std::span<char>(buf, 9), 14);
      label = stripped(buf, n);
    }
    l2 += label + "] ";
  }
  int width = 0;
  std::string& l3 = tt.line[2];
  l3 = NCSLIN(e, weighted, width);
  if (l3.size() < 28) l3 += "  ";
  l3 += e.opt.pairwise ? "(MD p-w del)" : "(MD c-w del)";
  // The first line counts too: its SD note would be cut off otherwise.
  tt.width = static_cast<int>(std::max({l1.size(), stripped(l2.data(), static_cast<int>(l2.size())).size(), l3.size()}));
  for (auto& l : tt.line) l.resize(62, ' ');
  return tt;
}

TtindHeads TTHEAD(bool ssN1) {
  const char* sd = ssN1 ? "St. Dev." : "st. dev.";
  TtindHeads h;
  h.upper = std::string("2-TAILED  TEST  ") + "1 group 2 group 1 group 2 group 1 group 2 group " + "    H0 : SD1=SD2";
  h.lower = std::string("   t    ") + " p-level" + "    N1  " + "    N2  " + "  Mean  " + "  Mean  " + sd + sd +
            "    F   " + " p-level";
  return h;
}

namespace {

// What the graph of a row reads beside the table: the names, the titles and the valid cases.
struct TtindView {
  std::string names;
  TtindTitles titles;
  std::int32_t validCases = 0;
};
TtindView graphView;

}  // namespace

void TTSHOW(const Engine& e, TtindTable& t, const TtindTitles& titles, const std::string& names) {
  graphView = TtindView{names, titles, e.jobopt.validCases};
  const TtindHeads heads = TTHEAD(e.opt.ssN1);
  const std::string& upper = heads.upper;
  const std::string& lower = heads.lower;
  std::string rowHeads = names;
  rowHeads.resize(static_cast<std::size_t>(kTtRows) * 8, ' ');
  std::string title = titles.line[0] + titles.line[1] + titles.line[2];
  std::int8_t formats[kTtCols] = {3, 3, -6, -6, 0, 0, 0, 0, 3, 3};
  int c = 8;
  TableBackdrop backdrop;
  for (;;) {
    backdrop.beforeTable();
    std::vector<char> cells(static_cast<std::size_t>(kTtRows * kTtCols * c), ' ');
    ResTable r;
    r.values = t.v.data();
    r.cells = cells.data();
    r.formats = formats;
    r.upperHeads = upper.c_str();
    r.lowerHeads = lower.c_str();
    r.rowHeads = rowHeads.c_str();
    r.titles = title.c_str();
    r.ld = kTtRows;
    r.ld2 = kTtCols;
    r.rows = t.nv;
    r.columns = kTtCols;
    r.rowsToShow = 15;
    r.columnsToShow = 48 / c;
    r.rowHeadWidth = 10;
    r.cellWidth = c + 2;
    r.titleWidth = titles.width;
    r.rowHeadLength = 8;
    r.cellTextLength = c;
    r.headLength = 8;
    r.options = TabOption::ColumnFormats | TabOption::Values8;
    r.graphMode = -1;  // a row's graph is the means plot
    r.graph = TTGRAF;
    r.row = cursorRow;
    r.column = cursorColumn;
    RESBRW(r);
    cursorRow = std::max(1, r.row);
    cursorColumn = std::max(1, std::abs(r.column));
    if (r.key != kF8) return;
    c = 24 - c;
    for (int k : {0, 1, 8, 9}) formats[k] = static_cast<std::int8_t>(9 - formats[k]);
    for (int k : {2, 3}) formats[k] = static_cast<std::int8_t>(formats[k] == -6 ? -12 : -6);
  }
}

int TTIND(Engine& e, CaseSource& src, const TtindJob& job, const VarList& deps,
          const TtindSplit& split, const std::string& names, bool weighted, const ResPanel* header) {
  TtindTable t;
  if (TTCMP(e, src, split, deps, t) != 0) return 1;
  std::string indep = names.substr(static_cast<std::size_t>(job.independent - 1) * 8, 8);
  const TtindTitles titles = TTTITL(e, weighted, indep, job);
  const auto dest = ZOR().outputDest;
  if (dest == kOutDisk || dest == kOutPrinter) {
    if (header) {
      ResPanel p = *header;
      p.engine = &e;
      p.tTests = true;
      RESHDO(p, titles.line[0]);
    } else {
      CLRBUF();
      PUTSTR(1, static_cast<int>(titles.line[0].size()), titles.line[0].c_str());
      PAGCHK();
    }
    SKIPLN(1);
  }
  std::string rowNames;
  for (int j = 0; j < deps.size(); ++j)
    rowNames += names.substr(static_cast<std::size_t>(deps.slot[static_cast<std::size_t>(j)]) * 8, 8);
  TTSHOW(e, t, titles, rowNames);
  return 1;
}

int TTIND() {
  const TtindJob& job = TTJOB();
  const int width = ZOR88().width;
  const DatsecBlock& ds = DATSEC();
  auto varOf = [&](int v, int& slot, std::array<std::uint8_t, 8>& md) {
    slot = v - 1;
    md.fill(0);
    std::memcpy(md.data(), ds.missing + static_cast<std::size_t>(slot) * 8, static_cast<std::size_t>(width));
  };
  VarList deps;
  for (std::int16_t v : job.dependents) {
    int slot;
    std::array<std::uint8_t, 8> md;
    varOf(v, slot, md);
    deps.slot.push_back(slot);
    deps.mdcode.push_back(md);
  }
  TtindSplit split;
  varOf(job.independent, split.slot, split.mdcode);
  split.code1 = job.code1;
  split.code2 = job.code2;
  Engine e;
  e.opt.pairwise = job.pairwise;
  e.opt.ssN1 = BAS().sdDivisor == 1;
  e.opt.doublePrecision = true;
  ACCRST(e);
  DataFileCases cases;
  const std::string names(ds.names, sizeof ds.names);
  const auto& z = ZOR();
  const auto& rec = includ().rec;
  ResPanel header;
  header.fileName.assign(z.dataFileName, static_cast<std::size_t>(LastChar(z.dataFileName, 41)));
  header.fileCases = panelFile().cases;
  header.selection = z.selectionState == 3;
  header.include = rec.include != 0;
  header.condition.assign(rec.text, kExprTextLen);
  return TTIND(e, cases, job, deps, split, names, z.weightVariable > 0, &header);
}

void TTGRAF(const void* values, int ld, int, int&, int&, int& selector, int&) {
  const int row = -selector;
  const auto* v = static_cast<const double*>(values);
  if (row < 1 || row > ld) return;
  auto at = [&](int column) { return v[static_cast<std::size_t>((column - 1) * ld + row - 1)]; };
  const TtindJob& job = TTJOB();
  float bands[2][5];
  std::string labels[2];
  std::int32_t counts[2];
  for (int g = 1; g <= 2; ++g) {
    counts[g - 1] = static_cast<std::int32_t>(std::trunc(at(2 + g)));
    labels[g - 1] = stripped(g == 1 ? job.label1 : job.label2, 8);
    if (labels[g - 1].empty()) labels[g - 1] = std::to_string(g) + " group ";
    if (counts[g - 1] > 0)
      meanBands(static_cast<float>(at(4 + g)), static_cast<float>(at(6 + g)), counts[g - 1], bands[g - 1]);
    else
      for (float& b : bands[g - 1]) b = 0.0f;
  }
  if (counts[0] <= 0 && counts[1] <= 0) {
    BEEP(1);
    return;
  }
  std::string line1 = "T-test: t=" + formatReal(at(1), 6, 3, 0x24) + "; p= " + formatReal(at(2), 5, 3, 0x20) +
                      "; n1+n2= " + formatInt(counts[0], 7, 0x24);
  line1 = stripped(line1.data(), static_cast<int>(line1.size())) + "+" + std::to_string(counts[1]);
  const std::string& t1 = graphView.titles.line[0];
  std::string independent = t1.size() > 19 ? t1.substr(19) : "";
  independent = stripped(independent.data(), static_cast<int>(independent.find(';') == std::string::npos
                                                                     ? independent.size()
                                                                     : independent.find(';')));
  const std::string dependent =
      graphView.names.size() >= static_cast<std::size_t>(8 * row)
          ? stripped(graphView.names.data() + 8 * (row - 1), 8)
          : std::string();
  const std::string line2 = dependent + " by " + independent + ": " + graphView.titles.line[1].substr(0, 35);
  auto fit = [](std::string s) {
    s.resize(62, ' ');
    return s;
  };
  MNPLOT(bands[0], bands[1], labels[0], labels[1], fit(line1) + fit(line2) + std::string(62, ' '),
         counts[0] + counts[1], graphView.validCases);
}

}  // namespace zor::basic
