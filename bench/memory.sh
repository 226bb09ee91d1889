#!/usr/bin/env bash
# Peak resident memory and time of modder on large music texts, and of soundcheck on long
# WAVs, through bench_measure (getrusage). Figures, not tests: nothing here fails on a
# slow machine.
#
#   bash bench/memory.sh                  # the tools in build/ (or $BUILD_DIR)
#   SIZES="1 10" bash bench/memory.sh     # text sizes in MB (default 1 10 60)
#   LINE_MB=10 bash bench/memory.sh       # the note line's size in MB (default 60)
#
# The texts: one song of as many patterns as fill SIZE MB, and one note line of LINE_MB
# MB. modder refuses a text of more than 64 MiB as it reads it, before any parsing, so the
# sizes stay below that; a 100 MB text measures the refusal, whose memory is the base's.
# The bank holds none of them, so modder reads and checks each whole and then refuses the
# save (exit status 1, expected here); its memory beyond that of the small sample text
# (the fixed base) is given as a multiple of the text's size. The line's MB/s is its size
# over modder's whole run. soundcheck renders 60 s and 3600 s of TownTheme with the
# game-like image's sound code (--game_engine --seconds).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
sizes=${SIZES:-1 10 60}
line_mb=${LINE_MB:-60}
. "$top/bench/setup.sh"
bench_programs testing/make_sample_rom tools/scorelist/scorelist tools/modder/modder \
  tools/soundcheck/soundcheck bench/bench_measure
bench_work memory
"$build/testing/make_sample_rom" "$work/sample.nes"
"$build/testing/make_sample_rom" --game_like "$work/game_like.nes"
"$build/tools/scorelist/scorelist" --rom "$work/sample.nes" > "$work/sample.txt" 2>/dev/null

pattern='pattern 0x18
C5.4 B4 A4.8
G#4.8 E4
E3.4 A2 E3 G#3
G#3.2 r G#3 r G#3 r G#3 G#3'
pattern_bytes=$(( ${#pattern} + 1 ))
for mb in $sizes; do
  { echo "song TownTheme"
    awk -v p="$pattern" -v n=$(( mb * 1000000 / pattern_bytes )) \
      'BEGIN { for (i = 0; i < n; ++i) print p }'
    echo "sequence 1 2"; } > "$work/text_${mb}mb.txt"
done
{ printf 'song TownTheme\npattern 0x18\n'
  awk -v n=$(( line_mb * 1000000 / 28 )) \
    'BEGIN { for (i = 0; i < n; ++i) printf "C4.4 D4 E4 F4 G4.8 A4 B4 C5 " }'
  printf '\n\n\n\nsequence 1\n'; } > "$work/line.txt"
# A text of 100 MB, more than modder reads.
{ echo "song TownTheme"
  awk -v p="$pattern" -v n=$(( 100 * 1000000 / pattern_bytes )) \
    'BEGIN { for (i = 0; i < n; ++i) print p }'
  echo "sequence 1 2"; } > "$work/text_100mb.txt"

modder() {  # the bench_measure arguments of modder on a text: LABEL TEXT STATUS
  args+=(label="$1" status="$3" "$build/tools/modder/modder" "$2" --rom "$work/sample.nes"
         --output "$work/out.nes" --minloglevel=1 :::)
}
args=()
modder "modder base" "$work/sample.txt" 0
for mb in $sizes; do modder "modder ${mb} MB" "$work/text_${mb}mb.txt" 1; done
modder "modder ${line_mb} MB line" "$work/line.txt" 1
modder "modder 100 MB refused" "$work/text_100mb.txt" 1
for s in 60 3600; do
  args+=(label="soundcheck ${s} s" "$build/tools/soundcheck/soundcheck" --game_engine
         --rom "$work/game_like.nes" --song TownTheme --wav "$work/out.wav" --seconds "$s"
         --minloglevel=1 :::)
done
unset 'args[${#args[@]}-1]'
"$build/bench/bench_measure" --runs "${RUNS:-1}" --warmup 0 "${args[@]}" | tee "$work/table"

# Memory beyond the base per byte of text (MiB per MB), and the line's speed. The labels
# are words of the table's rows: "modder base", "modder 10 MB", "modder 60 MB line".
awk -v line_mb="$line_mb" '
  $1 == "modder" && $2 == "base" { base = $5 }
  $1 == "modder" && $3 == "MB" && $4 != "line" && $4 != "refused" { size[++n] = $2; peak[n] = $6 }
  $1 == "modder" && $4 == "refused" { refused_mb = $2; refused_peak = $7 }
  $1 == "modder" && $4 == "line" { line_ms = $5; line_peak = $7 }
  END {
    for (i = 1; i <= n; ++i) {
      printf "modder %s MB: %.1fx the text beyond the base\n", size[i],
             (peak[i] - base) * 1.048576 / size[i]
    }
    printf "modder %s MB line: %.1fx the text beyond the base, %.1f MB/s\n", line_mb,
           (line_peak - base) * 1.048576 / line_mb, line_mb * 1000 / line_ms
    printf "modder %s MB refused: %.1f MiB peak, the base %.1f MiB\n", refused_mb,
           refused_peak, base
  }' "$work/table"
