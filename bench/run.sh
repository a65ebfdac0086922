#!/bin/sh
# The benchmark jobs side by side with R (and numpy when python3 has it), in one run: for each
# job our median time, the peer's median on the same values in memory, their ratio, and the
# median time of reading our input file once from the page cache.
# Usage: bench/run.sh [DIR [CASES [RUNS]]]   (DIR defaults to a fresh temporary directory;
# it is made when missing, and its files are written when they are not there)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$(mktemp -d)}
cases=${2:-1000000}
runs=${3:-5}
mkdir -p "$dir"
cmake -S "$root" -B "$root/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$root/build-rel" -j6 --target zor_bench >/dev/null
bench="$root/build-rel/bin/zor_bench"
for f in full missing groups sort; do
  [ -f "$dir/$f.zor" ] || { "$bench" write "$dir" "$cases"; break; }
done
code=$("$bench" mdcode "$dir/missing.zor")
cat "$dir"/*.zor >/dev/null   # into the page cache for both sides
havepy=no
for py in python3 /usr/bin/python3; do
  if "$py" -c 'import numpy' 2>/dev/null; then havepy=yes; break; fi
done
haveR=no
command -v Rscript >/dev/null 2>&1 && haveR=yes

echo "$cases cases; each figure the median of $runs runs, in seconds; $(nproc) cores"
printf '%-10s %-12s %9s %9s %7s %9s %7s %9s %9s\n' job file zor R R/zor numpy np/zor read zor/read
for job in casewise pairwise descr brkdwn ttest sort; do
  case $job in
    casewise|descr) file=full.zor ;;
    pairwise) file=missing.zor ;;
    brkdwn|ttest) file=groups.zor ;;
    sort) file=sort.zor ;;
  esac
  ours=$("$bench" time "$dir" "$job" "$runs")
  read=$("$bench" time "$dir" "read:$file" "$runs")
  r=-; np=-
  [ $haveR = yes ] && r=$(Rscript "$root/bench/peers.R" "$dir" "$job" "$code" "$runs")
  [ $havepy = yes ] && np=$("$py" "$root/bench/peers.py" "$dir" "$job" "$code" "$runs")
  ratio() { [ "$1" = - ] && echo - || echo "$1 $2" | awk '{printf "%.2f", $1 / $2}'; }
  printf '%-10s %-12s %9s %9s %7s %9s %7s %9s %9s\n' "$job" "$file" "$ours" "$r" "$(ratio "$r" "$ours")" \
    "$np" "$(ratio "$np" "$ours")" "$read" "$(ratio "$ours" "$read")"
done
[ $haveR = yes ] || echo "Rscript not found: R side skipped"
[ $havepy = yes ] || echo "numpy not found: numpy side skipped"
echo
"$bench" check "$dir"
