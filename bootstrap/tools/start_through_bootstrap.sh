#!/usr/bin/env bash
# Starts the launcher as a user does: through the bootstrap in its bundle,
# against a loopback configuration server whose document carries the
# bootstrap's own hash (so no update is due and the hand-over happens).
#
#   start_through_bootstrap.sh BUNDLE CONTENT_SERVER [ARGUMENTS...]
#
# BUNDLE is the Tessaline.app folder, CONTENT_SERVER the content-server
# program of tools/content_server. The arguments go to the bootstrap. Exits
# with the bootstrap's status.
set -euo pipefail
bundle=${1:?usage: $0 BUNDLE CONTENT_SERVER [ARGUMENTS...]}
server=${2:?usage: $0 BUNDLE CONTENT_SERVER [ARGUMENTS...]}
shift 2
bootstrap=$bundle/Contents/MacOS/bootstrap

root=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT

mkdir -p "$root/tl-staging"
hash=$(sha1sum "$bootstrap" | cut -d' ' -f1)
printf '{"osx": {"apphash": "%s"}}\n' "$hash" >"$root/tl-staging/launcher.json"

# The server prints its base URL once it listens.
exec {from_server}< <(exec "$server" --root "$root")
server_pid=$!
read -r url <&"$from_server"

status=0
TESSALINE_META_URL=$url "$bootstrap" "$@" || status=$?
exit "$status"
