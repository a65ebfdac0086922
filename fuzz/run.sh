#!/usr/bin/env bash
# Builds the fuzz targets of the data-file reader, the Excel reader and the Lotus reader with
# clang's libFuzzer, AddressSanitizer and UBSan, and runs each for a bounded time (seconds,
# default 45) over a copy of its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-45}"
out=build-fuzz
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/zorfil_fuzz.cpp library/zorfil.cpp platform/dos.cpp platform/printer.cpp platform/critical.cpp \
  -o "$out/zorfil_fuzz"
clang++ -std=c++20 -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/xls_fuzz.cpp datamgmt/biffread.cpp datamgmt/cfbfile.cpp platform/cp437.cpp -o "$out/xls_fuzz"
clang++ -std=c++20 -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/wks_fuzz.cpp datamgmt/wksread.cpp -o "$out/wks_fuzz"
work="$out/corpus"
rm -rf "$work"
cp -r fuzz/corpus "$work"
"$out/zorfil_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$work" fuzz/corpus
rm -rf "$work"
cp -r fuzz/corpus_xls "$work"
"$out/xls_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$work" fuzz/corpus_xls
rm -rf "$work"
cp -r fuzz/corpus_wks "$work"
"$out/wks_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$work" fuzz/corpus_wks
