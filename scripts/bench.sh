#!/usr/bin/env bash
# Runs every benchmark binary of the build once. `make bench` has built them.
set -euo pipefail
BUILD_DIR="${1:-build}"
found=0
while IFS= read -r -d '' bin; do
  found=1
  echo "== ${bin#"$BUILD_DIR"/}"
  "$bin"
done < <(find "$BUILD_DIR/bench" -type f -executable -name 'bench_*' -print0 | sort -z)
if [ "$found" -eq 0 ]; then
  echo "no benchmarks built under $BUILD_DIR/bench" >&2
  exit 1
fi
