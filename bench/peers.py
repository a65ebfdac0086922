"""numpy's side of the benchmark jobs on the same files, values in memory: the median seconds
of `runs` runs of one job, or "-" for a job without a numpy form.
Usage: python3 bench/peers.py DIR JOB CODE [runs]"""
import os
import statistics
import struct
import sys
import time

import numpy as np


def load(path, code):
    with open(path, "rb") as f:
        head = struct.unpack("<6i", f.read(24))
        sizes = struct.unpack("<%dh" % head[5], f.read(2 * head[5]))
    start = -(-(24 + 2 * head[5] + sum(sizes)) // 512) * 512
    x = np.fromfile(path, dtype="<f8", count=head[2] * head[3], offset=start).reshape(head[2], head[3])
    return np.where(x == code, np.nan, x)


def pairwise(x):
    # Per pair over the rows valid in both: masked sums as matrix products.
    v = ~np.isnan(x)
    z = np.where(v, x, 0.0)
    vf = v.astype(float)
    n = vf.T @ vf
    sx = z.T @ vf
    sxx = (z * z).T @ vf
    sxy = z.T @ z
    cov = sxy - sx * sx.T / n
    return cov / np.sqrt((sxx - sx * sx / n) * (sxx - sx * sx / n).T)


def main():
    d, job, code = sys.argv[1], sys.argv[2], float(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    files = {"casewise": "full.zor", "pairwise": "missing.zor", "descr": "full.zor", "sort": "sort.zor"}
    if job not in files:
        print("-")
        return
    x = load(os.path.join(d, files[job]), code)
    work = {
        "casewise": lambda: np.corrcoef(x, rowvar=False),
        "pairwise": lambda: pairwise(x),
        "descr": lambda: (np.nanmin(x, 0), np.nanmax(x, 0), np.nanmean(x, 0), np.nanstd(x, 0)),
        "sort": lambda: x[np.argsort(x[:, 0], kind="stable")],
    }[job]
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        work()
        times.append(time.perf_counter() - t)
    print("%.4f" % statistics.median(times))


main()
