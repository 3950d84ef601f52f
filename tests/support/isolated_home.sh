#!/usr/bin/env bash
# Runs a command (a test) in a home of its own: HOME and the XDG folders
# point into a fresh temporary folder below $TMPDIR, which is removed once the
# command and what it started are done, and the command's exit status is
# passed on. CTest starts
# every test through this script (cmake/Tessaline.cmake), so that no test
# reads or writes the home of the user who runs the tests. A test that CTest
# ends at its time-out leaves its folder behind.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-home.XXXXXX") || exit 125
export HOME=$root/home
export XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
export XDG_CACHE_HOME=$root/cache XDG_STATE_HOME=$root/state
export XDG_RUNTIME_DIR=$root/runtime
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" \
  "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" || exit 125
chmod 0700 "$XDG_RUNTIME_DIR"
"$@"
status=$?
# What the command started may outlive it for a moment and still write here
# (the browser engine's web processes fill the shader cache as they go).
# They inherited HOME, so the folder goes once no process has it any longer,
# or after ten seconds.
deadline=$((SECONDS + 10))
while [ "$SECONDS" -lt "$deadline" ] &&
  grep -qszxF "HOME=$HOME" /proc/[0-9]*/environ; do
  sleep 0.05
done
rm -rf "$root"
exit "$status"
