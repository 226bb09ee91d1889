#!/usr/bin/env bash
# Draws the README's picture again: TownTheme of the built-in sample image, as soundcheck
# --svg draws it, into docs/towntheme.svg. A test (soundcheck_picture_test) checks that the
# committed file is what soundcheck draws now; run this after changing the drawing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
TARGETS="make_sample_rom soundcheck" bash "$top/scripts/build.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/testing/make_sample_rom" "$work/sample.nes"
# The picture names the image as given: run from its folder so that it says sample.nes.
(cd "$work" && "$build/tools/soundcheck/soundcheck" --stderrthreshold=2 --rom sample.nes \
  --song TownTheme --svg -) > "$top/docs/towntheme.svg"
echo "readme_picture: wrote docs/towntheme.svg"
