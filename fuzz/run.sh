#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each.
#   fuzz/run.sh BUILD_DIR [TARGET...]
# FUZZ_SECONDS (default 60) bounds each target; FUZZ_JOBS (default 1) runs
# that many targets at once. Each starts from the seeds our writers make
# (BUILD_DIR/fuzz-seeds) and the saved inputs under fuzz/corpus/NAME; what
# it learns goes to BUILD_DIR/fuzz-work/NAME and any crash, leak or time-out
# to BUILD_DIR/fuzz-findings/NAME/. Exits non-zero when a target found one.
set -uo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR [TARGET...]}
shift
src=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in "$src"/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

"$build/fuzz/fuzz_seeds" "$build/fuzz-seeds" || { echo "fuzz: cannot make the seeds"; exit 1; }

run_one() {
  local t=$1 work="$build/fuzz-work/$1" found="$build/fuzz-findings/$1"
  mkdir -p "$work" "$found"
  local extra=()
  [ -f "$src/dict/$t.dict" ] && extra+=(-dict="$src/dict/$t.dict")
  # A target our seed writers don't cover yet starts from its saved inputs
  # or from nothing.
  local dirs=("$work")
  [ -d "$build/fuzz-seeds/$t" ] && dirs+=("$build/fuzz-seeds/$t")
  [ -d "$src/corpus/$t" ] && dirs+=("$src/corpus/$t")
  # -rss_limit_mb and -timeout turn runaway memory and hangs into findings.
  if "$build/fuzz/fuzz_$t" "${extra[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=8192 -print_final_stats=1 -artifact_prefix="$found/" \
       "${dirs[@]}" >"$build/fuzz-work/$t.log" 2>&1; then
    echo "fuzz $t: clean for ${seconds}s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-work/$t.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $t: FOUND A PROBLEM; log $build/fuzz-work/$t.log, input in $found/"
    grep -m3 -E 'ERROR|fuzz check failed|runtime error' "$build/fuzz-work/$t.log" | sed 's/^/  /'
    return 1
  fi
}

failed=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=$((failed + 1))
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ $failed -eq 0 ]
