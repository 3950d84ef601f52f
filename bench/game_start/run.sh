#!/usr/bin/env bash
# Game start of an installed version through the launcher, against the same
# Java command started directly; prints the "bench game-start" line. Runs
# under Xvfb when there is no display; the program's own messages go to
# BUILD_DIR/bench/game_start/stderr.txt and are shown when it fails.
#
# Environment: BUILD_DIR (the build tree, default ./build), GAME_START_RUNS.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
PROGRAM=$BUILD_DIR/bench/game_start/launcher.framework/bench_game_start
ERRORS=$BUILD_DIR/bench/game_start/stderr.txt
[ -x "$PROGRAM" ] || { echo "game_start: $PROGRAM is missing; build first" >&2; exit 1; }
run=("$PROGRAM")
[ -n "${DISPLAY:-}" ] || run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
if ! "${run[@]}" 2>"$ERRORS"; then
  tail -n 30 "$ERRORS" >&2
  exit 1
fi
