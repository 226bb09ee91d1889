#!/usr/bin/env bash
# fetch-source.sh PACKAGE DEST [SUITE]: unpacks the source of Debian's PACKAGE, as in the
# release SUITE (default: the machine's own), into the folder DEST, replacing it. apt-get
# gets it through a sources list, list folder and cache of our own inside .cache/, so the
# machine's apt configuration never changes; apt checks the package's hashes against the
# signed release files before unpacking it. Needs dpkg-dev (dpkg-source) and xz-utils.
set -euo pipefail
[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: fetch-source.sh PACKAGE DEST [SUITE]" >&2; exit 2; }
package=$1
dest=$2
suite=${3:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/.cache/apt-$package"

rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/etc" "$work/src"
trap 'rm -rf "$work"' EXIT
uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$uri" ] || uri=http://deb.debian.org/debian
cat > "$work/etc/source.sources" <<SOURCES
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_opts=(
  -o "Dir::Etc::sourcelist=-"
  -o "Dir::Etc::sourceparts=$work/etc"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "Debug::NoLocking=1"
)
apt-get -qq "${apt_opts[@]}" update
(cd "$work/src" && apt-get -qq "${apt_opts[@]}" source "$package" >/dev/null 2>&1) || {
  echo "fetch-source: apt-get source $package failed" >&2
  exit 1
}
dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$dir" ] && [ -f "$dir/debian/changelog" ] || {
  echo "fetch-source: could not unpack the source of $package" >&2
  exit 1
}
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$dir" "$dest"
