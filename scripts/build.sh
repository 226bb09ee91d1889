#!/usr/bin/env bash
# Sets up what is missing and builds into build/ (or $BUILD_DIR), reusing an earlier build.
# Extra arguments go to CMake's configure step; $TARGETS, when set, names the targets to
# build (all by default). The build shows CMake's progress, a line
# per file compiled or program linked (no compiler command lines), so that a first build,
# which takes a few minutes, is not silent; a rebuild with nothing to do prints nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  echo "build: configuring $build"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
# "Built target" lines come for every target at every build, and make's directory lines
# for every step (no --no-print-directory, which only make knows, so that a Ninja build
# works too); the rest is what was done.
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}" |
  sed -u -E '/(Built target |Consolidate compiler generated dependencies)/d; /Checking the version/d
             /^g?make(\[[0-9]+\])?: (Entering|Leaving) directory/d'
