#!/usr/bin/env bash
# Builds the six tools for Linux and, cross-built, for Windows, and packs each with the
# user documents into out/release/:
#   ostinato-<version>-linux-x86_64.tar.gz   bin/<tool>, README.md, README-linux.txt, ...
#   ostinato-<version>-windows-x86_64.zip    <tool>.exe, README.md, README-windows.txt, ...
# (both also docs/ and examples/). The version is the project's (CMake's project
# VERSION), else what git describe says. Each archive's file list is checked against what
# it must hold, and every Windows program against the DLLs that Windows itself has.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/out/release"
tools=(modder scorelist tonelist rollcall soundcheck transcribe)

log() { echo "release: $*" >&2; }
fail() { echo "release: $*" >&2; exit 1; }

bash "$top/scripts/setup.sh"
bash "$top/scripts/setup-windows.sh"
command -v zip >/dev/null || fail "zip is missing (apt install zip)"

# build KIND DIR [CMAKE_OPTION...]: a Release build of the tools alone.
build() {
  local kind=$1 dir=$2
  shift 2
  log "building the $kind tools in $dir"
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DOSTINATO_BENCHMARKS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target "${tools[@]}" -- --no-print-directory >/dev/null
}
build Linux "$top/build-release/linux"
build Windows "$top/build-release/windows" \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"

version=$(tr '\n' ' ' < "$top/CMakeLists.txt" | grep -o 'project( *ostinato[^)]*)' |
  sed -n 's/.*VERSION *\([0-9][0-9.]*\).*/\1/p' || true)
[ -n "$version" ] || version=$(git -C "$top" describe --tags --always --dirty)
log "version $version"

# documents PLATFORM: the files of docs/ and examples/ that its archive holds; the manual
# pages only for Linux.
documents() {
  (cd "$top" && git ls-files docs examples) |
    if [ "$1" = linux ]; then cat; else grep -v '^docs/man/'; fi
}

# stage PLATFORM: the folder of one archive, with its READMEs and documents.
stage() {
  local dir="$out/ostinato-$version-$1-x86_64" f
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$top/README.md" "$top/packaging/README-$1.txt" "$dir/"
  for f in $(documents "$1"); do
    mkdir -p "$dir/$(dirname "$f")"
    cp "$top/$f" "$dir/$f"
  done
  # The manual pages name the documents where this archive holds them (docs/, beside
  # bin/), not where a package installs them.
  for f in "$dir"/docs/man/*.1; do
    [ -e "$f" ] && sed -i 's|/usr/share/doc/ostinato|docs|' "$f"
  done
  echo "$dir"
}

# The DLLs a program may import: those of every 64-bit Windows.
windows_dlls='^(kernel32|user32|advapi32|msvcrt|ws2_32|shell32|ole32|bcrypt|dbghelp|ntdll)\.dll$'

linux=$(stage linux)
mkdir -p "$linux/bin"
windows=$(stage windows)
for t in "${tools[@]}"; do
  strip -o "$linux/bin/$t" "$top/build-release/linux/tools/$t/$t"
  x86_64-w64-mingw32-strip -o "$windows/$t.exe" "$top/build-release/windows/tools/$t/$t.exe"
  x86_64-w64-mingw32-objdump -p "$windows/$t.exe" | sed -n 's/^\tDLL Name: //p' |
    while read -r dll; do
      echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$windows_dlls" ||
        fail "$t.exe needs $dll, which Windows does not have"
    done
done

rm -f "$out"/ostinato-*-x86_64.tar.gz "$out"/ostinato-*-x86_64.zip
(cd "$out" && tar -czf "$(basename "$linux").tar.gz" --owner=0 --group=0 "$(basename "$linux")")
(cd "$out" && zip -qr "$(basename "$windows").zip" "$(basename "$windows")")

# check NAME LISTING: the archive holds exactly the tools, the READMEs, docs and examples.
check() {
  local name=$1 platform=$2 listing=$3 expected
  expected=$(
    {
      echo README.md
      echo "README-$platform.txt"
      documents "$platform"
      for t in "${tools[@]}"; do
        if [ "$platform" = linux ]; then echo "bin/$t"; else echo "$t.exe"; fi
      done
    } | sed "s|^|$name/|" | sort
  )
  if ! diff <(echo "$expected") <(echo "$listing" | grep -v '/$' | sort) >&2; then
    fail "$name: the archive's files differ from the list above (< expected, > found)"
  fi
}
lname=$(basename "$linux")
wname=$(basename "$windows")
check "$lname" linux "$(tar -tzf "$out/$lname.tar.gz")"
check "$wname" windows "$(unzip -Z1 "$out/$wname.zip")"
rm -rf "$linux" "$windows"
log "wrote $out/$lname.tar.gz and $out/$wname.zip"
