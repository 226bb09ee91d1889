#!/usr/bin/env bash
# A long fuzzing campaign: builds the fuzz targets with UndefinedBehaviorSanitizer alone
# into build-fuzz-ubsan/ (1.1 to 2 times faster than with AddressSanitizer too), runs each
# TARGET for SECONDS in fork mode, JOBS workers (default: half the CPUs), which goes on
# after a finding and keeps every finding's input, then replays the whole corpus under the
# default build of scripts/fuzz.sh (build-fuzz/, AddressSanitizer and UBSan), which finds
# the memory faults that UBSan alone does not see.
#
#   bash scripts/fuzz_campaign.sh SECONDS [TARGET...]      # e.g. 14400 for four hours
#   RUNS=10000000 JOBS=2 bash scripts/fuzz_campaign.sh 3600 music_text_fuzzer
#
# With RUNS, a target stops after that many executions if SECONDS have not passed first.
# The targets run from a copy of the binaries made when the campaign starts (in
# build-fuzz-ubsan/campaign.<pid>/, removed at the end), so that building again while a
# campaign runs does not change what its workers run; several campaigns of different
# targets can run at once.
#
# The corpus is the one scripts/fuzz.sh grows, build-fuzz/corpus/<target>/, so campaigns
# and short runs go on from each other. Findings go to build-fuzz/findings/<target>-*
# (from the campaign) and are named in the summary; the logs are
# build-fuzz/<target>.campaign.<pid>.log and .replay.<pid>.log, one pair a campaign, so
# that the summary of one never reads another's. Ends with status 1 when there was a finding.
set -euo pipefail
# Read whole before it runs (a brace group), so that editing this file during a campaign
# does not change what the running one does next.
{
top=$(cd "$(dirname "$0")/.." && pwd)
fast=${UBSAN_BUILD_DIR:-$top/build-fuzz-ubsan}
full=${BUILD_DIR:-$top/build-fuzz}
seconds=${1:?usage: fuzz_campaign.sh SECONDS [TARGET...]}
shift
jobs=${JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}
runs=${RUNS:--1}
all=(note_text_fuzzer rom_decode_fuzzer rom_fuzzer music_text_fuzzer patch_fuzzer
     midi_file_fuzzer)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

bash "$top/scripts/setup.sh" --clang
configure() {  # configure FOLDER SANITIZERS
  if [ ! -f "$1/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOSTINATO_FUZZ=ON -DOSTINATO_FUZZ_SANITIZERS="$2" -DOSTINATO_BENCHMARKS=OFF >/dev/null
  else
    cmake "$1" >/dev/null
  fi
  cmake --build "$1" -j "$(nproc)" --target "${targets[@]}" make_seeds >/dev/null
}
configure "$fast" undefined
configure "$full" address,undefined

# The binaries this campaign runs, copied so that a build during the campaign leaves them be.
bin="$fast/campaign.$$"
mkdir -p "$bin"
trap 'rm -rf "$bin"' EXIT
for t in "${targets[@]}"; do
  cp "$fast/fuzz/$t" "$bin/$t"
  cp "$full/fuzz/$t" "$bin/$t.asan"
done

seeds="$full/seeds"
rm -rf "$seeds"  # no seed of an earlier make_seeds stays
mkdir -p "$seeds/rom_fuzzer" "$seeds/rom_decode_fuzzer" "$full/findings"
"$full/fuzz/make_seeds" "$seeds"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

status=0
for t in "${targets[@]}"; do
  corpus="$full/corpus/$t"
  mkdir -p "$corpus"
  options=()
  [ -f "$top/fuzz/$t.dict" ] && options+=("-dict=$top/fuzz/$t.dict")
  folders=("$corpus")
  [ -d "$top/fuzz/corpus/$t" ] && folders+=("$top/fuzz/corpus/$t")
  case $t in
    rom_fuzzer | rom_decode_fuzzer)
      options+=("-max_len=$(stat -c %s "$seeds/$t/sample")")
      folders+=("$seeds/$t")
      ;;
  esac
  log="$full/$t.campaign.$$.log"
  before=$(find "$full/findings" -name "$t-*" | wc -l)
  # -reload=0: a worker does not read back and run again the inputs it has just written.
  set +e
  "$bin/$t" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -reload=0 \
    -print_final_stats=1 \
    -artifact_prefix="$full/findings/$t-" "${options[@]}" "${folders[@]}" >"$log" 2>&1
  set -e
  done_runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$log" | tail -n 1)
  took=$(sed -n 's/^INFO: exiting: .* time: \([0-9]*\)s$/\1/p' "$log" | tail -n 1)
  found=$(( $(find "$full/findings" -name "$t-*" | wc -l) - before ))
  echo "fuzz_campaign: $t: ${done_runs:-?} executions in ${took:-?} s with UBSan, $found findings" \
       "(log: $log)"
  [ "$found" -eq 0 ] || status=1
  # The corpus again under AddressSanitizer: each input once.
  replay="$full/$t.replay.$$.log"
  if "$bin/$t.asan" -runs=0 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$full/findings/$t-" "${options[@]}" "$corpus" >"$replay" 2>&1; then
    echo "fuzz_campaign: $t: $(ls "$corpus" | wc -l) corpus inputs replayed under ASan, clean"
  else
    echo "fuzz_campaign: $t: FINDING on replaying the corpus under ASan; see $replay"
    status=1
  fi
done
exit $status
}
