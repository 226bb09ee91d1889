#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
# The browser too, for the test that opens soundcheck's site in it.
bash "$top/scripts/setup.sh" --browser
bash "$top/scripts/build.sh"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
