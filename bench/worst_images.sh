#!/usr/bin/env bash
# Times every tool, with every INFO line on standard error, on the worst images that the
# music bank takes: the built-in sample image, and the game-like image with --game_engine
# (whose tables move to free room), each with one song of as many patterns of long
# channels as fit (each channel 56 notes: a pattern's four channels lie within the 255
# bytes that the one-byte offsets of its metadata reach), saved by modder itself. Figures through bench_measure, not tests: nothing here
# fails on a slow machine.
#
#   bash bench/worst_images.sh              # the tools in build/ (or $BUILD_DIR)
#   RUNS=5 bash bench/worst_images.sh       # runs per command (default 3)
#
# The most patterns that modder saves is found by bisection first; the image with them is
# the worst one of its kind. Each tool then reads it: modder saves its whole text back, scorelist,
# tonelist and rollcall print it, and soundcheck writes the song as MIDI and as a
# synthesized WAV.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
. "$top/bench/setup.sh"
bench_programs testing/make_sample_rom tools/scorelist/scorelist tools/modder/modder \
  tools/tonelist/tonelist tools/rollcall/rollcall tools/soundcheck/soundcheck \
  bench/bench_measure
bench_work worst
"$build/testing/make_sample_rom" "$work/sample.nes"
"$build/testing/make_sample_rom" --game_like "$work/game_like.nes"

# text PATTERNS: TownTheme with that many patterns, channels 0 to 2 each 56 notes of 8
# pitches, channel 3 56 noise hits (x), which the game's noise channel plays as written.
text() {
  awk -v n="$1" 'BEGIN {
    line = ""
    hits = "x.8"
    for (i = 0; i < 7; ++i) line = line (i == 0 ? "C4.8 " : "C4 ") "D4 E4 F4 G4 A4 B4 C5 "
    for (i = 1; i < 56; ++i) hits = hits " x"
    print "song TownTheme"
    for (p = 0; p < n; ++p) {
      print "pattern 0x18"
      for (c = 0; c < 3; ++c) print line
      print hits
    }
    printf "sequence"
    for (p = 1; p <= n; ++p) printf " %d", p
    print ""
  }'
}
# fits IMAGE PATTERNS [FLAG]: whether modder saves that many patterns into the image.
fits() {
  text "$2" > "$work/try.txt"
  "$build/tools/modder/modder" "$work/try.txt" --rom "$work/$1.nes" \
    --output "$work/try.nes" --minloglevel=1 ${3:-} 2>/dev/null
}

for image in sample game_like; do
  flag=
  [ "$image" = game_like ] && flag=--game_engine
  low=1
  high=512
  fits "$image" "$low" "$flag" || { echo "worst_images: not even one pattern fits" >&2; exit 1; }
  while [ $((high - low)) -gt 1 ]; do
    mid=$(((low + high) / 2))
    if fits "$image" "$mid" "$flag"; then low=$mid; else high=$mid; fi
  done
  rom=$work/$image.worst.nes
  text "$low" > "$work/worst.txt"
  "$build/tools/modder/modder" "$work/worst.txt" --rom "$work/$image.nes" --output "$rom" \
    $flag 2>/dev/null
  "$build/tools/scorelist/scorelist" --rom "$rom" $flag > "$work/worst_all.txt" 2>/dev/null
  echo "worst $image image${flag:+ ($flag)}: TownTheme of $low patterns, $((low * 4 * 56)) notes"

  args=(label="modder" err="$work/modder.err" "$build/tools/modder/modder"
        "$work/worst_all.txt" --rom "$rom" --output "$work/out.nes" $flag :::
        label="scorelist" out="$work/scorelist.out" err="$work/scorelist.err"
        "$build/tools/scorelist/scorelist" --rom "$rom" $flag :::
        label="tonelist" out="$work/tonelist.out" err="$work/tonelist.err"
        "$build/tools/tonelist/tonelist" "$rom" :::
        label="rollcall" out="$work/rollcall.out" err="$work/rollcall.err"
        "$build/tools/rollcall/rollcall" "$rom" :::
        label="soundcheck" err="$work/soundcheck.err" "$build/tools/soundcheck/soundcheck"
        --rom "$rom" --song TownTheme --midi "$work/out.mid" --wav "$work/out.wav" $flag)
  "$build/bench/bench_measure" --runs "${RUNS:-3}" --warmup 0 "${args[@]}"
  for tool in modder scorelist tonelist rollcall soundcheck; do
    printf '%-10s %8s lines on standard error\n' "$tool" "$(wc -l < "$work/$tool.err")"
  done
done
