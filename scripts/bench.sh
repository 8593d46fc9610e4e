#!/usr/bin/env bash
# Builds the benchmarks in a Release folder of their own and runs them; arguments go to the
# benchmark program, e.g. scripts/bench.sh --benchmark_filter=DCT
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_GUI=OFF -DTARVO_BENCH=ON \
  -DTARVO_FUZZ=OFF
cmake --build "$build" --target tarvo_bench
"$build/bench/tarvo_bench" "$@"
