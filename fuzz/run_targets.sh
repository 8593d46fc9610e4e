#!/usr/bin/env bash
# Runs every fuzz target of a TARVO_FUZZ build from its seeds for a fixed time, a few at once,
# and fails when any of them finds a fault.
# Usage: fuzz/run_targets.sh <build folder> [seconds per target] [targets at once] [target...]
# What a target finds is left in <build folder>/fuzz/artifacts/; the inputs it grew, in
# <build folder>/fuzz/work/<target>/, are reused by the next run.
set -euo pipefail

build="$(cd "$1" && pwd)"
seconds="${2:-20}"
jobs="${3:-$(nproc)}"
shift $(($# < 3 ? $# : 3))
fuzz="$build/fuzz"
if (($#)); then
  targets=("$@")
else
  mapfile -t targets < <(find "$fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' \
    ! -name fuzz_seed_maker ! -name fuzz_tests -printf '%f\n' | sed 's/^fuzz_//' | sort)
fi
mkdir -p "$fuzz/artifacts" "$fuzz/logs"

run_one() {
  local target="$1" seconds="$2" fuzz="$3"
  mkdir -p "$fuzz/work/$target" "$fuzz/seeds/$target"
  # A slow input counts as a finding too (-timeout), and so does any heap request above 64 MB:
  # no input of a few kilobytes justifies that much.
  if "$fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix="$fuzz/artifacts/$target-" \
      "$fuzz/work/$target" "$fuzz/seeds/$target" >"$fuzz/logs/$target.log" 2>&1; then
    echo "$target: $(grep -E '^#[0-9]+.*(DONE|pulse)' "$fuzz/logs/$target.log" | tail -1)"
  else
    echo "$target: FAILED, see $fuzz/logs/$target.log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$fuzz/logs/$target.log" | head -5
    return 1
  fi
}
export -f run_one

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$fuzz"
