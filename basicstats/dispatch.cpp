// The module's main program and procedure dispatch (see dispatch.h).
#include "basicstats/dispatch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "basicstats/descr.h"
#include "basicstats/core/engine.h"
#include "basicstats/grfoff.h"
#include "basicstats/grfplt.h"
#include "basicstats/core/marker.h"
#include "basicstats/jobpnl.h"
#include "basicstats/matsav.h"
#include "basicstats/matscr.h"
#include "basicstats/bigmat.h"
#include "basicstats/pairs.h"
#include "basicstats/twolst.h"
#include "basicstats/modmsg.h"
#include "basicstats/rdcase.h"
#include "basicstats/sqrmat.h"
#include "library/menuh0.h"
#include "library/expcmp.h"
#include "basicstats/specsc.h"
#include "basicstats/core/square.h"
#include "basicstats/ttind.h"
#include "library/child.h"
#include "library/brkcap.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/mempar.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/varlst.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::basic {
namespace {

char gtitle[13] = "HISTOGRAM   ";

void setTitle(const char* title) {
  std::memset(gtitle, ' ', 12);
  std::memcpy(gtitle, title, std::min<std::size_t>(std::strlen(title), 12));
}


// The square matrix of the job's one list, from the data file, with its results panel.
// A block of the large matrix as the matrix screen reads it: row-major layers (the block
// holds them column-major), casewise means and SDs spread from the block's vectors.
struct BlockLayers {
  std::vector<float> coef, rowMean, colMean, rowSD, colSD;
  std::vector<std::int32_t> count;
};

// An R x C layer held column-major (cell (a, k) at k * R + a) copied row-major.
template <class T>
void toRowMajor(const std::vector<T>& from, std::vector<T>& to, int R, int C) {
  to.assign(static_cast<std::size_t>(R) * static_cast<std::size_t>(C), T{});
  for (int a = 0; a < R; ++a)
    for (int k = 0; k < C; ++k)
      if (static_cast<std::size_t>(k * R + a) < from.size())
        to[static_cast<std::size_t>(a * C + k)] = from[static_cast<std::size_t>(k * R + a)];
}

int showLargeBlock(const LargeBlock& b, BlockCursor& c, bool extended) {
  static BlockLayers v;
  const int R = b.nr, C = b.nc;
  const std::size_t cells = static_cast<std::size_t>(R) * static_cast<std::size_t>(C);
  auto rowMajor = [&](const auto& from, auto& to) { toRowMajor(from, to, R, C); };
  rowMajor(b.coef, v.coef);
  rowMajor(b.count, v.count);
  if (b.pairwise) {
    rowMajor(b.rowMean, v.rowMean);
    rowMajor(b.colMean, v.colMean);
    rowMajor(b.rowSD, v.rowSD);
    rowMajor(b.colSD, v.colSD);
  } else {
    for (auto* layer : {&v.rowMean, &v.colMean, &v.rowSD, &v.colSD}) layer->assign(cells, 0.0f);
    for (int a = 0; a < R; ++a)
      for (int k = 0; k < C; ++k) {
        const auto at = static_cast<std::size_t>(a * C + k);
        v.rowMean[at] = b.blockMean[static_cast<std::size_t>(a)];
        v.colMean[at] = b.blockMean[static_cast<std::size_t>(R + k)];
        v.rowSD[at] = b.blockSD[static_cast<std::size_t>(a)];
        v.colSD[at] = b.blockSD[static_cast<std::size_t>(R + k)];
      }
  }
  MatrixJob& m = MATJOB();
  m.tTests = false;
  m.square = b.number == 1 || b.number == 4;
  m.largeMatrix = true;
  m.block = b.number;
  m.cursorColumn = std::abs(c.column);
  m.rows = R;
  m.columns = C;
  m.rowNames = b.blockNames.data();
  m.columnNames = b.blockNames.data() + static_cast<std::size_t>(8 * R);
  m.coef = v.coef.data();
  m.rowMean = v.rowMean.data();
  m.colMean = v.colMean.data();
  m.rowSD = v.rowSD.data();
  m.colSD = v.colSD.data();
  m.count = v.count.data();
  static std::vector<std::int16_t> blockVars;
  blockVars.clear();
  for (int a = 0; a < R; ++a) blockVars.push_back(b.numbers[static_cast<std::size_t>(b.r0 + a)]);
  for (int k = 0; k < C; ++k) blockVars.push_back(b.numbers[static_cast<std::size_t>(b.c0 + k)]);
  m.rowVars = blockVars.data();
  m.colVars = blockVars.data() + R;
  m.graph = CELSCA;
  m.endKey = 0;
  if (extended) EXTMAT(m, 1250);
  else MATSCR(m);
  if (m.endKey == 0) return 27;
  c.row = m.endRow;
  c.column = m.endColumn;
  return m.endKey << 8;  // the browser leaves with the scan code of the edge key
}

}  // namespace

