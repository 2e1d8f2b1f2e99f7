#!/usr/bin/env bash
# `make demo` has built the tree into $1. The sample game end to end:
#   1. velto-pack builds the bundles of demo/content twice: the packaged set
#      (content version 1) and the server's set (version 2, whose version
#      script differs), then the application package from the first;
#   2. `velto serve` serves the resource server tree of the second on a free
#      loopback port;
#   3. `velto run` boots: server list, configuration, version check, the
#      download of the changed files after the size prompt (answered at the
#      terminal, or by --yes when there is none), the preload with the main
#      script, the switch to the main scene, and the mini-game rounds the
#      script plays (and three scripted taps); it exits after DEMO_SECONDS
#      (default 14), or earlier on request (Ctrl-C, closing the window), and
#      writes build/demo/snapshot.png of the main scene.
# DEMO_YES=1 confirms the dialogs without asking; DEMO_WINDOW=1 opens a window.
set -euo pipefail
BUILD_DIR="${1:-build}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
VELTO="$BUILD_DIR/velto"
PACK="$BUILD_DIR/tools/pack/velto-pack"
DEMO="$BUILD_DIR/demo"
RUN_SECONDS="${DEMO_SECONDS:-14}"
CODE_VERSION=1001  # the build's own; a higher one on the server sends users to the store

for tool in "$VELTO" "$PACK"; do
  [ -x "$tool" ] || { echo "demo: $tool is not built" >&2; exit 1; }
done
rm -rf "$DEMO"
mkdir -p "$DEMO/server"

echo "demo: building the content (packaged version 1, server version 2)"
cp -R "$ROOT/demo/content" "$DEMO/src1"
cp -R "$ROOT/demo/content" "$DEMO/src2"
cat > "$DEMO/src2/Lua/GameLogic/Version.lua" <<'LUA'
-- The content version these scripts belong to (the server's set).
return 2
LUA
# The main panel's header changes too, so the update shows in the snapshot,
# and a new data file gives the size prompt and the download bar something
# to count.
mkdir -p "$DEMO/src2/Data/Levels"
head -c 1500000 /dev/urandom > "$DEMO/src2/Data/Levels/Rounds.bytes"
sed -i 's/欢迎来到小游戏乐园/欢迎来到小游戏乐园（新版内容）/' "$DEMO/src2/2D/Gui/MainPanel.prefab"
"$PACK" bundles "$DEMO/src1" "$DEMO/bundles1"
"$PACK" bundles "$DEMO/src2" "$DEMO/bundles2"
"$PACK" package "$DEMO/bundles1" "$DEMO/app.zip" --resource-version 1 --code-version "$CODE_VERSION"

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
"$PACK" server "$DEMO/bundles2" "$DEMO/server" --channel EDITOR --resource-version 2 \
  --code-version "$CODE_VERSION" --base-url "$URL"
echo "demo: resource server at $URL"

# Taps on the three games' buttons (screen pixels, origin bottom-left),
# once the main scene is up.
cat > "$DEMO/touches.txt" <<'TOUCHES'
t=11.0 tap 228 240
t=11.5 tap 568 240
t=12.0 tap 908 240
TOUCHES

ARGS=(run --package "$DEMO/app.zip" --data "$DEMO/data" --server "$URL" --seconds "$RUN_SECONDS"
      --input "$DEMO/touches.txt" --snapshot "$DEMO/snapshot.png")
if [ "${DEMO_YES:-}" = 1 ] || [ ! -t 0 ]; then ARGS+=(--yes); fi
if [ "${DEMO_WINDOW:-}" = 1 ]; then ARGS+=(--window); fi
"$VELTO" "${ARGS[@]}"
echo "demo: done; snapshot of the main scene in $DEMO/snapshot.png"
