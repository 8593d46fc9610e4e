#!/usr/bin/env bash
# Builds the benchmarks in a Release folder of their own and runs them; arguments go to the
# benchmark program, e.g. scripts/bench.sh --benchmark_filter=DCT
#
# scripts/bench.sh --peak-memory [copies] measures instead the peak memory of one SWF to QXF
# conversion of the assembled movie (8 copies of the corpus unless given), plain and
# compressed, with /usr/bin/time -v, beside the movie's uncompressed size.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_GUI=OFF -DTARVO_BENCH=ON \
  -DTARVO_FUZZ=OFF
cmake --build "$build" --target tarvo_bench
program="$build/bench/tarvo_bench"

if [ "${1:-}" != "--peak-memory" ]; then
  exec "$program" "$@"
fi

copies="${2:-8}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for form in fws cws; do
  "$program" --write-assembled "$copies" "$form" "$work/movie-$form.swf"
  uncompressed=$(od -An -tu4 -j4 -N4 "$work/movie-$form.swf" | tr -d ' ')
  peak_kb=$(/usr/bin/time -v "$program" --convert-to-qxf "$work/movie-$form.swf" \
              "$work/movie-$form.qxf" 2>&1 >/dev/null |
            awk -F': ' '/Maximum resident set size/ {print $2}')
  awk -v form="$form" -v peak="$peak_kb" -v size="$uncompressed" 'BEGIN {
    printf "%s: peak %.1f MB for a movie of %.1f MB uncompressed: %.2f x\n",
           form, peak * 1024 / 1e6, size / 1e6, peak * 1024 / size }'
done
