#!/usr/bin/env bash
# Builds the test build (AddressSanitizer and UBSan) and runs every test: each one alone
# through CTest, then the whole test binary once in one process in a shuffled order, so a
# test that leans on state another one left behind shows up (the seed is printed).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build-test -G Ninja -DZOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)"
seed=$((RANDOM % 99999 + 1))
echo "one process, shuffled with seed $seed:"
bin/zor_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
