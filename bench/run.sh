#!/bin/sh
# Reproducible benchmark of the square correlation kernels against R's cor().
# Usage: bench/run.sh [DIR [CASES]]   (DIR defaults to a fresh temporary directory)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$(mktemp -d)}
cases=${2:-1000000}
cmake -S "$root" -B "$root/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$root/build-rel" -j8 --target square_bench >/dev/null
bench="$root/build-rel/bin/square_bench"
[ -f "$dir/full.zor" ] && [ -f "$dir/missing.zor" ] || "$bench" write "$dir" "$cases"
cat "$dir/full.zor" "$dir/missing.zor" >/dev/null   # warm the cache for both sides
ours=$("$bench" run "$dir" "$cases")
echo "$ours"
if command -v Rscript >/dev/null 2>&1; then
  theirs=$(Rscript "$root/bench/r_cor.R" "$dir" "$cases")
  echo "$theirs"
  zc=$(echo "$ours" | awk '/casewise/ {print $5}')
  zp=$(echo "$ours" | awk '/pairwise/ {print $5}')
  rc=$(echo "$theirs" | awk '/casewise/ {print $4}')
  rp=$(echo "$theirs" | awk '/pairwise/ {print $4}')
  echo
  printf '%-32s %12s %12s %8s\n' "$cases cases x 50 variables" "zor (file)" "R (memory)" "R/zor"
  printf '%-32s %12s %12s %8.2f\n' "casewise, double" "$zc" "$rc" "$(echo "$rc $zc" | awk '{print $1/$2}')"
  printf '%-32s %12s %12s %8.2f\n' "pairwise, double, 10% missing" "$zp" "$rp" "$(echo "$rp $zp" | awk '{print $1/$2}')"
else
  echo "Rscript not found: R side skipped"
fi
