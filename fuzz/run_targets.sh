#!/usr/bin/env bash
# Runs every fuzz target of a TARVO_FUZZ build from its seeds for a fixed time, a few at once,
# and fails when any of them finds a fault.
# Usage: fuzz/run_targets.sh <build folder> [seconds per target] [targets at once] [target...]
# With FUZZ_RUNS=<n> in the environment each target runs n inputs from a fixed random seed
# instead of for a time: the same build then meets the same inputs on every machine, which is
# what a check that must pass or fail the same way everywhere needs. With FUZZ_RUN_LIMIT=<n>
# instead, a timed run also stops after n inputs, whichever comes first (long runs of fast targets).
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
# The document call target runs its calls on this movie too, when make_seeds.py wrote it.
if [[ -f "$fuzz/seeds/document_calls.swf" ]]; then
  export TARVO_FUZZ_DOCUMENT_MOVIE="$fuzz/seeds/document_calls.swf"
fi

# A slow input counts as a finding too (-timeout), and so does any heap request above 64 MB: no
# input of a few kilobytes justifies that much. The lossless device images are the exception:
# NRV2E codes run lengths in gamma code, so a few bytes honestly decompress to the largest image
# the decoder accepts (8192 x 8192 pixels, 256 MB of payload or of interleaved pixels).
malloc_limit_mb() {
  case "$1" in
    image_lossless | image_converter) echo 260 ;;
    *) echo 64 ;;
  esac
}

# A fixed-count run gives each target about the same time: a whole-movie input costs eleven opens
# and five writes, an action block three passes of walking and six of rewriting, a call sequence
# its calls on two documents and at least four writes and five opens.
runs_of() {
  case "$1" in
    document_open_write) echo $(($2 / 50)) ;;
    document_calls) echo $(($2 * 2 / 3)) ;;
    action_optimizer) echo $(($2 / 10)) ;;
    *) echo "$2" ;;
  esac
}

# Options of one target's own. The document call target reaches most of the library in each run,
# so that the entropic schedule's per-feature bookkeeping would take most of its time; and its
# call arguments are taken modulo small counts, so that what its comparisons see (heap addresses
# among them) teaches the mutator nothing.
options_of() {
  case "$1" in
    document_calls) echo -entropic=0 -use_cmp=0 ;;
  esac
}

run_one() {
  local target="$1" seconds="$2" fuzz="$3" budget started=$SECONDS
  mkdir -p "$fuzz/work/$target" "$fuzz/seeds/$target"
  if [[ -n "${FUZZ_RUNS:-}" ]]; then
    budget=(-runs="$(runs_of "$target" "$FUZZ_RUNS")" -seed=1)
  else
    budget=(-max_total_time="$seconds")
    [[ -n "${FUZZ_RUN_LIMIT:-}" ]] && budget+=(-runs="$FUZZ_RUN_LIMIT")
  fi
  # shellcheck disable=SC2046 # the options are words
  if "$fuzz/fuzz_$target" "${budget[@]}" $(options_of "$target") -timeout=20 -rss_limit_mb=2048 \
      -malloc_limit_mb="$(malloc_limit_mb "$target")" -print_final_stats=1 \
      -artifact_prefix="$fuzz/artifacts/$target-" \
      "$fuzz/work/$target" "$fuzz/seeds/$target" >"$fuzz/logs/$target.log" 2>&1; then
    echo "$target: $(grep -E '^#[0-9]+.*(DONE|pulse)' "$fuzz/logs/$target.log" | tail -1)" \
      "in $((SECONDS - started)) s, $(grep -E '^stat::average_exec_per_sec' "$fuzz/logs/$target.log")"
  else
    echo "$target: FAILED, see $fuzz/logs/$target.log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$fuzz/logs/$target.log" | head -5
    return 1
  fi
}
export -f run_one malloc_limit_mb runs_of options_of

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$fuzz"
