#!/usr/bin/env bash
# Builds the five tools and their manual pages into build/ (or $BUILD_DIR) and makes a
# Debian package and a .tar.gz of them with CPack, in build/packages/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "package: configuring $build"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target modder scorelist tonelist rollcall soundcheck \
  man_pages -- --no-print-directory | sed -u -E '/(Built target|Consolidate compiler generated)/d'
cpack --config "$build/CPackConfig.cmake" -B "$build/packages" | grep -E '^CPack: - package:'
