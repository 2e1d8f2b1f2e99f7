#!/usr/bin/env bash
# `make bench`: the benchmarks of the build (`make bench` has built them),
# collected into one table of figures, goals and met/missed by
# scripts/bench_table.py from the lines of bench/goals.txt. BENCH_ROUNDS
# (default 3) runs of each; every run's output goes to BUILD/bench-logs/.
set -euo pipefail
BUILD_DIR="${1:-build}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

# The media benchmark's reference is Debian's ffmpeg, needed by no build
# or test, so only the benchmarks install it (once).
if ! dpkg-query -W -f='${Status}' ffmpeg 2>/dev/null | grep -q "install ok installed"; then
  echo "bench: installing ffmpeg (the video decode reference)"
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
  "${SUDO[@]}" apt-get update -qq && DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq ffmpeg >/dev/null
fi

if [ -z "$(find "$BUILD_DIR/bench" -type f -executable -name 'bench_*' -print -quit 2>/dev/null)" ]; then
  echo "no benchmarks built under $BUILD_DIR/bench" >&2
  exit 1
fi
exec python3 "$ROOT/scripts/bench_table.py" "$BUILD_DIR" --goals "$ROOT/bench/goals.txt"
