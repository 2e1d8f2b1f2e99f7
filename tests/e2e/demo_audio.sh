#!/usr/bin/env bash
# The demo's sound, as `velto run --audio-out` writes it: the first sound of
# the mix is the lobby melody's first note (C5, 523.25 Hz, within 2 %), and
# with the music and the sound effects (the rounds' rattle, win and lose)
# switched off in the user's settings the run is silent.
set -euo pipefail
BUILD_DIR="$(cd "${1:?build folder}" && pwd)"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
PACK="$BUILD_DIR/tools/pack/velto-pack"
# The first 3 s of the demo, not its scripted game (which must end by itself).
printf '# no touches\n' > "$WORK/none.txt"

DEMO_YES=1 DEMO_SECONDS=3 DEMO_INPUT="$WORK/none.txt" DEMO_DIR="$WORK/on" bash "$ROOT/scripts/demo.sh" "$BUILD_DIR" > "$WORK/on.log" 2>&1 ||
  { cat "$WORK/on.log"; exit 1; }
first="$("$PACK" pitch "$WORK/on/mix.wav")"
echo "music on: first sound $first"
hz="${first%% Hz*}"
awk -v hz="$hz" 'BEGIN { d = hz / 523.25 - 1; if (d < 0) d = -d; exit !(d <= 0.02) }' ||
  { echo "the first sound is not the melody's first note (523.25 Hz)"; exit 1; }

DEMO_YES=1 DEMO_SECONDS=3 DEMO_INPUT="$WORK/none.txt" DEMO_MUSIC=0 DEMO_SOUND=0 DEMO_DIR="$WORK/off" bash "$ROOT/scripts/demo.sh" "$BUILD_DIR" > "$WORK/off.log" 2>&1 ||
  { cat "$WORK/off.log"; exit 1; }
off="$("$PACK" pitch "$WORK/off/mix.wav" --from 0 --seconds 3)"
echo "music off: $off"
[ "$off" = silent ] || { echo "the run is not silent with the music and sound settings off"; exit 1; }
