#!/usr/bin/env bash
# Installs what the Windows cross build needs and is missing (MinGW-w64, Wine), fetches the
# dependencies' Debian source packages with scripts/fetch-source.sh and cross-builds them
# as static libraries into .cache/windows/x86_64, where cmake/mingw-w64-x86_64.cmake looks
# for them. Abseil is built by our own build from its source, as on Linux. Safe to run
# again: a library is built once, and again only when its source version changes.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cache="$top/.cache"
windows="$cache/windows"
prefix="$windows/x86_64"
toolchain="$top/cmake/mingw-w64-x86_64.cmake"

log() { echo "setup-windows: $*" >&2; }

# shellcheck source=scripts/packages.sh
source "$top/scripts/packages.sh"
for p in cmake make dpkg-dev xz-utils ca-certificates pkg-config g++-mingw-w64-x86-64-posix \
  wine64; do
  need "$p"
done
install_needed

# Abseil's source, shared with the Linux build when that one uses it.
if [ ! -f "$cache/abseil-src/CMakeLists.txt" ]; then
  log "fetching Abseil's source package"
  bash "$top/scripts/fetch-source.sh" abseil "$cache/abseil-src" trixie
fi

# cross_build PACKAGE SUITE KIND [OPTION...]: fetches Debian's source of PACKAGE, of the
# release SUITE ("-": the machine's own, whose version the Linux build links), unless it
# is in the cache, then builds and installs it into the prefix unless that version is
# installed already. KIND is cmake or autotools; the options go to CMake's or configure's
# command line.
cross_build() {
  local package=$1 suite=$2 kind=$3
  shift 3
  [ "$suite" != - ] || suite=""
  local src="$windows/$package-src"
  local stamp="$prefix/.built-$package"
  if [ ! -f "$src/debian/changelog" ]; then
    log "fetching $package's source package"
    bash "$top/scripts/fetch-source.sh" "$package" "$src" $suite
  fi
  local version
  version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then return; fi
  log "cross-building $package $version"
  local build="$windows/build-$package"
  local build_log="$windows/build-$package.log"
  rm -rf "$build"
  if ! case "$kind" in
    cmake)
      cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        "$@" && cmake --build "$build" -j "$(nproc)" && cmake --install "$build"
      ;;
    autotools)
      # A copy that keeps the time stamps, so that make does not run autoconf again.
      cp -a "$src" "$build" && (cd "$build" &&
        ./configure --build="$(gcc -dumpmachine)" --host=x86_64-w64-mingw32 \
          CC=x86_64-w64-mingw32-gcc-posix --prefix="$prefix" --disable-shared \
          --enable-static "$@" && make -j "$(nproc)" && make install)
      ;;
  esac >"$build_log" 2>&1; then
    tail -n 50 "$build_log" >&2
    log "cross-building $package failed; the whole log is $build_log"
    exit 1
  fi
  rm -rf "$build" "$build_log"
  echo "$version" > "$stamp"
}

mkdir -p "$prefix"
# POSIX regular expressions for GoogleTest (death tests, MatchesRegex): MinGW has none,
# and GoogleTest's own fallback knows no brackets or repetition counts.
cross_build tre - autotools --disable-nls --disable-agrep --disable-approx
cross_build googletest - cmake -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
  "-DCMAKE_CXX_FLAGS=-DGTEST_HAS_POSIX_RE=1 -I$prefix/include/tre"
# WAV is all soundcheck writes: no FLAC, Ogg, Opus or MP3 codecs, no programs.
cross_build libsndfile - cmake -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
  -DBUILD_REGTEST=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF \
  -DINSTALL_MANPAGES=OFF
# libgme plays the image's own sound code (a 6502 and the NES sound chip) for soundcheck
# --game_engine. All its players: 0.6.3's type list names every one, whatever is built.
# The next release's source, the same upstream version (0.6.3) as Debian 12's, whose
# source is not on every mirror.
cross_build game-music-emu trixie cmake -DENABLE_UBSAN=OFF
# zlib's CRC32 checks BPS patches; its static library is libzlibstatic.a, which
# cmake/mingw-w64-x86_64.cmake asks FindZLIB for. Its CMake build always makes the DLL
# too, from the resource file win32/zlib1.rc, which Debian's source leaves out with the
# rest of win32/: a resource file of one string stands in for it.
if [ ! -f "$windows/zlib-src/debian/changelog" ]; then
  log "fetching zlib's source package"
  bash "$top/scripts/fetch-source.sh" zlib "$windows/zlib-src"
fi
if [ ! -f "$windows/zlib-src/win32/zlib1.rc" ]; then
  mkdir -p "$windows/zlib-src/win32"
  printf 'STRINGTABLE\nBEGIN\n  1 "zlib"\nEND\n' > "$windows/zlib-src/win32/zlib1.rc"
fi
cross_build zlib - cmake -DSKIP_INSTALL_FILES=ON

# The installed pkg-config and libtool files name the prefix they were installed into: a
# checkout that was moved, or copied with its .cache/, gets them pointed at where it is now.
old=$(sed -n 's/^prefix=//p' "$prefix/lib/pkgconfig/sndfile.pc")
if [ -n "$old" ] && [ "$old" != "$prefix" ]; then
  log "the cache was built in $old; pointing its pkg-config and libtool files here"
  sed -i "s|$old|$prefix|g" "$prefix"/lib/pkgconfig/*.pc "$prefix"/lib/*.la
fi
