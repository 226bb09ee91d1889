#!/usr/bin/env bash
# Builds the five tools and their manual pages into build/ (or $BUILD_DIR) and makes a
# Debian package and a .tar.gz of them with CPack, in build/packages/, and checks the
# Debian package with lintian.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
TARGETS="modder scorelist tonelist rollcall soundcheck transcribe" BUILD_DIR=$build \
  bash "$top/scripts/build.sh"
cpack --config "$build/CPackConfig.cmake" -B "$build/packages" | grep -E '^CPack: - package:'
# Debian's checks of the package: an error fails the script (lintian says which).
lintian --fail-on error "$build"/packages/ostinato_*.deb
