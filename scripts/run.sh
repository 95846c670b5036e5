#!/usr/bin/env bash
# Installs, builds and starts Tessary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tessary -j "$(nproc)"
exec ./build/src/tessary "$@"
