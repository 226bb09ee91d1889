#!/usr/bin/env bash
# Times the four tools on the built-in sample image against bench_floor, a program built
# with the same compiler, flags and libraries that only reads the image and writes as many
# bytes as the tool did (and the image itself, for modder). One table: each command's
# median wall time, median CPU time, peak resident memory, bytes written, and its ratio
# to its floor with the target it must meet.
#
#   bash bench/run_tools.sh            # 30 runs of each, taken in turn
#   RUNS=100 bash bench/run_tools.sh
#
# Builds what is missing into build/ (or $BUILD_DIR). The files go to a folder in /dev/shm
# when there is one, so that the disk adds no noise; it is removed at the end. The exit
# status is 2 when a ratio misses its target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
runs=${RUNS:-30}

bins=(testing/make_sample_rom tools/tonelist/tonelist tools/rollcall/rollcall
      tools/scorelist/scorelist tools/modder/modder bench/bench_floor bench/bench_measure)
for b in "${bins[@]}"; do
  if [ ! -x "$build/$b" ]; then
    BUILD_DIR=$build bash "$top/scripts/build.sh" -DOSTINATO_BENCHMARKS=ON
    break
  fi
done

. "$top/bench/setup.sh"
bench_work bench

rom=$work/sample.nes
music=$work/music.txt
"$build/testing/make_sample_rom" "$rom"
"$build/tools/scorelist/scorelist" --rom "$rom" > "$music" 2>/dev/null

tonelist=("$build/tools/tonelist/tonelist" "$rom")
rollcall=("$build/tools/rollcall/rollcall" "$rom")
scorelist=("$build/tools/scorelist/scorelist" --rom "$rom")
modder_quiet=("$build/tools/modder/modder" "$music" --rom "$rom" --output "$work/quiet.nes"
              --minloglevel=1)
modder_info=("$build/tools/modder/modder" "$music" --rom "$rom" --output "$work/info.nes")

# bytes NAME COMMAND...: runs the command once and sets NAME_out and NAME_err to the
# numbers of bytes it wrote to standard output and standard error.
bytes() {
  local name=$1
  shift
  "$@" > "$work/$name.out" 2> "$work/$name.err"
  printf -v "${name}_out" '%s' "$(stat -c %s "$work/$name.out")"
  printf -v "${name}_err" '%s' "$(stat -c %s "$work/$name.err")"
}
bytes tonelist "${tonelist[@]}"
bytes rollcall "${rollcall[@]}"
bytes scorelist "${scorelist[@]}"
bytes modder_quiet "${modder_quiet[@]}"
bytes modder_info "${modder_info[@]}"

floor=$build/bench/bench_floor
# tool NAME TARGET COMMAND...: the arguments of bench_measure for the tool's floor and the
# tool, both writing to files in the work folder.
tool() {
  local name=$1 target=$2
  shift 2
  local out="${name}_out" err="${name}_err" save=()
  [ "${name#modder}" != "$name" ] && save=(--output "$work/$name.floor.nes")
  args+=(label="floor/$name" out="$work/$name.floor.out" err="$work/$name.floor.err"
         "$floor" "$rom" --stdout "${!out}" --stderr "${!err}" "${save[@]}" :::
         label="$name" base="floor/$name" target="$target"
         out="$work/$name.out" err="$work/$name.err" "$@" :::)
}
args=()
tool tonelist 1.5 "${tonelist[@]}"
tool rollcall 1.5 "${rollcall[@]}"
tool scorelist 1.5 "${scorelist[@]}"
tool modder_quiet 1.5 "${modder_quiet[@]}"
tool modder_info 2 "${modder_info[@]}"
unset 'args[${#args[@]}-1]'  # the last ":::"

echo "Tools against their floors on the sample image ($(nproc) CPUs, load $(cut -d" " -f1-3 /proc/loadavg))"
echo "modder_quiet: --minloglevel=1; modder_info: every INFO line to standard error"
"$build/bench/bench_measure" --runs "$runs" --warmup 3 "${args[@]}"
