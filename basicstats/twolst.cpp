#include "basicstats/twolst.h"

#include <cstring>

#include "basicstats/sigmark.h"

namespace zor::basic {

int TWOCMP(Engine& e, CaseSource& src, const VarList& list, int m, SquareArrays& a) {
  e.jobopt.pairCounter = static_cast<std::int16_t>(m * (list.size() - m));
  const int rc = MATCMP(e, src, list, a, m);
  // A variable in both lists correlates exactly 1 with itself, unless warnings were given or
  // the double casewise kernel computed it.
  const bool doubleCasewise = e.opt.doublePrecision && !e.opt.pairwise;
  if (rc == 0 && !doubleCasewise)
    a.shape.forPairs([&](int i, int j, int k) {
      if (list.slot[static_cast<std::size_t>(i)] == list.slot[static_cast<std::size_t>(j)])
        a.coef[static_cast<std::size_t>(k)] = 1.0f;
    });
  return rc;
}

void TWOLAY(const Engine& e, SquareKind kind, const SquareArrays& a, int m, TwoLayers& out) {
  const int nv = a.nv, q = nv - m;
  const auto np = static_cast<std::size_t>(m) * static_cast<std::size_t>(q);
  out.m = m;
  out.q = q;
  for (auto* v : {&out.coef, &out.firstMean, &out.secondMean, &out.firstSD, &out.secondSD})
    v->assign(np, 0.0f);
  out.count.assign(np, 0);
  out.keptMean.clear();
  out.keptSD.clear();
  const bool pairwise = e.opt.pairwise, ssN1 = e.opt.ssN1;
  const bool tTests = kind == SquareKind::TTests;
  const std::int32_t valid = e.jobopt.validCases;
  a.shape.forPairs([&](int row, int i, int k) {
    const auto c = static_cast<std::size_t>(k);
    const auto j = static_cast<std::size_t>(row), fi = static_cast<std::size_t>(i);
    const std::int32_t n = pairwise ? a.count[c] : valid;
    out.count[c] = n;
    out.coef[c] = a.coef[c];
    if (pairwise) {
      out.firstMean[c] = a.colMean[c];
      out.secondMean[c] = a.rowMean[c];
      out.firstSD[c] = a.colSD[c];
      out.secondSD[c] = a.rowSD[c];
    } else {
      out.firstMean[c] = a.mean[fi];
      out.secondMean[c] = a.mean[j];
      out.firstSD[c] = a.sd[fi];
      out.secondSD[c] = a.sd[j];
    }
  });
  if (tTests) {
    out.keptMean = out.secondMean;
    out.keptSD = out.secondSD;
    for (std::size_t c = 0; c < np; ++c)
      DEPTT4(out.count[c], out.firstMean[c], out.keptMean[c], out.firstSD[c], out.keptSD[c],
             out.coef[c], out.secondMean[c], out.secondSD[c], out.firstMean[c], ssN1);
  } else if (ssN1) {
    for (std::size_t c = 0; c < np; ++c) {
      out.firstSD[c] = SDN1F4(out.firstSD[c], out.count[c], true);
      out.secondSD[c] = SDN1F4(out.secondSD[c], out.count[c], true);
    }
  }
  out.vcount.assign(static_cast<std::size_t>(nv), valid);
  if (pairwise)
    for (int v = 0; v < nv; ++v)
      out.vcount[static_cast<std::size_t>(v)] = a.count[static_cast<std::size_t>(a.shape.diag(v))];
  out.mean = a.mean;
  out.sd = a.sd;
  out.sdN.assign(static_cast<std::size_t>(nv), 0.0f);
  SDFMT4(nv, out.sd.data(), out.sdN.data(), out.vcount.data(), valid, pairwise, true, ssN1);
}

int TWOMAT(int kind, ResPanel& panel, CaseSource& src, const VarList& list, int m,
           const char* names, int nameLength, SquareArrays& a, TwoLayers& l,
           const TwoScreens& screens) {
  Engine& e = *panel.engine;
  const SquareKind k = kind == 2 ? SquareKind::TTests : SquareKind::Correlations;
  const bool tTests = k == SquareKind::TTests;
  const int rc = TWOCMP(e, src, list, m, a);
  if (rc == 3) return 1;
  // Zero variance in the double pairwise first pass: the panel gives message 32 and returns.
  e.jobopt.status = static_cast<std::int16_t>(rc == 1 ? 4 : e.jobopt.missingFlag ? 1 : 0);
  const bool computed = rc != 1 && e.jobopt.validCases > 0;
  if (computed) {
    TWOLAY(e, k, a, m, l);
    SIGSRC() = SigSource{static_cast<std::int16_t>(l.m), static_cast<std::int16_t>(l.q),
                         e.jobopt.validCases,      tTests,
                         false,                    e.opt.pairwise,
                         l.coef.data(),            l.count.data(),
                         tTests ? l.firstMean.data() : nullptr};
    SIGBLK().alpha = *panel.alpha;
    SIGSQR();
  }
  panel.tTests = tTests;
  panel.layout = ResLayout::TwoLists;
  panel.maySave = false;
  const char* title = tTests ? "t-Test Matrix" : "Correlation Matrix";
  const int length = static_cast<int>(std::strlen(title));
  if (computed && tTests && screens.matrix) screens.matrix(k, l);
  for (;;) {
    const int action = RESMNU(panel, title, length);
    if (action == 4) return 1;
    const bool matrix = action == 2 || (action == 3 && tTests);
    if (matrix && screens.matrix)
      screens.matrix(k, l);
    else if (action == 3 && !tTests && screens.extended)
      screens.extended(l);
    else if (action != 2 && action != 3)
      MSDTAB(panel, false, a.nv, l.mean.data(), l.sd.data(), l.vcount.data(), names, nameLength);
  }
}

}  // namespace zor::basic
