#include "basicstats/sqrmat.h"

#include <cstring>

#include "basicstats/sigmark.h"

namespace zor::basic {

int SQRMAT(int kind, ResPanel& panel, CaseSource& src, const VarList& list, const char* names,
           int nameLength, SquareArrays& a, SquareLayers& l, const SquareScreens& screens) {
  Engine& e = *panel.engine;
  const SquareKind k = kind == 2 ? SquareKind::TTests : SquareKind::Correlations;
  const bool tTests = k == SquareKind::TTests;
  // 1: stopped; 4: message 31 or 32 already given by the computation.
  if (SQRCMP(e, k, src, list, a, l) != 0) return 1;
  const int nv = l.nv;
  SigSource& s = SIGSRC();
  s.rows = s.columns = static_cast<std::int16_t>(nv);
  s.validCases = e.jobopt.validCases;
  s.tTest = tTests;
  s.square = true;
  s.pairwise = e.opt.pairwise;
  s.coefficients = l.coef.data();
  s.counts = l.count.data();
  s.p = tTests ? l.colMean.data() : nullptr;
  SIGBLK().alpha = *panel.alpha;
  SIGSQR();
  panel.tTests = tTests;
  panel.layout = ResLayout::Square;
  panel.maySave = !tTests;
  const char* title = tTests ? "Square t-test Matrix" : "Square Correlation Matrix";
  const int length = static_cast<int>(std::strlen(title));
  if (tTests && screens.matrix) screens.matrix(k, l);
  for (;;) {
    switch (RESMNU(panel, title, length)) {
      case 1:
        MSDTAB(panel, false, nv, a.mean.data(), l.sd.data(), l.vcount.data(), names, nameLength);
        break;
      case 2:
        if (screens.matrix) screens.matrix(k, l);
        break;
      case 3:
        if (tTests) {
          if (screens.matrix) screens.matrix(k, l);
        } else if (screens.extended) {
          screens.extended(l);
        }
        break;
      case 0:
        if (screens.save) screens.save(a, l);
        break;
      default:
        return 1;
    }
  }
}

}  // namespace zor::basic