int largeMatrixScreen(const LargeBlock& b, BlockCursor& c) { return showLargeBlock(b, c, false); }
int largeExtended(const LargeBlock& b, BlockCursor& c) { return showLargeBlock(b, c, true); }

namespace {

// The two-list layers (column-major, the first list giving the rows) as the matrix screen
// reads them (row-major). After t-tests the first-mean layer holds p and the second D.
BlockLayers twoView;
std::string twoNames;
std::vector<std::int16_t> twoVars;
std::vector<float> twoMeanRow, twoMeanCol, twoSDRow;

MatrixJob& twoListJob(SquareKind kind, const TwoLayers& l) {
  const int R = l.m, C = l.q;
  auto rowMajor = [&](const auto& from, auto& to) { toRowMajor(from, to, R, C); };
  const bool tTests = kind == SquareKind::TTests;
  rowMajor(l.coef, twoView.coef);
  rowMajor(l.count, twoView.count);
  rowMajor(tTests ? l.secondMean : l.firstMean, twoView.rowMean);
  rowMajor(tTests ? l.firstMean : l.secondMean, twoView.colMean);
  rowMajor(tTests ? l.secondSD : l.firstSD, twoView.rowSD);
  rowMajor(tTests ? l.firstSD : l.secondSD, twoView.colSD);
  MatrixJob& m = MATJOB();
  m.tTests = tTests;
  m.square = false;
  m.largeMatrix = false;
  m.rows = R;
  m.columns = C;
  m.rowNames = twoNames.data();
  m.columnNames = twoNames.data() + static_cast<std::size_t>(8 * R);
  m.coef = twoView.coef.data();
  m.rowMean = twoView.rowMean.data();
  m.colMean = twoView.colMean.data();
  m.rowSD = twoView.rowSD.data();
  m.colSD = twoView.colSD.data();
  m.count = twoView.count.data();
  m.rowVars = twoVars.data();
  m.colVars = twoVars.data() + R;
  m.graph = tTests ? CELTTL : CELSCA;
  m.ttMeanRow = m.ttMeanCol = m.ttSDRow = m.ttSDCol = nullptr;
  if (tTests) {
    // The column variable is the first of the pair: its mean is the second's plus D.
    rowMajor(l.keptMean, twoMeanRow);
    twoMeanCol = twoMeanRow;
    for (std::size_t c = 0; c < twoMeanCol.size(); ++c)
      twoMeanCol[c] = isMark4(twoView.rowMean[c]) ? MARK4 : twoMeanRow[c] + twoView.rowMean[c];
    rowMajor(l.keptSD, twoSDRow);
    m.ttMeanRow = twoMeanRow.data();
    m.ttMeanCol = twoMeanCol.data();
    m.ttSDRow = twoSDRow.data();
    m.ttSDCol = twoView.colSD.data();
  }
  return m;
}

void twoListScreen(SquareKind kind, const TwoLayers& l) { MATSCR(twoListJob(kind, l)); }
void twoListExtended(const TwoLayers& l) { EXTMAT(twoListJob(SquareKind::Correlations, l), 1250); }

enum class Shape { Square, Large, TwoLists, Pairs };

int squareMatrix(SquareKind kind, Shape shape = Shape::Square) {
  const auto& jo = jobOptions();
  const auto& s = panelSettings();
  const auto& t = listTables();
  const auto& pf = panelFile();
  Engine e;
  e.opt.doublePrecision = s.precision != 0;
  e.opt.pairwise = s.deletion != 0;
  e.opt.crossProducts = kind == SquareKind::Correlations && s.corrMode == 0;
  e.opt.ssN1 = sdDivisor() == 1;
  e.wght.doublePrecision = e.opt.doublePrecision;
  ACCRST(e);
  e.jobopt.threshold = jo.threshold;
  e.jobopt.firstShow = jo.firstShow != 0;
  VarList list;
  std::string packed;
  // One list; two lists: the row list, then the column list; pairs: the distinct variables.
  std::vector<std::int16_t> variables;
  std::vector<std::pair<int, int>> pairs;
  if (shape == Shape::TwoLists) {
    const int n = std::min<int>(jo.rowLength + jo.listLength, static_cast<int>(t.list.size()));
    variables.assign(t.list.begin(), t.list.begin() + std::max(n, 0));
  } else if (shape == Shape::Pairs) {
    auto at = [&](std::int16_t v) {
      auto it = std::find(variables.begin(), variables.end(), v);
      if (it != variables.end()) return static_cast<int>(it - variables.begin());
      variables.push_back(v);
      return static_cast<int>(variables.size() - 1);
    };
    const std::size_t n = std::min(t.list.size(), t.list2.size());
    for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(jo.listLength); ++i) {
      const int x = at(t.list[i]);
      const int y = at(t.list2[i]);
      pairs.emplace_back(x, y);
    }
  } else {
    variables.assign(t.list.begin(), t.list.begin() + std::min<int>(jo.listLength, static_cast<int>(t.list.size())));
  }
  for (std::int16_t v : variables) {
    list.slot.push_back(v - 1);
    std::array<std::uint8_t, 8> code{};
    const auto& md = pf.missing[static_cast<std::size_t>(v - 1)];
    std::memcpy(code.data(), md.data(), std::min<std::size_t>(md.size(), 8));
    list.mdcode.push_back(code);
    packed += pf.names[static_cast<std::size_t>(v - 1)];
  }
  const auto& z = ZOR();
  const auto& rec = includ().rec;
  ResPanel panel;
  panel.engine = &e;
  panel.fileName.assign(z.dataFileName, static_cast<std::size_t>(LastChar(z.dataFileName, 41)));
  panel.fileCases = pf.cases;
  panel.selection = z.selectionState == 3;
  panel.include = rec.include != 0;
  panel.condition.assign(rec.text, kExprTextLen);
  panel.weighted = WGHT().on[0] != 0;
  float alpha = procedureAlpha();
  panel.alpha = &alpha;
  MatrixJob& m = MATJOB();
  m = MatrixJob{};
  m.engine = &e;
  m.rowNames = packed.c_str();
  m.alpha = &alpha;
  m.window = kind == SquareKind::TTests ? CELTTW : CELCRW;
  m.graph = kind == SquareKind::TTests ? CELTSQ : CELSCA;
  m.rowVars = m.colVars = variables.data();
  SquareScreens screens;
  screens.matrix = squareMatrixScreen;
  screens.extended = squareExtended;
  if (kind == SquareKind::Correlations) {
    screens.save = MATSQR;
    matrixSaveEngine() = &e;
  }
  SquareArrays arrays;
  SquareLayers layers;
  DataFileCases cases;
  if (shape == Shape::TwoLists) {
    twoNames = packed;
    TwoScreens two;
    two.matrix = twoListScreen;
    if (kind == SquareKind::Correlations) two.extended = twoListExtended;
    TwoLayers twoLayers;
    return TWOMAT(kind == SquareKind::TTests ? 2 : 1, panel, cases, list, jo.rowLength, packed.c_str(), 8, arrays,
                  twoLayers, two);
  }
  if (shape == Shape::Pairs) {
    PairColumns columns;
    return PAIRTB(kind == SquareKind::TTests ? 2 : 1, panel, cases, PairJob{list, pairs}, packed.c_str(), arrays,
                  columns);
  }
  if (shape == Shape::Large) {
    std::vector<std::int16_t> numbers(variables.begin(), variables.end());
    LargeScreens largeScreens;
    largeScreens.matrix = largeMatrixScreen;
    largeScreens.extended = largeExtended;
    return LRGMAT(panel, cases, list, numbers.data(), packed.c_str(), arrays, largeScreens);
  }
  return SQRMAT(kind == SquareKind::TTests ? 2 : 1, panel, cases, list, packed.c_str(), 8, arrays, layers,
                screens);
}

