#!/bin/sh
# The Quick VQL run against the same transformation in R, vectorised.
# Usage: bench/qvql.sh [DIR [CASES]]   (DIR defaults to a fresh temporary directory)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$(mktemp -d)}
cases=${2:-1000000}
cmake -S "$root" -B "$root/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$root/build-rel" -j6 --target qvql_bench >/dev/null
bench="$root/build-rel/bin/qvql_bench"
[ -f "$dir/qvql.zor" ] || "$bench" write "$dir" "$cases"
"$bench" run "$dir"
if command -v Rscript >/dev/null 2>&1; then
  Rscript "$root/bench/r_qvql.R" "$dir"
else
  echo "Rscript not found: R side skipped"
fi
