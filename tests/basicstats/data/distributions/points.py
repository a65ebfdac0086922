#!/usr/bin/env python3
"""Reference tails for tests/basicstats/probdist_test.cpp, from SciPy (Debian python3-scipy):
the chi-square at degrees of freedom from 1 to 10^6 at upper tails near 0.5, 0.05 and 1e-4,
and t and F past 10,000 degrees of freedom. Each statistic is first rounded to a 4-byte real,
as the module passes it. Run: python3 points.py"""
import numpy as np
from scipy import stats

print("// chi-square: df, x, P(chi2 >= x)")
for df in (1, 2, 5, 30, 1000, 100000, 1000000):
    for tail in (0.5, 0.05, 1e-4):
        x = float(np.float32(stats.chi2.isf(tail, df)))
        print(f"    {{{df}, {x!r}f, {stats.chi2.sf(x, df)!r}}},")
for df, x in ((100000, 100000.0), (40000, 10500.0)):
    print(f"    {{{df}, {x!r}f, {stats.chi2.sf(x, df)!r}}},")
print("// t: df, t, P(T >= t)")
for df in (20000, 100000, 1000000):
    for t in (0.5, 2.0, 4.0):
        print(f"    {{{df}, {t!r}f, {stats.t.sf(t, df)!r}}},")
print("// F: df1, df2, F, P(F >= f)")
for d1, d2, f in ((3, 50000, 2.5), (50000, 50000, 1.02), (20000, 30, 1.5), (1, 1000000, 3.84), (3, 16000, 2.5)):
    f = float(np.float32(f))
    print(f"    {{{d1}, {d2}, {f!r}f, {stats.f.sf(f, d1, d2)!r}}},")
