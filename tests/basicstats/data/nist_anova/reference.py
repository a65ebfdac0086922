#!/usr/bin/env python3
"""Reference figures of the breakdown's one-way analysis of variance for the NIST StRD one-way
ANOVA data sets in this folder: exact rational arithmetic for the sums of squares, the group
variances and the totals; Bartlett's statistic and the p-levels from those exact figures through
SciPy. "decimal" takes the data as printed, "double" as an 8-byte data file holds them (the
nearest binary64 value), which is what the module reads.
Run: python3 reference.py (needs python3-scipy)."""
from fractions import Fraction as Fr
import math
import sys
from scipy import stats


def load(name, double):
    lines = open(name + ".dat").read().splitlines()
    start = max(i for i, l in enumerate(lines) if l.startswith("Data:")) + 1
    groups = {}
    for l in lines[start:]:
        t = l.split()
        if len(t) == 2:
            groups.setdefault(int(t[0]), []).append(Fr(float(t[1])) if double else Fr(t[1]))
    return [groups[k] for k in sorted(groups)]


def figures(groups):
    k = len(groups)
    N = sum(len(g) for g in groups)
    allv = [x for g in groups for x in g]
    mean = sum(allv) / N
    sst = sum((x - mean) ** 2 for x in allv)
    s2 = []
    ssw = Fr(0)
    for g in groups:
        m = sum(g) / len(g)
        ss = sum((x - m) ** 2 for x in g)
        ssw += ss
        s2.append(ss / (len(g) - 1))
    ssb = sst - ssw
    F = (ssb / (k - 1)) / (ssw / (N - k))
    dfw = N - k
    M = dfw * math.log(sum((len(g) - 1) * s for g, s in zip(groups, s2)) / dfw) - sum(
        (len(g) - 1) * math.log(s) for g, s in zip(groups, s2))
    S1 = sum(Fr(1, len(g) - 1) for g in groups)
    B = 1 + (S1 - Fr(1, dfw)) / (3 * (k - 1))
    X = M / float(B)
    return dict(N=N, k=k, eta2=float(ssb / sst), F=float(F), pF=stats.f.sf(float(F), k - 1, min(1000, N - k)),
                M=M, X=X, pX=stats.chi2.sf(X, k - 1), C=float(max(s2) / sum(s2)), Fmax=float(max(s2) / min(s2)),
                mean=float(mean), sd=math.sqrt(sst / (N - 1)))


names = sys.argv[1:] or ["SiRstv", "SmLs01", "SmLs02", "SmLs03", "AtmWtAg", "SmLs04", "SmLs05", "SmLs06",
                         "SmLs07", "SmLs08", "SmLs09"]
for n in names:
    for double in (False, True):
        f = figures(load(n, double))
        print(n, "double " if double else "decimal", " ".join(f"{k}={v!r}" for k, v in f.items()))
