#!/usr/bin/env bash
# `make demo` has built the tree into $1. The sample game end to end:
#   1. velto-pack builds the bundles of demo/content twice: the packaged set
#      (content version 1) and the server's set (version 2, whose version
#      script differs), then the application package from the first;
#   2. `velto serve` serves the resource server tree of the second, and
#      `velto-gameserver` the sample game server, each on a free loopback
#      port; the server list the tree holds names the game server;
#   3. `velto run` boots: server list, configuration, version check, the
#      download of the changed files after the size prompt (answered at the
#      terminal, or by --yes when there is none), the preload with the main
#      script, which logs in to the game server, the switch to the main
#      scene, and the mini-game rounds the script plays, then the scripted
#      game of demo/input/demo-play.txt (taps, a drag, a pinch, a twist), each
#      round settled by the game server; it writes a snapshot of each screen
#      as it comes up (build/demo/NAME.png); the game ends the run itself
#      when the script's last tap leaves the lobby (or on request: Ctrl-C,
#      closing the window); a scripted game still playing after
#      DEMO_SECONDS (default 180) fails, naming the round still pending; the
#      run's log is build/demo/run.log; the sound of the run, mixed on the engine clock, goes to
#      build/demo/mix.wav, and how often the scripts used each class and
#      operation to build/demo/call-counts.txt (what they never reached:
#      build/demo/coverage-gaps.txt).
# The servers' logs are build/demo/serve.log and build/demo/gameserver.log.
# DEMO_YES=1 confirms the dialogs without asking; DEMO_WINDOW=1 opens a window;
# DEMO_INPUT, DEMO_SNAPSHOT and DEMO_FAST (below): the touch script, a last
# frame, frames back to back.
set -euo pipefail
BUILD_DIR="${1:-build}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
VELTO="$BUILD_DIR/velto"
PACK="$BUILD_DIR/tools/pack/velto-pack"
GAMESERVER="$BUILD_DIR/velto-gameserver"
DEMO="${DEMO_DIR:-$BUILD_DIR/demo}"
# The scripted game ends the run itself; the limit is a guard (DEMO_SECONDS)
# that fails it, naming the round still pending (below).
RUN_SECONDS="${DEMO_SECONDS:-180}"
CODE_VERSION=1001  # the build's own; a higher one on the server sends users to the store
MELODY="523.25:0.5,659.25:0.5,783.99:0.5,659.25:0.5,698.46:0.5,587.33:0.5,493.88:0.5,523.25:1.0,0:0.5"

for tool in "$VELTO" "$PACK" "$GAMESERVER"; do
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
# The sounds and the intro video are made here, by our own tools: the lobby
# melody (its first note is C5, 523.25 Hz), the click, the rattle under a
# round (it loops), a rising arpeggio for a win, a falling pair for a loss,
# the frames of a win's halo, and a 2 s video.
for src in "$DEMO/src1" "$DEMO/src2"; do
  mkdir -p "$src/Sounds/Music" "$src/Sounds/UI" "$src/Sounds/Game" "$src/UIAtlas/Effects"
  "$PACK" sound "$src/Sounds/Music/lobby.mp3" --amplitude 0.5 \
    --notes "$MELODY"
  "$PACK" sound "$src/Sounds/UI/click.mp3" --notes 1318.5:0.06 --amplitude 0.4
  "$PACK" sound "$src/Sounds/Game/roll.mp3" --amplitude 0.25 \
    --notes 220:0.04,0:0.02,247:0.04,0:0.02,196:0.04,0:0.02,262:0.04,0:0.02
  "$PACK" sound "$src/Sounds/Game/win.mp3" --amplitude 0.45 \
    --notes 523.25:0.1,659.25:0.1,783.99:0.1,1046.5:0.35
  "$PACK" sound "$src/Sounds/Game/lose.mp3" --amplitude 0.4 --notes 392:0.18,261.63:0.4
  # The frames of a win's halo: a gold ring whose gap goes round.
  for i in 0 1 2 3; do
    "$PACK" picture "$src/UIAtlas/Effects/Halo$i.png" --shape ring --size 48x48 --color 255,208,64,255 \
      --turn "0.$((i * 25))"
  done
