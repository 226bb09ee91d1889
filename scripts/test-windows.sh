#!/usr/bin/env bash
# Cross-builds the Windows programs and tests into build-windows/ (or $BUILD_DIR) with
# MinGW-w64 and runs every test under Wine. Sets up what is missing first
# (scripts/setup-windows.sh). When Wine cannot start a program on this machine, the
# build still happens and the tests are skipped with a line that says so (exit status 0).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-windows}
bash "$top/scripts/setup-windows.sh"

# Wine's own folder inside the cache, never the user's ~/.wine; no debug chatter.
export WINEPREFIX="$top/.cache/windows/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install .NET or Gecko
# Debian's wine64 lives in /usr/lib/wine; OSTINATO_WINE names another one.
wine=${OSTINATO_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}

if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  # Optimized as a release is, without debugging information, which makes MinGW's
  # compiling and linking a third slower (another build type can be given as an option).
  cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DOSTINATO_BENCHMARKS=OFF -DOSTINATO_WINE="$wine" \
    "$@" >/dev/null
fi
# One Wine server for the whole run, started before any program: the many short test
# processes then never meet a server that is shutting down. The first Wine start creates
# the prefix (some seconds) and Wine's own services, which keep their standard files
# open: /dev/null here, not a test's output that CTest waits on.
mkdir -p "$WINEPREFIX"
server=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
wine_ok=false
if "$server" -k 2>/dev/null; "$server" -p 2>/dev/null &&
  "$wine" cmd /c exit 0 >/dev/null 2>&1; then
  wine_ok=true
fi
trap '"$server" -k 2>/dev/null || true' EXIT
if ! $wine_ok; then
  # Without Wine, test discovery cannot run the test programs: build only the tools.
  cmake --build "$build" -j "$(nproc)" --target modder scorelist tonelist rollcall soundcheck transcribe \
    -- --no-print-directory >/dev/null
  echo "test-windows: SKIPPED: Wine cannot start a Windows program on this machine" \
    "(is wine64 installed?); the tools were built, no test ran"
  exit 0
fi
cmake --build "$build" -j "$(nproc)" -- --no-print-directory >/dev/null
# A test that fails is run once more: under load, Wine now and then fails to start a
# program at all (no output, or "wine client error"), which says nothing of the test. A
# test that passes only the second time shows in CTest's output as failed, then passed.
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --repeat until-pass:2
