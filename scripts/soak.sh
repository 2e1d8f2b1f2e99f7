#!/usr/bin/env bash
# `make soak`: the demo headless for SOAK_MINUTES (default 10) against the
# sample servers (scripts/demo.sh sets them up), played by random taps,
# drags, pinches and twists from a seeded script (SOAK_SEED, default the
# time; printed). The run is a soak run (velto run --soak): the game's own
# requests to quit are refused, and each input line is logged as it starts.
#   SOAK_BUILD=build-asan   the sanitizer build (make sanitize configures it)
# Fails, printing the seed and the last inputs, on:
#   - the run failing, or any error-level line, Lua error or sanitizer
#     report (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer);
#   - on the normal build, live counts (objects, components, pooled objects,
#     textures, Lua memory) at the end above their figure at minute 1 by more
#     than the margin: 25 % plus objects 100, components 400, pooled 40,
#     textures 20, Lua 2048 KiB.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${SOAK_BUILD:-${1:-build}}"
MINUTES="${SOAK_MINUTES:-10}"
SEED="${SOAK_SEED:-$(date +%s)}"
SOAK="${SOAK_DIR:-$BUILD_DIR/soak}"
case "$MINUTES" in ''|*[!0-9.]*) echo "soak: bad SOAK_MINUTES '$MINUTES'" >&2; exit 2 ;; esac
case "$SEED" in ''|*[!0-9]*) echo "soak: bad SOAK_SEED '$SEED' (a whole number)" >&2; exit 2 ;; esac
SECONDS_TOTAL="$(awk -v m="$MINUTES" 'BEGIN { printf "%d", m * 60 }')"
[ "$SECONDS_TOTAL" -ge 60 ] || { echo "soak: SOAK_MINUTES must be at least 1" >&2; exit 2; }
rm -rf "$SOAK"
mkdir -p "$SOAK"
echo "soak: $MINUTES minutes on $BUILD_DIR, seed $SEED"

# The inputs: one every 0.3 to 1.5 s after the last ended, from 12 s on (the
# main scene is up by then), anywhere on the 1136 x 640 screen but its top
# band (the status line). A tap may land on the lobby's quit button: the
# soak run refuses the game's quits, and the game plays on.
python3 - "$SEED" "$SECONDS_TOTAL" > "$SOAK/inputs.txt" <<'PY'
import random, sys
seed, total = int(sys.argv[1]), float(sys.argv[2])
rng = random.Random(seed)
W, H, TOP = 1136, 640, 590
def pt():
    return rng.uniform(20, W - 20), rng.uniform(20, TOP)
print(f"# soak inputs, seed {seed}")
t = 12.0
while t < total - 5:
    kind = rng.choices(["tap", "drag", "pinch", "twist"], [60, 20, 10, 10])[0]
    if kind == "tap":
        x, y = pt(); d = 0.05
        print(f"t={t:.3f} tap {x:.0f} {y:.0f}")
    elif kind == "drag":
        (x1, y1), (x2, y2) = pt(), pt(); d = rng.uniform(0.2, 1.0)
        print(f"t={t:.3f} drag {x1:.0f} {y1:.0f} {x2:.0f} {y2:.0f} {d:.2f}")
    else:
        x, y = rng.uniform(150, W - 150), rng.uniform(150, TOP - 150); d = rng.uniform(0.3, 1.0)
        if kind == "pinch":
            a, b = rng.uniform(40, 250), rng.uniform(40, 250)
            print(f"t={t:.3f} pinch {x:.0f} {y:.0f} {a:.0f} {b:.0f} {d:.2f}")
        else:
            print(f"t={t:.3f} twist {x:.0f} {y:.0f} {rng.uniform(-120, 120):.0f} {d:.2f}")
    t += d + rng.uniform(0.3, 1.5)
PY

LOG="$SOAK/run.log"
status=0
DEMO_DIR="$SOAK/demo" DEMO_INPUT="$SOAK/inputs.txt" DEMO_SECONDS="$SECONDS_TOTAL" DEMO_YES=1 DEMO_AUDIO=0 \
  DEMO_ARGS="--soak --live-counts 60" bash "$ROOT/scripts/demo.sh" "$BUILD_DIR" > "$LOG" 2>&1 < /dev/null || status=$?

failures=()
[ "$status" = 0 ] || failures+=("the run failed (exit status $status)")
if grep -q '^\[error\]' "$LOG"; then failures+=("error-level lines: $(grep -c '^\[error\]' "$LOG")"); fi
if grep -qi 'lua error\|stack traceback' "$LOG"; then failures+=("Lua errors"); fi
if grep -q 'AddressSanitizer\|LeakSanitizer\|runtime error:\|UndefinedBehaviorSanitizer' "$LOG"; then
  failures+=("sanitizer reports")
fi

# Live counts: the line at minute 1 and the last one (written at the end).
first="$(grep 'live counts at ' "$LOG" | awk '{ t = $5 + 0 } t >= 60 { print; exit }' || true)"
last="$(grep 'live counts at ' "$LOG" | tail -n1 || true)"
echo "soak: minute 1: ${first:-none}"
echo "soak: the end:  ${last:-none}"
case "$BUILD_DIR" in
  *asan*) ;;  # the sanitizer build is judged by its reports
  *)
    if [ -z "$first" ] || [ -z "$last" ]; then
      failures+=("no live counts at minute 1 and at the end")
    else
      grown="$(awk -v a="$first" -v b="$last" 'BEGIN {
        split("objects=100 components=400 pooled=40 textures=20 lua_kb=2048", m, " ")
        for (i in m) { split(m[i], kv, "="); allow[kv[1]] = kv[2] }
        n = split(a, wa, " "); for (i = 1; i <= n; i++) if (split(wa[i], kv, "=") == 2) va[kv[1]] = kv[2]
        n = split(b, wb, " "); for (i = 1; i <= n; i++) if (split(wb[i], kv, "=") == 2) vb[kv[1]] = kv[2]
        for (k in allow) if (vb[k] + 0 > va[k] * 1.25 + allow[k]) printf "%s %d -> %d; ", k, va[k], vb[k]
      }')"
      [ -z "$grown" ] || failures+=("live counts grew beyond the margin: $grown")
    fi
    ;;
esac

if [ "${#failures[@]}" -gt 0 ]; then
  echo "soak: FAILED (seed $SEED; SOAK_SEED=$SEED reruns it):"
  for f in "${failures[@]}"; do echo "  - $f"; done
  echo "soak: the first error lines:"
  grep -m 10 '^\[error\]\|AddressSanitizer\|runtime error:\|LeakSanitizer' "$LOG" | cut -c1-300 | sed 's/^/    /' || true
  echo "soak: the last inputs:"
  grep 'input line ' "$LOG" | tail -n 10 | sed 's/^/    /' || true
  echo "soak: the whole log is $LOG"
  exit 1
fi
echo "soak: passed ($MINUTES minutes, seed $SEED; $(grep -c 'input line ' "$LOG" || true) inputs played)"
