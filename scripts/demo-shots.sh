#!/usr/bin/env bash
# The README's pictures of the demo: half-size copies of snapshots that
# `make demo` wrote into build/demo/, put into docs/demo/ (run after
# `make demo`, then commit docs/demo/). Names: the screens to copy.
#   bash scripts/demo-shots.sh [NAME...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DEMO="${DEMO_DIR:-$ROOT/build/demo}"
OUT="$ROOT/docs/demo"
[ "$#" -gt 0 ] || set -- guide history rules
command -v ffmpeg > /dev/null || { echo "demo-shots: ffmpeg is needed (apt-get install ffmpeg)" >&2; exit 1; }
mkdir -p "$OUT"
for name in "$@"; do
  case "$name" in ''|*[!A-Za-z0-9_-]*) echo "demo-shots: bad name '$name'" >&2; exit 2 ;; esac
  [ -f "$DEMO/$name.png" ] || { echo "demo-shots: no $DEMO/$name.png (run make demo first)" >&2; exit 1; }
  ffmpeg -v error -y -i "$DEMO/$name.png" -vf "scale=iw/2:-1:flags=area" "$OUT/$name.png"
  echo "demo-shots: $OUT/$name.png"
done
