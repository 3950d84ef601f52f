#!/usr/bin/env bash
# A game printing 200,000 log lines through the launcher and its log window,
# against the same game with its output to /dev/null; prints the
# "bench log-flood" line. Runs under Xvfb when there is no display; the
# program's own messages go to BUILD_DIR/bench/log_flood/stderr.txt and are
# shown when it fails.
#
# Environment: BUILD_DIR (the build tree, default ./build), LOG_FLOOD_RUNS,
# LOG_FLOOD_LINES.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
PROGRAM=$BUILD_DIR/bench/log_flood/launcher.framework/bench_log_flood
ERRORS=$BUILD_DIR/bench/log_flood/stderr.txt
[ -x "$PROGRAM" ] || { echo "log_flood: $PROGRAM is missing; build first" >&2; exit 1; }
run=("$PROGRAM")
[ -n "${DISPLAY:-}" ] || run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
if ! "${run[@]}" 2>"$ERRORS"; then
  tail -n 30 "$ERRORS" >&2
  exit 1
fi
