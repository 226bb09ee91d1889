#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the tools on the built-in sample image: prints
# a song, changes it with the example music text, and prints it again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/build.sh"
tools="$build/tools"
out="$top/out"
mkdir -p "$out"

"$build/testing/make_sample_rom" "$out/sample.nes"
echo "== wrote out/sample.nes, a synthetic image with 25 short original tunes"
echo
echo "== scorelist --rom out/sample.nes --song TownTheme"
"$tools/scorelist/scorelist" --stderrthreshold=1 --rom "$out/sample.nes" --song TownTheme
echo "== modder examples/town-waltz.txt --rom out/sample.nes --output out/sample-modded.nes"
# modder logs every step (loading, parsing, writing) to standard error; keep the log and
# show the lines about the music text.
(cd "$top" && "$tools/modder/modder" examples/town-waltz.txt \
  --rom out/sample.nes --output out/sample-modded.nes 2> out/modder.log)
grep -E '\] (Parsing data|Clearing song|Transpose set|Added pattern|Sequence set|Parsed |Found [0-9]+ unique)' \
  "$out/modder.log" | sed 's/^.*\] /  /'
echo "   (the whole log is in out/modder.log)"
echo
echo "== scorelist --rom out/sample-modded.nes --song TownTheme"
"$tools/scorelist/scorelist" --stderrthreshold=1 --rom "$out/sample-modded.nes" --song TownTheme
echo "== tonelist out/sample-modded.nes"
"$tools/tonelist/tonelist" --stderrthreshold=1 "$out/sample-modded.nes"
if [ -x "$tools/rollcall/rollcall" ]; then
  echo "== rollcall out/sample-modded.nes"
  "$tools/rollcall/rollcall" "$out/sample-modded.nes" 2>/dev/null
fi
echo
echo "== soundcheck --rom out/sample-modded.nes --song TownTheme --wav out/TownTheme.wav"
# The changed song, heard without an emulator: as MIDI and as WAV.
"$tools/soundcheck/soundcheck" --stderrthreshold=1 --rom "$out/sample-modded.nes" \
  --song TownTheme --midi "$out/TownTheme.mid" --wav "$out/TownTheme.wav"
echo "   wrote out/TownTheme.wav and out/TownTheme.mid; listen with: aplay out/TownTheme.wav"
echo
echo "== soundcheck --rom out/sample-modded.nes --song TownTheme --svg out/TownTheme.svg --against out/sample.nes"
# The change seen: the waltz drawn over the sample's own TownTheme, what differs marked.
"$tools/soundcheck/soundcheck" --stderrthreshold=1 --rom "$out/sample-modded.nes" \
  --song TownTheme --svg "$out/TownTheme.svg" --against "$out/sample.nes"
echo "   wrote out/TownTheme.svg; open it in a browser"
