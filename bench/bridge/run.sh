#!/usr/bin/env bash
# The bridge's round trip and log rows against the bare engine, both run
# RUNS times alternating (under Xvfb when there is no display); the medians
# are compared. Environment: BUILD_DIR (default ./build), BRIDGE_RUNS
# (default 3).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
RUNS=${BRIDGE_RUNS:-3}
BIN=$BUILD_DIR/bench/bridge
OURS=$BIN/launcher.framework/bench_bridge
BARE=$BIN/bench_bridge_bare
for f in "$OURS" "$BARE" "$BIN/bare_extension"; do
  if [ ! -e "$f" ]; then
    echo "bridge: $f is missing; build first" >&2
    exit 1
  fi
done

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
for i in $(seq "$RUNS"); do
  "$OURS" >>"$OUT/ours"
  "$BARE" "$BIN/bare_extension" >>"$OUT/bare"
done

median() {  # key file
  grep "^$1 " "$2" | awk '{print $2}' | sort -g |
    awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}
ours_rt=$(median round_trip_seconds "$OUT/ours")
bare_rt=$(median round_trip_seconds "$OUT/bare")
ours_rows=$(median log_rows_per_second "$OUT/ours")
bare_rows=$(median log_rows_per_second "$OUT/bare")
awk -v o="$ours_rt" -v b="$bare_rt" 'BEGIN {
  printf "bench bridge-round-trip: time ratio %.2f vs bare-user-message (ours %.6f s, bare-user-message %.6f s)\n", o / b, o, b }'
awk -v o="$ours_rows" -v b="$bare_rows" 'BEGIN {
  printf "bench bridge-log-rows: rate ratio %.2f vs bare-user-message (ours %.0f rows/s, bare-user-message %.0f rows/s)\n", o / b, o, b }'
