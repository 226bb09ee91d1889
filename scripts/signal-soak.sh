#!/usr/bin/env bash
# Saves the sample image with modder again and again, each sent TERM, INT or HUP at a
# random moment, and checks that the exit status tells the truth: 0 only with the new
# image in place, the signal's status only with the old file as it was, and never a
# temporary file left. The suite runs two seconds of this (bad_input_test); this is the
# long run. Usage: scripts/signal-soak.sh [runs (default 400)] [longest delay in ms (15)]
set -euo pipefail
# Job control: without it a background job ignores INT, as a shell script's jobs do.
set -m
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
runs=${1:-400}
longest=${2:-15}
modder="$build/tools/modder/modder"
[ -x "$modder" ] || { echo "signal-soak: build first ($modder is missing)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/testing/make_sample_rom" "$work/in.nes" >/dev/null 2>&1
printf 'song TownTheme\npattern 0x18\nC4.4 E4 G4 C5\n\n\n\nsequence 1 1\n' >"$work/t.txt"
"$modder" "$work/t.txt" --rom "$work/in.nes" --output "$work/expected.nes" --minloglevel=2
signals=(TERM INT HUP)
completed=0 killed=0
for ((i = 1; i <= runs; i++)); do
  printf 'old' >"$work/out.nes"
  signal=${signals[RANDOM % 3]}
  "$modder" "$work/t.txt" --rom "$work/in.nes" --output "$work/out.nes" --minloglevel=2 &
  pid=$!
  sleep "$(printf '0.%03d' $((RANDOM % longest)))"
  kill -s "$signal" "$pid" 2>/dev/null || true
  status=0
  { wait "$pid"; } 2>/dev/null || status=$?
  if [ "$status" -eq 0 ]; then
    cmp -s "$work/out.nes" "$work/expected.nes" ||
      { echo "run $i: status 0 without the new image" >&2; exit 1; }
    completed=$((completed + 1))
  else
    cmp -s "$work/out.nes" <(printf 'old') ||
      { echo "run $i: status $status ($signal) without the old file" >&2; exit 1; }
    killed=$((killed + 1))
  fi
  left=$(ls "$work" | grep -v -x -e in.nes -e t.txt -e expected.nes -e out.nes || true)
  [ -z "$left" ] || { echo "run $i: left behind: $left" >&2; exit 1; }
done
echo "signal-soak: $runs saves, $completed completed (status 0, new image), $killed ended by" \
     "the signal (old file); nothing left behind"
