#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $BUILD_DIR) and runs each for
# SECONDS (default 60), as many side by side as there are processors (FUZZ_JOBS), from its
# seeds (fuzz/corpus/<target>/, and for the ROM targets the ones that make_seeds writes
# into build-fuzz/seeds/), with its dictionary (fuzz/<target>.dict) when it has one, after
# running the inputs of past findings kept in fuzz/findings/. scripts/fuzz_campaign.sh
# runs them for hours.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# New inputs go to build-fuzz/corpus/<target>/ (kept between runs, so a later run goes on
# from there); a finding, its input saved as build-fuzz/findings/<target>-*, stops that
# target and makes the script end with status 1 after the others have run. An input that
# runs longer than 10 s counts as a finding (a hang): the slowest images, 25 songs of 255
# patterns of 256-note channels, take about 2.5 s in this instrumented build and 0.06 s
# in a release build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-fuzz}
seconds=${1:-60}
shift || true
all=(note_text_fuzzer rom_decode_fuzzer rom_fuzzer music_text_fuzzer patch_fuzzer
     midi_file_fuzzer)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

bash "$top/scripts/setup.sh" --clang
if [ ! -f "$build/CMakeCache.txt" ]; then
  # Line tables are all that the sanitizers' reports need, at less cost than full
  # debugging information.
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    -DOSTINATO_FUZZ=ON -DOSTINATO_BENCHMARKS=OFF >/dev/null
else
  cmake "$build" >/dev/null  # picks up new targets
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" make_seeds >/dev/null
# The ROM targets' seeds are made from the sample and game-like images at every run, so
# that they follow the images' builders.
seeds="$build/seeds"
rm -rf "$seeds"  # no seed of an earlier make_seeds stays
mkdir -p "$seeds/rom_fuzzer" "$seeds/rom_decode_fuzzer"
"$build/fuzz/make_seeds" "$seeds"

# fuzz_options TARGET: the target's dictionary, and for the ROM targets the size of the
# inputs that are laid over the sample (longer ones are whole files, for kept findings).
fuzz_options() {
  [ -f "$top/fuzz/$1.dict" ] && echo "-dict=$top/fuzz/$1.dict"
  case $1 in
    rom_fuzzer | rom_decode_fuzzer) echo "-max_len=$(stat -c %s "$seeds/$1/sample")" ;;
  esac
}
# seed_folders TARGET: the folders of its seed inputs.
seed_folders() {
  [ -d "$top/fuzz/corpus/$1" ] && echo "$top/fuzz/corpus/$1"
  [ -d "$seeds/$1" ] && echo "$seeds/$1"
  return 0
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/findings"
# run_target TARGET: its kept findings, then SECONDS of fuzzing; prints its summary lines
# and ends with status 1 for a finding.
run_target() {
  local t=$1 status=0
  # Inputs of past findings, kept in fuzz/findings/<target>-*, must run clean first.
  shopt -s nullglob
  local kept=("$top/fuzz/findings/$t"-*)
  shopt -u nullglob
  if [ ${#kept[@]} -gt 0 ] && ! "$build/fuzz/$t" "${kept[@]}" >"$build/$t.kept.log" 2>&1; then
    echo "fuzz: $t: a kept finding fails again; see $build/$t.kept.log"
    status=1
  fi
  local corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  local log="$build/$t.log"
  # Only this run writes its corpus folder: -reload=0 keeps libFuzzer from reading back
  # every second the inputs it has just written there and running them again.
  local rc=0
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -reload=0 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" $(fuzz_options "$t") \
    "$corpus" $(seed_folders "$t") >"$log" 2>&1 || rc=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ $rc -eq 0 ]; then
    echo "fuzz: $t: ${runs:-?} executions in ${seconds} s, no findings"
  else
    echo "fuzz: $t: FINDING (exit status $rc) after ${runs:-?} executions; see $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz:|.*runtime error|artifact_prefix|Test unit written)' \
      "$log" | head -n 20 || true
    status=1
  fi
  return $status
}

# The targets run side by side, one a processor (FUZZ_JOBS), each for its SECONDS; their
# summaries are printed in the order of the targets.
parallel=${FUZZ_JOBS:-$(nproc)}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  rm -f "$build/$t.status"
  { if run_target "$t" >"$build/$t.summary" 2>&1; then echo 0; else echo 1; fi \
      >"$build/$t.status"; } &
done
wait
status=0
for t in "${targets[@]}"; do
  cat "$build/$t.summary"
  [ "$(cat "$build/$t.status" 2>/dev/null)" = 0 ] || status=1
done
exit $status