done
# The lobby's pictures, drawn by velto-pack: the eight frames of the coin
# that spins beside the daily bonus (sprites lobby/coin0 ... coin7).
for src in "$DEMO/src1" "$DEMO/src2"; do
  mkdir -p "$src/uiatlas/lobby"
  for i in 0 1 2 3 4 5 6 7; do
    "$PACK" picture "$src/uiatlas/lobby/coin$i.png" --shape coin --size 24x24 --color 255,206,64,255 \
      --turn "0.$((i * 125))"
  done
done
"$PACK" bundles "$DEMO/src1" "$DEMO/bundles1"
"$PACK" bundles "$DEMO/src2" "$DEMO/bundles2"
for b in "$DEMO/bundles1" "$DEMO/bundles2"; do
  mkdir -p "$b/videos"
  "$PACK" video "$b/videos/intro.mp4" --frames 30 --fps 15 --size 320x240
done
"$PACK" package "$DEMO/bundles1" "$DEMO/app.zip" --resource-version 1 --code-version "$CODE_VERSION"

# A server started in the background prints its URL as its first line.
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done' EXIT
start_server() {  # NAME COMMAND...: sets URL
  local name="$1"; shift
  "$@" > "$DEMO/$name.url" 2> "$DEMO/$name.log" &
  local pid=$!
  PIDS+=("$pid")
  URL=""
  for _ in $(seq 50); do
    URL="$(head -n1 "$DEMO/$name.url" 2>/dev/null || true)"
    [ -n "$URL" ] && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$DEMO/$name.log" >&2; break; }
    sleep 0.1
  done
  echo "demo: $name did not start" >&2
  exit 1
}
# The demo player arrives with 40 rounds played, so the lobby's history has
# pages to scroll and load.
# DEMO_GAMESERVER_ARGS adds options to velto-gameserver (--hold-round N).
GAME_ARGS=()
if [ -n "${DEMO_GAMESERVER_ARGS:-}" ]; then read -r -a GAME_ARGS <<< "$DEMO_GAMESERVER_ARGS"; fi
start_server gameserver "$GAMESERVER" --port 0 --seed 20241223 --past-rounds 40 "${GAME_ARGS[@]}"
GAME_URL="$URL"
start_server serve "$VELTO" serve "$DEMO/server"
# The configuration names the demo's application and its ad set for the
# channel (the lobby's settings show them).
"$PACK" server "$DEMO/bundles2" "$DEMO/server" --channel EDITOR --resource-version 2 \
  --app-id com.velto.minigames --ads-info EDITOR \
  --code-version "$CODE_VERSION" --base-url "$URL" --game-server "$GAME_URL"
echo "demo: resource server at $URL, game server at $GAME_URL"

# The scripted game (demo/input/demo-play.txt): taps, a drag, a pinch and a
# twist, with a snapshot of each screen as it comes up, NAME.png in $DEMO.
# DEMO_INPUT=FILE plays that touch script instead (demo/input/table-gestures.txt
# moves the 3D table's camera); DEMO_SNAPSHOT=PNG also writes the last frame there.
# DEMO_WINDOW=1 opens a window and leaves the game to the player (no script,
# no time limit unless DEMO_INPUT or DEMO_SECONDS ask for them).
INPUT="${DEMO_INPUT:-$ROOT/demo/input/demo-play.txt}"
if [ "${DEMO_WINDOW:-}" = 1 ] && [ -z "${DEMO_INPUT:-}" ]; then INPUT=""; fi
# DEMO_MUSIC=0 starts with the music switched off in the user's settings,
# DEMO_SOUND=0 with the sound effects switched off.
if [ "${DEMO_MUSIC:-1}" = 0 ] || [ "${DEMO_SOUND:-1}" = 0 ]; then
  mkdir -p "$DEMO/data"
  SWITCHES=""
  [ "${DEMO_MUSIC:-1}" = 0 ] && SWITCHES+='<MusicOpen type="bool">False</MusicOpen>'
  [ "${DEMO_SOUND:-1}" = 0 ] && SWITCHES+='<SoundOpen type="bool">False</SoundOpen>'
  printf '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<root><SystemConfig>%s</SystemConfig></root>' \
    "$SWITCHES" > "$DEMO/data/Config.xml"
fi
ARGS=(run --package "$DEMO/app.zip" --data "$DEMO/data" --server "$URL"
      --call-counts "$DEMO/call-counts.txt" --snapshot-dir "$DEMO")
