#!/usr/bin/env bash
# Plays a demo version from the launcher's page, as a user does: the
# bootstrap in its bundle starts against a loopback configuration server,
# the launcher window opens, its page finds the demo version (the Java
# fixture game of tests/fixtures, with libraries, natives, assets and a
# logging configuration) on the loopback content server, prepares it,
# fetches its files, plays it with its log in a log window, and shows
# "finished". Then the demo leaves snapshots of the launcher window and of
# the log window (PNG) in BUILD_DIR/demo.
#
#   demo.sh BUILD_DIR [--quit]
#
# With a display the launcher stays open until the user quits it, unless
# --quit is given (tests pass it). Without a display the demo runs itself
# under xvfb-run and quits the launcher at the end (SIGTERM, its Quit
# command). The launcher's data folder is a fresh one below BUILD_DIR/demo,
# so no user's files are touched.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [--quit]}
build=$(cd "$build" && pwd)
quit=
[ "${2:-}" = --quit ] && quit=1

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x900x24" "$0" "$build" --quit
fi

bootstrap=$build/Tessaline.app/Contents/MacOS/bootstrap
server_program=$build/tools/content_server/content-server
fixtures=$build/tests/fixtures
for f in "$bootstrap" "$server_program" "$fixtures/server" \
  "$fixtures/fixture-1.0.json"; do
  [ -e "$f" ] || { echo "demo: $f is missing; build first" >&2; exit 1; }
done
java=$(readlink -f "$(command -v java)") ||
  { echo "demo: no java on the PATH" >&2; exit 1; }

out=$build/demo
rm -rf "$out"
mkdir -p "$out/data/tessaline"
export XDG_DATA_HOME=$out/data
work=$out/data/tessaline
log=$work/launcher_log.txt

server_pid=
bootstrap_pid=
cleanup() {
  if [ -n "$bootstrap_pid" ]; then kill "$bootstrap_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
fail() {
  echo "demo: $*" >&2
  [ -f "$log" ] && tail -n 20 "$log" >&2
  exit 1
}

# The served folder: the fixtures' files, the bootstrap's configuration
# document, and the list of versions that the page reads from the metadata
# server, naming the demo version's description on the versions server.
root=$out/server
cp -r "$fixtures/server" "$root"
mkdir -p "$root/tl-staging" "$root/tl"
hash=$(sha1sum "$bootstrap" | cut -d' ' -f1)
printf '{"osx": {"apphash": "%s"}}\n' "$hash" >"$root/tl-staging/launcher.json"

exec {from_server}< <(exec "$server_program" --root "$root")
server_pid=$!
read -r url <&"$from_server"

version_path=Tessaline.Download/versions/fixture-1.0/fixture-1.0.json
sed "s|{{server}}|$url|g" "$fixtures/fixture-1.0.json" >"$root/$version_path"
printf '{"latest": "fixture-1.0", "versions": [{"id": "fixture-1.0", "url": "%s"}]}\n' \
  "$url/$version_path" >"$root/tl/versions.json"

# What the page reads from its preferences: the Java runtime, the game's
# arguments, and that it should play at once and show the log window. The
# game reads its last arguments from a FIFO, so it goes on only once its
# first rows are in the log window.
gate=$out/gate
mkfifo "$gate"
cat >"$work/launcher_profiles.json" <<EOF
{
  "javaDir": "$java",
  "javaArgs": "-Xmx256m",
  "autoPlay": true,
  "openLogWindow": true,
  "gameArguments": ["--say", "Hello from the Tessaline demo", "--unicode",
                    "--log", "WARN", "A warning for the log window",
                    "--lines", "8", "--control", "$gate"]
}
EOF

TESSALINE_META_URL=$url \
  TESSALINE_VERSIONS_URL=$url \
  TESSALINE_LIBRARIES_URL=$url/libraries/ \
  TESSALINE_ASSETS_URL=$url/objects/ \
  TESSALINE_ANALYTICS_URL=$url \
  TESSALINE_MAKER_DOMAIN=127.0.0.1 \
  TESSALINE_GAME_DOMAIN=127.0.0.1 \
  TESSALINE_ANALYTICS_DOMAIN=127.0.0.1 \
  "$bootstrap" >"$out/output.txt" 2>&1 &
bootstrap_pid=$!

# The id of this launcher's window whose title starts with $1. The display
# may be shared, so only windows of the bootstrap process count; a listing
# that fails because another window went away meanwhile is tried again.
window_of() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null |
    awk -v t="\"$1" 'index($0, t) { print $1 }'); do
    if xprop -id "$id" _NET_WM_PID 2>/dev/null |
      grep -qx "_NET_WM_PID(CARDINAL) = $bootstrap_pid"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Waits up to $2 seconds for a launcher window whose title starts with $1.
wait_for_title() {
  local i
  for i in $(seq 1 $(($2 * 10))); do
    if window_of "$1" >/dev/null; then return 0; fi
    for bad in failed crashed; do
      if window_of "Tessaline Launcher - $bad" >/dev/null; then
        fail "the game $bad; see the launcher window and $log"
      fi
    done
    kill -0 "$bootstrap_pid" 2>/dev/null ||
      fail "the launcher ended early; see $out/output.txt"
    sleep 0.1
  done
  return 1
}

wait_for_title "Tessaline Launcher" 30 || fail "no launcher window within 30 s"
echo "The launcher window is open; its page prepares and plays the demo version."
wait_for_title "Tessaline Launcher - playing" 120 || fail "the game did not start"
echo "Playing."
wait_for_title "Tessaline Log - " 30 || fail "no rows reached the log window"
timeout 10 bash -c 'printf -- "--say\nThe demo game ends here\n" >"$1"' _ "$gate" ||
  fail "the game did not wait for the rest of its arguments"
wait_for_title "Tessaline Launcher - finished" 120 || fail "the game did not finish"
echo "Finished."

# Both windows open at the same place: the log window moves beside the
# launcher window, so each shows whole.
launcher_id=$(window_of "Tessaline Launcher")
log_id=$(window_of "Tessaline Log") || fail "no log window"
xdotool windowmove "$log_id" 620 0
xdotool windowraise "$launcher_id"
sleep 1  # let both repaint where they now stand

# snapshot ID FILE: the window's content as PNG; tried again when another
# program's window goes away while the screen is read.
snapshot() {
  local i
  for i in 1 2 3 4 5; do
    if xwd -id "$1" -silent 2>/dev/null | xwdtopnm 2>/dev/null |
      pnmtopng >"$2" 2>/dev/null && [ -s "$2" ]; then
      return 0
    fi
    sleep 0.2
  done
  fail "no snapshot of window $1"
}
snapshot "$launcher_id" "$out/launcher.png"
snapshot "$log_id" "$out/log.png"
echo "Snapshots: $out/launcher.png $out/log.png"
echo "Launcher log: $log"

if [ -z "$quit" ]; then
  echo "The launcher stays open; quit it (Ctrl+Q in its window) to end the demo."
  status=0
  wait "$bootstrap_pid" || status=$?
  bootstrap_pid=
  [ "$status" -eq 0 ] || fail "the launcher ended with status $status"
  exit 0
fi

# Quit the launcher as its Quit command does.
kill -TERM "$bootstrap_pid"
status=0
wait "$bootstrap_pid" || status=$?
bootstrap_pid=
[ "$status" -eq 0 ] || fail "the launcher ended with status $status"
grep -q "Shutting down!" "$log" || fail "the launcher did not shut down cleanly"
echo "The demo version played to \"finished\"; the launcher quit cleanly."