// The t-test for independent samples with the job the panel took: the grouping variable,
// its two codes with their text labels and the dependent list.
int independentTTest() {
  const auto& jo = jobOptions();
  const auto& t = listTables();
  TtindJob& job = TTJOB();
  job = TtindJob{};
  job.independent = jo.independent;
  job.code1 = jo.code1;
  job.code2 = jo.code2;
  std::memcpy(job.label1, panelSettings().pointLabels[0], 8);
  std::memcpy(job.label2, panelSettings().pointLabels[1], 8);
  const int n = std::min<int>(jo.listLength, static_cast<int>(t.list.size()));
  job.dependents.assign(t.list.begin(), t.list.begin() + std::max(n, 0));
  job.pairwise = panelSettings().deletion == 1;
  return TTIND();
}

}  // namespace

const char* GTITLE() { return gtitle; }

GraphDefaults& graphDefaults() { return arenaBlock<GraphDefaults>(); }
void GRFDEF() { graphDefaults() = GraphDefaults{}; }

std::int16_t GRFOUT() {
  auto dest = ZOR().outputDest;
  if (NOECHC().playing == 0 || dest <= 1) return 1;
  return dest == 2 ? 3 : 2;
}

// The module's end: its work files are deleted, not left in the data directory.
void ENDHOK() { WRKEND(); }

