#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the tools on the built-in sample image.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/build.sh"
out="$top/out"
mkdir -p "$out"
"$build/testing/make_sample_rom" "$out/sample.nes"
echo "== tonelist out/sample.nes"
"$build/tools/tonelist/tonelist" --stderrthreshold=2 "$out/sample.nes"
