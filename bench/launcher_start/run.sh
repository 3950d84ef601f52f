#!/usr/bin/env bash
# Launcher start-up: the bundle's launcher library from RunLauncher to the
# launcher page's finished load, against a bare WebKitGTK program that shows
# the same page from the same ui.zip. Each side runs RUNS times as fresh
# processes, alternating (after one discarded warm-up each), under one X
# server (Xvfb when there is no display); the medians are compared.
#
# Environment: BUILD_DIR (the build tree, default ./build),
# LAUNCHER_START_RUNS (default 5).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
RUNS=${LAUNCHER_START_RUNS:-5}

BIN=$BUILD_DIR/bench/launcher_start
OURS=$BIN/bench_launcher_start
BARE=$BIN/bench_launcher_start_bare
ZIP=$BUILD_DIR/Tessaline.app/Contents/Frameworks/launcher.framework/Resources/ui.zip
for f in "$OURS" "$BARE" "$ZIP"; do
  if [ ! -e "$f" ]; then
    echo "launcher_start: $f is missing; build first" >&2
    exit 1
  fi
done

OUT=$(mktemp -d)
XVFB_PID=
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$OUT"
}
trap cleanup EXIT

# Without a display, one X server for all runs. It picks a free display
# number itself and reports it (-displayfd), so it cannot race other X
# servers started at the same time for a number, as xvfb-run -a can.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$OUT/display" \
    2>"$OUT/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$OUT/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$OUT/display" ]; then
    echo "launcher_start: the X server did not start:" >&2
    cat "$OUT/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$(head -n 1 "$OUT/display")
fi

# run NAME: one fresh process of that side; appends its sample line.
run() {
  local name=$1 log=$OUT/$1.log
  local -a cmd
  if [ "$name" = ours ]; then cmd=("$OURS"); else cmd=("$BARE" "$ZIP"); fi
  if ! "${cmd[@]}" >"$OUT/line" 2>"$log" ||
    ! grep -q '^sample ' "$OUT/line"; then
    echo "launcher_start: the $name run failed:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  # The page shown must be the archive's own: the bare program serves it
  # straight from ui.zip, so its first title is the one to match (an error
  # page under the same URL has another).
  local title
  title=$(sed -n 's/^sample .* title=//p' "$OUT/line")
  if [ -z "${EXPECTED_TITLE+set}" ]; then EXPECTED_TITLE=$title; fi
  if [ -z "$title" ] || [ "$title" != "$EXPECTED_TITLE" ]; then
    echo "launcher_start: the $name run showed another page: title \"$title\"," \
      "not \"$EXPECTED_TITLE\" of the archive's page" >&2
    exit 1
  fi
  grep '^sample ' "$OUT/line" >>"$OUT/$name.samples"
}

unset EXPECTED_TITLE
run bare
run ours
: >"$OUT/bare.samples"
: >"$OUT/ours.samples"
for i in $(seq 1 "$RUNS"); do
  # Who goes first alternates, so neither side always follows the other.
  if [ $((i % 2)) -eq 1 ]; then run bare; run ours; else run ours; run bare; fi
done

# field NAME KEY: that phase of every sample of a side, one a line.
field() {
  sed -n "s/ title=.*//; s/.* $2=\([^ ]*\).*/\1/p" "$OUT/$1.samples"
}
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
best() {
  sort -g | head -n 1
}

echo "launcher_start: seconds from start, median of $RUNS runs (best in brackets)"
printf '  %-12s %20s %20s\n' phase ours bare-webkitgtk
for key in web_process view_mapped started committed finished; do
  printf '  %-12s %11.3f [%6.3f] %11.3f [%6.3f]\n' "$key" \
    "$(field ours $key | median)" "$(field ours $key | best)" \
    "$(field bare $key | median)" "$(field bare $key | best)"
done

ours=$(field ours total | median)
bare=$(field bare total | median)
awk -v o="$ours" -v b="$bare" 'BEGIN {
  printf "bench launcher_start: time ratio %.2f vs bare-webkitgtk (ours %.3f s, bare-webkitgtk %.3f s)\n", o / b, o, b
}'
