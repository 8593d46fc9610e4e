#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [build folder] [extra cmake args]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh
build="${1:-build}"
shift || true
cmake -S . -B "$build" -G Ninja -DTARVO_WERROR=ON "$@"
cmake --build "$build" --parallel
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
