#!/usr/bin/env bash
# `make demo` has built the tree into $1. For now the demo is the loop
# skeleton end to end: a tiny application package and data folder, the
# resource server on a free loopback port, and a bounded headless run that
# plays a few scripted touches and writes a snapshot.
set -euo pipefail
BUILD_DIR="${1:-build}"
VELTO="$BUILD_DIR/velto"
DEMO="$BUILD_DIR/demo"
FRAMES=120

[ -x "$VELTO" ] || { echo "demo: $VELTO is not built" >&2; exit 1; }
rm -rf "$DEMO"
mkdir -p "$DEMO/package/assets" "$DEMO/server"
echo "velto demo package" > "$DEMO/package/assets/hello.txt"
echo "velto demo server" > "$DEMO/server/hello.txt"
(cd "$DEMO/package" && cmake -E tar cf ../app.zip --format=zip assets)

"$VELTO" serve "$DEMO/server" > "$DEMO/serve.url" 2> "$DEMO/serve.log" &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true' EXIT
URL=""
for _ in $(seq 50); do
  URL="$(head -n1 "$DEMO/serve.url" 2>/dev/null || true)"
  [ -n "$URL" ] && break
  kill -0 "$SERVER" 2>/dev/null || { cat "$DEMO/serve.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$URL" ] || { echo "demo: the resource server did not start" >&2; exit 1; }
echo "demo: resource server at $URL"

cat > "$DEMO/touches.txt" <<'TOUCHES'
# a tap, then a one-second drag across the screen
t=0.2 tap 568 320
t=0.5 drag 100 320 1000 320 1.0
TOUCHES

"$VELTO" run --package "$DEMO/app.zip" --data "$DEMO/data" --server "$URL" --yes \
  --frames "$FRAMES" --input "$DEMO/touches.txt" --snapshot "$DEMO/snapshot.png"
echo "demo: ran $FRAMES frames; snapshot in $DEMO/snapshot.png"
