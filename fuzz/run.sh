#!/usr/bin/env bash
# Builds the fuzz target of the data-file reader with clang's libFuzzer, AddressSanitizer and
# UBSan, and runs it for a bounded time (seconds, default 45) over a copy of the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-45}"
out=build-fuzz
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/zorfil_fuzz.cpp library/zorfil.cpp platform/dos.cpp platform/printer.cpp platform/critical.cpp \
  -o "$out/zorfil_fuzz"
work="$out/corpus"
rm -rf "$work"
cp -r fuzz/corpus "$work"
"$out/zorfil_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$work" fuzz/corpus
