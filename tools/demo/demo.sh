#!/usr/bin/env bash
# Starts the launcher as a user does: through the bootstrap in its bundle,
# against a loopback configuration server. Waits for the launcher window,
# leaves a snapshot of the screen, then ends the launcher with SIGTERM, which
# quits it cleanly, and prints where the snapshot is.
#
#   demo.sh BUILD_DIR
#
# Without a DISPLAY it runs itself under xvfb-run. The launcher's data folder
# is a fresh one below BUILD_DIR/demo, so no user's files are touched.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi

out=$build/demo
rm -rf "$out"
mkdir -p "$out/data"
export XDG_DATA_HOME=$out/data
snapshot=$out/launcher.png
log=$out/data/tessaline/launcher_log.txt

"$root/bootstrap/tools/start_through_bootstrap.sh" "$build/Tessaline.app" \
  "$build/tools/content_server/content-server" >"$out/output.txt" 2>&1 &
starter=$!

fail() {
  echo "demo: $*" >&2
  kill "$starter" 2>/dev/null || true
  wait "$starter" 2>/dev/null || true
  exit 1
}

# Whether this launcher's window is up: its title is the page's once the
# packaged page has loaded. The display may be shared (the display tests run
# side by side on one server), so only a window of this bootstrap process
# counts, and a listing that fails because some other window went away while
# it was being read is simply tried again.
launcher_window_shown() {
  local pid id
  pid=$(pgrep -P "$starter" -x bootstrap) || return 1
  for id in $(xwininfo -root -tree 2>/dev/null |
    awk '/"Tessaline Launcher"/ { print $1 }'); do
    if xprop -id "$id" _NET_WM_PID 2>/dev/null |
      grep -qx "_NET_WM_PID(CARDINAL) = $pid"; then
      return 0
    fi
  done
  return 1
}

shown=
for _ in $(seq 1 300); do
  if launcher_window_shown; then
    shown=1
    break
  fi
  kill -0 "$starter" 2>/dev/null || fail "the launcher ended early; see $out/output.txt"
  sleep 0.1
done
[ -n "$shown" ] || fail "no launcher window within 30 s"
sleep 1  # let the page paint

# On a shared display, reading the screen fails when another program's
# window or colormap goes away meanwhile: such a snapshot is taken again.
snapped=
for _ in 1 2 3 4 5; do
  if xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null |
    pnmtopng >"$snapshot" 2>/dev/null; then
    snapped=1
    break
  fi
  sleep 0.2
done
[ -n "$snapped" ] || fail "no snapshot of the screen"

# The bootstrap process runs the launcher; SIGTERM is its Quit command.
launcher=$(pgrep -P "$starter" -x bootstrap) || fail "no bootstrap process"
kill -TERM "$launcher"
status=0
wait "$starter" || status=$?
[ "$status" -eq 0 ] || fail "the launcher ended with status $status"
grep -q "Shutting down!" "$log" || fail "the launcher did not shut down cleanly"

echo "The launcher window opened and quit cleanly on SIGTERM."
echo "Snapshot: $snapshot"
echo "Launcher log: $log"
