#!/usr/bin/env bash
# Installs what the build needs and is missing, and fetches Abseil's source when the
# machine's own Abseil is too old for absl/log. Safe to run again: every step checks first.
#   bash scripts/setup.sh [--clang] [--browser]
# --clang also installs clang with its sanitizer and libFuzzer runtimes, which only the
# sanitizer build and the fuzz targets need (scripts/sanitize.sh and fuzz.sh pass it).
# --browser also installs Debian's chromium, in which a test opens soundcheck's site
# (scripts/test.sh passes it; without it that test is skipped).
#
# Abseil: a system package of version 20230125 or newer is used as it is. Otherwise the
# source package of Debian's next release is fetched with apt-get (scripts/fetch-source.sh:
# the machine's apt configuration never changes). CMake then builds only the Abseil
# libraries we link, inside the build folder.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
with_clang=false
with_browser=false
for arg in "$@"; do
  case "$arg" in
    --clang) with_clang=true ;;
    --browser) with_browser=true ;;
    *) echo "setup: unknown argument $arg" >&2; exit 2 ;;
  esac
done
cache="$top/.cache"
abseil_src="$cache/abseil-src"

log() { echo "setup: $*" >&2; }

# shellcheck source=scripts/packages.sh
source "$top/scripts/packages.sh"
for p in cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev xz-utils ca-certificates; do
  need "$p"
done
# soundcheck writes WAV files through libsndfile, which CMake finds with pkg-config.
need pkg-config
need libsndfile1-dev
# soundcheck runs the image's own sound code through libgme (a 6502 and NES sound chip
# emulator), also found with pkg-config.
need libgme-dev
# zlib's CRC32 checks BPS patches.
need zlib1g-dev
# groff checks the manual pages in the install test, lintian the Debian package there and
# in scripts/package.sh.
need groff-base
need lintian
# transcribe's tests make MIDI files that no code of ours wrote: abc2midi from ABC tunes,
# csvmidi from hand-written event lists.
need abcmidi
need midicsv
# soundcheck's picture tests read the SVG and HTML back with libxml2 and a browser's
# screenshot with libpng (tests only); the browser itself with --browser.
need libxml2-dev
need libpng-dev
if $with_browser; then
  need chromium
fi
# clang with its sanitizer and libFuzzer runtimes, for scripts/sanitize.sh and fuzz.sh
if $with_clang; then
  need clang
  need libclang-rt-14-dev
fi
install_needed

system_abseil_ok() {
  local v
  v=$(dpkg-query -W -f='${Version}' libabsl-dev 2>/dev/null) || return 1
  [ -n "$v" ] && dpkg --compare-versions "$v" ge 20230125
}

if system_abseil_ok; then
  log "using the system Abseil"
  exit 0
fi

if [ -f "$abseil_src/CMakeLists.txt" ]; then
  exit 0
fi

log "fetching Abseil's source package (the system one is older than 20230125)"
bash "$top/scripts/fetch-source.sh" abseil "$abseil_src" trixie
[ -f "$abseil_src/CMakeLists.txt" ] || { log "could not unpack Abseil's source"; exit 1; }
log "Abseil source ready in $abseil_src"
