#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the tools on the built-in sample image.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/build.sh"
out="$top/out"
mkdir -p "$out"
"$build/testing/make_sample_rom" "$out/sample.nes"
echo "== tonelist out/sample.nes"
"$build/tools/tonelist/tonelist" --stderrthreshold=2 "$out/sample.nes"

# Hearing a changed song without an emulator: soundcheck applies the music text first, as
# modder would, and writes the song as MIDI and WAV; the image itself is not written.
cat > "$out/changed_song.txt" <<'TEXT'
song TownTheme
pattern 0x18
C5.2 E5 G5 C6 B5.4 G5
E4.4 G4 D4 F4
C3.4 G3 G3 C3
x.2 r x r x r x x
pattern 0x18
A5.2 G5 F5 E5 D5.4 C5
F4.4 C4 B3 E4
F3.4 C3 G3 C3
x.2 r x r x r x x
sequence 1 2 1 2
TEXT
echo "== soundcheck out/changed_song.txt --rom out/sample.nes --song TownTheme"
"$build/tools/soundcheck/soundcheck" --stderrthreshold=2 "$out/changed_song.txt" \
  --rom "$out/sample.nes" --song TownTheme --midi "$out/TownTheme.mid" --wav "$out/TownTheme.wav"
echo "wrote out/TownTheme.mid and out/TownTheme.wav (listen: aplay out/TownTheme.wav)"
