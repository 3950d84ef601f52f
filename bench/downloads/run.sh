#!/usr/bin/env bash
# The download benchmarks: small files and a large one against curl, then a
# flood of analytics events against answers of 10 MB.
#
# Environment: BUILD_DIR (the build tree, default ./build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
for program in bench_downloads bench_long_answers; do
  [ -x "$BUILD_DIR/bench/downloads/$program" ] ||
    { echo "downloads: $program is missing; build first" >&2; exit 1; }
done
"$BUILD_DIR/bench/downloads/bench_downloads"
"$BUILD_DIR/bench/downloads/bench_long_answers"