# DEMO_AUDIO=0 leaves the mix out (long runs); DEMO_ARGS adds options to velto run.
if [ "${DEMO_AUDIO:-1}" != 0 ]; then ARGS+=(--audio-out "$DEMO/mix.wav"); fi
if [ -n "${DEMO_ARGS:-}" ]; then read -r -a extra <<< "$DEMO_ARGS"; ARGS+=("${extra[@]}"); fi
if [ -n "$INPUT" ]; then ARGS+=(--input "$INPUT"); fi
if [ -n "${DEMO_SNAPSHOT:-}" ]; then ARGS+=(--snapshot "$DEMO_SNAPSHOT"); fi
if [ "${DEMO_YES:-}" = 1 ] || [ ! -t 0 ]; then ARGS+=(--yes); fi
if [ "${DEMO_WINDOW:-}" = 1 ]; then
  ARGS+=(--window)
  if [ -n "${DEMO_SECONDS:-}" ] || [ -n "${DEMO_INPUT:-}" ]; then ARGS+=(--seconds "$RUN_SECONDS"); fi
else
  ARGS+=(--seconds "$RUN_SECONDS")
  # DEMO_FAST=1: frames back to back, waiting on the network instead of
  # running frames (the same run gives the same frames; the tests use it).
  if [ "${DEMO_FAST:-}" = 1 ]; then ARGS+=(--fast); fi
fi
# The run's log goes to $DEMO/run.log as well, for the time cap's verdict.
# (tee -i: Ctrl-C stops the run cleanly, and its last lines still pass.)
exec 3>&1
set +e
"$VELTO" "${ARGS[@]}" 2>&1 >&3 3>&- | tee -i "$DEMO/run.log" >&2 3>&-
status="${PIPESTATUS[0]}"
set -e
exec 3>&-
[ "$status" = 0 ] || exit "$status"
# The scripted game ends the run itself (the lobby's quit, its last tap).
# Ended by the time cap instead, it failed: say which of its rounds is still
# pending, as the game's log lines tell them ("playing round N" when sent,
# "round N ..." when settled), and what the input script waited for.
if [ -z "${DEMO_INPUT:-}" ] && [ -n "$INPUT" ] && grep -q "stopped at the run's limit" "$DEMO/run.log"; then
  read -r pending sent settled <<< "$(awk '
    /\[demo\] playing round [0-9]+:/ { s = $0; sub(/.*\[demo\] playing round /, "", s); sent[s + 0] = 1 }
    /\[demo\] round [0-9]+ / { s = $0; sub(/.*\[demo\] round /, "", s); done[s + 0] = 1; n++ }
    END { r = 1; while (done[r]) r++; print r, (sent[r] ? 1 : 0), n + 0 }' "$DEMO/run.log")"
  waited="$(grep -o 'the run ended before its input script did, at .*' "$DEMO/run.log" | sed 's/.*did, at //' | tail -n1 || true)"
  if [ "$sent" = 1 ]; then
    echo "velto demo: round $pending still pending after $RUN_SECONDS s: sent, and the game server has not" \
      "answered it ($settled settled${waited:+; the input script was at: $waited})" >&2
  elif grep -q "the input script played to its end" "$DEMO/run.log"; then
    echo "velto demo: the game did not end the run within $RUN_SECONDS s, though the input script played to" \
      "its end ($settled rounds settled, none pending)" >&2
  else
    echo "velto demo: round $pending still pending after $RUN_SECONDS s: not played yet" \
      "($settled settled${waited:+; the input script was at: $waited})" >&2
  fi
  exit 1
fi
echo "demo: the game server answered $(grep -c ' /game/login ' "$DEMO/gameserver.log" || true) log-ins" \
  "and $(grep -c ' /game/round ' "$DEMO/gameserver.log" || true) rounds"
# What the run never reached: classes never called (components: never made)
# and functions the host never called in the scripts, one a line.
bash "$ROOT/scripts/coverage-gaps.sh" "$DEMO/call-counts.txt" > "$DEMO/coverage-gaps.txt"
echo "demo: call counts in $DEMO/call-counts.txt;" \
  "$(grep -c . "$DEMO/coverage-gaps.txt" || true) gaps listed in $DEMO/coverage-gaps.txt"
if [ -f "$DEMO/mix.wav" ]; then
  echo "demo: the mix is in $DEMO/mix.wav; its first sound: $("$PACK" pitch "$DEMO/mix.wav")"
fi
shots="$(cd "$DEMO" && ls -- *.png 2>/dev/null | tr '\n' ' ' || true)"
echo "demo: done; snapshots in $DEMO: ${shots:-none}"