void RunView() {
  int result = RunChild("view.exe", "AAAA!");
  if (result == kChildNotFound) GrfError("view.exe not found");
}

// The whole screen is kept in a far block of its own (copied, then put straight back), so the
// box and whatever the viewer leaves are undone without relying on the save stack's depth.
void CALGRA(int) {
  int lines = LINEND(0);
  Linear copy = MALLOC((80 * lines * 2 + 15) / 16);
  if (copy != 0) {
    XWDPUS(copy, 1, 1, 80, lines);
    XWDPOP(copy, 1, 1, 80, lines);
  }
  CADREB(15, 20, 22, 3, 1);
  CUPST(16, 21, 20, " Loading Plotweaver ");
  NORMAL();
  RunView();
  if (copy != 0) {
    XWDPOP(copy, 1, 1, 80, lines);
    platform::arena().release(copy);
  }
}

void startModule() {
  INISWI(kModuleSwitches);
  Linear block = MALLOC(kWorkBlockBytes / 16);
  auto& m = MEMPAR();
  if (block != 0) {
    if (m.saveAreaBlock) platform::arena().release(static_cast<Linear>(m.saveAreaBlock));
    m.saveAreaBlock = 0;
    m.areaSize = kModuleSaveArea;
    m.areaStart = static_cast<std::int32_t>(block) + kWorkBlockBytes - 1 - kModuleSaveArea;
    m.top[0] = m.areaStart + kModuleSaveArea - 1;
    m.depth = 1;
  }
  HLPPAG() = 1;
  GRFDEF();
  installGraphs();
  setEndHook(ENDHOK);
  auto& z = ZOR();
  constexpr char kTitle[] = "ZOR/3:  BASIC STATISTICS";
  std::memset(z.programTitle, ' ', sizeof z.programTitle);
  std::memcpy(z.programTitle, kTitle, sizeof kTitle - 1);
  z.programTitleLength = sizeof kTitle - 1;
  std::memcpy(z.lowerModuleText, "zor/3:  basic   stats   ", 24);
  std::memcpy(z.upperModuleText, "ZOR/3:  BASIC   STATS   ", 24);
  INPRI();
  INIMEM();
  ID_PRG() = 3;
  installModuleMessages();
  installConditionEditor();
  setListWindow(showModuleVariables);
  setVariableWindow(reviewModuleVariables);
  installGraphHook();
}

int dispatchJob(std::int16_t job) {
  auto& jo = jobOptions();
  switch (job) {
    case kJobCorrelations:
      setTitle("SCATTERGRAM");
      if (jo.listKind == kTwoLists) return squareMatrix(SquareKind::Correlations, Shape::TwoLists);
      if (jo.listKind == kSinglePairs) return squareMatrix(SquareKind::Correlations, Shape::Pairs);
      if (jo.nvars > 50) {
        jo.large = 1;
        return squareMatrix(SquareKind::Correlations, Shape::Large);
      }
      return squareMatrix(SquareKind::Correlations);
    case kJobDependentT:
      setTitle("T-test PLOT");
      if (jo.listKind == kTwoLists) return squareMatrix(SquareKind::TTests, Shape::TwoLists);
      if (jo.listKind == kSinglePairs) return squareMatrix(SquareKind::TTests, Shape::Pairs);
      return squareMatrix(SquareKind::TTests);
    case kJobIndependentT:
      setTitle("T-test PLOT");
      return independentTTest();
    default:
      setTitle("HISTOGRAM");
      descSettings().alpha = procedureAlpha();
      descSettings().skewness = panelSettings().skewness;
      return DESCST();
  }
}

void BASMAI() {
  startModule();
  for (;;) {
    JUMPXY(1, LINEND(-1));
    PRNDSK();
    NOCHXX().idle = 1;
    INISWI(kModuleSwitches);
    std::int16_t job = JOBEXE();
    int left = JOBPNL(job);
    JOBEXE() = job;
    if (left == 1) break;
    NOCHXX().idle = 0;
    jobOptions().large = 0;
    FREAL().position = 1;
    dispatchJob(job);
  }
  SZORX(3);
}

}  // namespace zor::basic
