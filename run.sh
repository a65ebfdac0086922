#!/usr/bin/env bash
# Builds the suite and starts it in the current directory.
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
"$src/scripts/deps.sh"
cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_TESTS=OFF >/dev/null
cmake --build "$src/build" -j"$(nproc)" >/dev/null
exec "$src/build/bin/zor"
