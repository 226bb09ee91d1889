#!/usr/bin/env bash
# Installs the build in BUILD into a temporary prefix and runs the installed tools; checks
# their manual pages and bash completion; makes the Debian package and the .tar.gz with
# CPack and checks what they hold.
#   bash packaging/install_test.sh BUILD MAKE_SAMPLE_ROM
set -euo pipefail
build=$1
make_sample_rom=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tools=(modder scorelist tonelist rollcall soundcheck transcribe)
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"

# The files, and nothing else.
expected=$(
  for t in "${tools[@]}"; do
    echo "bin/$t"
    echo "share/man/man1/$t.1.gz"
    echo "share/bash-completion/completions/$t"
  done
  echo share/doc/ostinato/README.md
  echo share/doc/ostinato/music-text.md
  echo share/doc/ostinato/town-waltz.txt
  echo share/doc/ostinato/towntheme.svg
  echo share/doc/ostinato/changelog.gz
  echo share/doc/ostinato/copyright
)
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$(sort <<<"$expected")" ] ||
  fail "installed files differ: $(diff <(sort <<<"$expected") <(echo "$installed") || true)"

# Stripped: no symbol table, no debug information, a few MB at most.
for t in "${tools[@]}"; do
  sections=$(readelf -S -W "$prefix/bin/$t")
  ! grep -qE '\.(symtab|debug_info) ' <<<"$sections" || fail "$t is not stripped"
  size=$(stat -c %s "$prefix/bin/$t")
  [ "$size" -lt 8000000 ] || fail "$t is $size bytes"
done

# The installed tools, found on the PATH, on the sample image.
export PATH="$prefix/bin:$PATH"
"$make_sample_rom" "$tmp/sample.nes"
scorelist --stderrthreshold=2 --rom "$tmp/sample.nes" --song TownTheme >"$tmp/town.txt"
grep -q '^song TownTheme$' "$tmp/town.txt" || fail "scorelist printed no TownTheme"
modder --stderrthreshold=2 "$prefix/share/doc/ostinato/town-waltz.txt" \
  --rom "$tmp/sample.nes" --output - >"$tmp/new.nes"
[ "$(stat -c %s "$tmp/new.nes")" -eq 262160 ] || fail "modder wrote no image"
# (Into files: grep -q in a pipe could end a tool by SIGPIPE, failing the pipeline.)
tonelist --stderrthreshold=2 - <"$tmp/new.nes" >"$tmp/grid.txt"
grep -qE '^00 +r +r ' "$tmp/grid.txt" || fail "tonelist printed no grid"
rollcall "$tmp/new.nes" >"$tmp/credits.txt" 2>/dev/null
[ -s "$tmp/credits.txt" ] || fail "rollcall printed nothing"
soundcheck --stderrthreshold=2 --rom "$tmp/new.nes" --song TownTheme --wav - >"$tmp/town.wav"
[ "$(head -c 4 "$tmp/town.wav")" = RIFF ] || fail "soundcheck wrote no WAV"
version=$(modder --version)
version=${version%%$'\n'*}
[[ $version == "modder (ostinato) "[0-9]* ]] || fail "modder --version: $version"

# Manual pages: valid for man (groff warns of nothing), with the sections a user looks for.
for t in "${tools[@]}"; do
  page="$prefix/share/man/man1/$t.1.gz"
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1 || true)
  [ -z "$warnings" ] || fail "$t.1: $warnings"
  text=$(zcat "$page")
  for section in NAME SYNOPSIS EXAMPLES "EXIT STATUS"; do
    grep -q "^\.SH $section\$" <<<"$text" || fail "$t.1 has no $section"
  done
done

# The installed documents link each other where they are, and the manual pages name the
# documents' folder of this prefix.
docs=$prefix/share/doc/ostinato
for doc in README.md music-text.md; do
  links=$(grep -oE '\]\([^)#]+' "$docs/$doc" | sed 's/^](//' | grep -vE '^[a-z]+:' || true)
  [ -n "$links" ] || fail "$doc links nothing"
  while read -r link; do
    [ -e "$docs/$link" ] || fail "$doc links $link, which is not installed beside it"
  done <<<"$links"
done
zcat "$prefix/share/man/man1/modder.1.gz" | grep -qF "$docs/music-text.md" ||
  fail "modder.1 does not name $docs/music-text.md"
! zcat "$prefix"/share/man/man1/*.1.gz | grep -F /usr/share/doc ||
  fail "a manual page names /usr/share/doc outside /usr"

# Bash completion: the song names after --song are the 25 that scorelist prints, and the
# flags of each tool are those its --help lists.
songs=$(scorelist --stderrthreshold=2 --rom "$tmp/sample.nes" | sed -n 's/^song //p' | sort)
[ "$(wc -l <<<"$songs")" -eq 25 ] || fail "scorelist printed $(wc -l <<<"$songs") songs"
complete_words() {  # complete_words WORD...: what completing the last word offers
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
           _ostinato_complete; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$prefix/share/bash-completion/completions/scorelist" "$@"
}
[ "$(complete_words soundcheck --song '' | sort)" = "$songs" ] ||
  fail "completion after --song: $(complete_words soundcheck --song '' | tr '\n' ' ')"
[ "$(complete_words scorelist --song = Town)" = $'TownIntro\nTownTheme\nTownItemFanfare' ] ||
  fail "completion after --song=Town"
for t in "${tools[@]}"; do
  listed=$("$t" --help | sed -n 's/^    \(--[a-z_]*\) (.*/\1/p' | sort) ||
    fail "$t --help failed"
  offered=$(complete_words "$t" -- |
    grep -vE '^--(help|helpfull|version|stderrthreshold=|minloglevel=)$' | sort || true)
  [ "$listed" = "$offered" ] || fail "$t: --help lists [$listed], completion offers [$offered]"
done
[ "$(complete_words rollcall -)" = "$(complete_words tonelist -)" ] ||
  fail "rollcall and tonelist take different flags"
[ "$(complete_words modder --patch_format = b)" = "bps" ] ||
  fail "completion after --patch_format=b"

# The packages, made from the same install.
cpack --config "$build/CPackConfig.cmake" -B "$tmp/packages" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$tmp"/packages/ostinato_*.deb)
tgz=$(ls "$tmp"/packages/ostinato-*.tar.gz)
deb_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort)
[ "$deb_files" = "$(sort <<<"$expected")" ] ||
  fail "the .deb holds: $deb_files"
for library in libsndfile1 libgme0; do
  [[ $(dpkg-deb -f "$deb" Depends) == *"$library"* ]] ||
    fail "the .deb does not depend on $library"
done
# Debian's own checks: no errors (a warning would be worth a look, but does not fail).
lintian_log=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian: $lintian_log"
tgz_files=$(tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
[ "$tgz_files" = "$(sort <<<"$expected")" ] || fail "the .tar.gz holds: $tgz_files"
echo "install_test: $(wc -l <<<"$expected") files installed;" \
  "$(basename "$deb") and $(basename "$tgz") checked"
