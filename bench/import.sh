#!/bin/sh
# The data manager's imports of a large dBase table and a large separated-field text file,
# beside R's foreign::read.dbf and read.csv on the same files, in one run. Our figure is the
# whole road (the reader into the interchange file, then the data file written); the peak
# memory of our process shows that it does not grow with the source.
# Usage: bench/import.sh [DIR [RECORDS [LINES]]]   (defaults: a fresh directory, 200000
# records, 2500000 lines, about 100 MB)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$(mktemp -d)}
records=${2:-200000}
lines=${3:-2500000}
mkdir -p "$dir"
cmake -S "$root" -B "$root/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$root/build-rel" -j6 --target import_bench >/dev/null
bench="$root/build-rel/bin/import_bench"
[ -f "$dir/big.dbf" ] && [ -f "$dir/big.fre" ] || "$bench" write "$dir" "$records" "$lines"
cat "$dir/big.dbf" "$dir/big.fre" >/dev/null   # into the page cache for both sides
printf '%-34s %10s %10s %8s %14s\n' input "zor (s)" "R (s)" "R/zor" "zor peak MB"
for kind in dbf fre; do
  set -- $("$bench" time "$dir" "$kind")
  ours=$1 peak=$3
  theirs=-
  if command -v Rscript >/dev/null 2>&1; then
    if [ $kind = dbf ]; then
      theirs=$(Rscript --vanilla -e "cat(system.time(foreign::read.dbf('$dir/big.dbf'))[['elapsed']])")
    else
      theirs=$(Rscript --vanilla -e "cat(system.time(read.csv('$dir/big.fre'))[['elapsed']])")
    fi
  fi
  size=$(du -m "$dir/big.$kind" | cut -f1)
  label="big.$kind ($size MB)"
  ratio=$( [ "$theirs" = - ] && echo - || echo "$theirs $ours" | awk '{printf "%.2f", $1 / $2}')
  printf '%-34s %10s %10s %8s %14s\n' "$label" "$ours" "$theirs" "$ratio" "$peak"
done
