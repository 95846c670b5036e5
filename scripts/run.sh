#!/usr/bin/env bash
# Installs, builds and starts Tessary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A configured build folder is only built: the build configures again by itself when a CMake file
# changed.
if [ ! -f build/build.ninja ] || [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target tessary -j "$(nproc)"
exec ./build/src/tessary "$@"
