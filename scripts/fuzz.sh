#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $BUILD_DIR) and runs each for
# SECONDS (default 60) from its seed corpus in fuzz/corpus/<target>/, after running the
# inputs of past findings kept in fuzz/findings/.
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
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTINATO_FUZZ=ON -DOSTINATO_BENCHMARKS=OFF >/dev/null
else
  cmake "$build" >/dev/null  # picks up new targets
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/findings"
status=0
for t in "${targets[@]}"; do
  # Inputs of past findings, kept in fuzz/findings/<target>-*, must run clean first.
  shopt -s nullglob
  kept=("$top/fuzz/findings/$t"-*)
  shopt -u nullglob
  if [ ${#kept[@]} -gt 0 ] && ! "$build/fuzz/$t" "${kept[@]}" >"$build/$t.kept.log" 2>&1; then
    echo "fuzz: $t: a kept finding fails again; see $build/$t.kept.log"
    status=1
  fi
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  log="$build/$t.log"
  set +e
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$corpus" "$top/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ $rc -eq 0 ]; then
    echo "fuzz: $t: ${runs:-?} executions in ${seconds} s, no findings"
  else
    echo "fuzz: $t: FINDING (exit status $rc) after ${runs:-?} executions; see $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz:|.*runtime error|artifact_prefix|Test unit written)' \
      "$log" | head -n 20 || true
    status=1
  fi
done
exit $status
