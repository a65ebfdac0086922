#!/usr/bin/env bash
# Builds the suite and starts it in the current directory.
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_TESTS=OFF >/dev/null
cmake --build "$src/build" -j"$(nproc)" >/dev/null
if [ -x "$src/build/bin/zor" ]; then exec "$src/build/bin/zor"; fi
exec "$src/build/bin/zor_demo"
