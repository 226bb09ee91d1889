#!/usr/bin/env bash
# Counts the instructions of each tool under callgrind against bench_floor, which reads
# the image and writes as many bytes as the tool did (and, for modder, saves the image
# durably as modder does), and prints each ratio with its budget. Instruction counts do
# not depend on the machine's load, so one run of each is enough.
#
#   bash bench/callgrind_ratios.sh              # the tools in build/ (or $BUILD_DIR)
#   BIN_DIR=/tmp/old bash bench/callgrind_ratios.sh   # tools copied out of an older build
#
# Two images: the game-like image of the tests, read and saved with --game_engine, and
# the built-in sample image. modder saves each image's whole music text (scorelist's
# output) back into it, once with --minloglevel=1 and once with every INFO line on
# standard error. Budgets: modder --minloglevel=1 at most 2.5x the floor, with every INFO
# line 4x; scorelist, tonelist and rollcall 2x. The exit status is 2 when one is missed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
command -v valgrind >/dev/null || { echo "callgrind_ratios: needs valgrind" >&2; exit 1; }

# The programs, from $BIN_DIR when given (all in one folder), else from the build.
if [ -n "${BIN_DIR:-}" ]; then
  bin() { echo "$BIN_DIR/$1"; }
else
  declare -A where=([make_sample_rom]=testing [bench_floor]=bench [modder]=tools/modder
                    [scorelist]=tools/scorelist [tonelist]=tools/tonelist
                    [rollcall]=tools/rollcall)
  bin() { echo "$build/${where[$1]}/$1"; }
  for b in make_sample_rom bench_floor modder scorelist tonelist rollcall; do
    if [ ! -x "$(bin "$b")" ]; then
      BUILD_DIR=$build TARGETS="make_sample_rom bench_floor modder scorelist tonelist rollcall" \
        bash "$top/scripts/build.sh"
      break
    fi
  done
fi

. "$top/bench/setup.sh"
bench_work callgrind

# instructions NAME COMMAND...: runs the command under callgrind, its output in
# $work/NAME.out and .err, and prints the number of instructions it ran.
instructions() {
  local name=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.cg" --log-file="$work/$name.vg" \
    "$@" > "$work/$name.out" 2> "$work/$name.err" || true
  sed -n 's/^summary: *//p' "$work/$name.cg"
}

status=0
# measure IMAGE NAME BUDGET [--save] COMMAND...: the tool's count, its floor's count for
# the same bytes written, and one line of the table.
measure() {
  local image=$1 name=$2 budget=$3
  shift 3
  local save=()
  if [ "$1" = "--save" ]; then
    save=(--output "$work/${name//[\/ ]/_}.floor.nes")
    shift
  fi
  local tool floor out err ratio verdict file=${name//[\/ ]/_}
  tool=$(instructions "$file" "$@")
  out=$(stat -c %s "$work/$file.out")
  err=$(stat -c %s "$work/$file.err")
  floor=$(instructions "$file.floor" "$(bin bench_floor)" "$image" --stdout "$out" \
            --stderr "$err" "${save[@]}")
  ratio=$(awk -v t="$tool" -v f="$floor" 'BEGIN { printf "%.2f", t / f }')
  verdict=ok
  if awk -v r="$ratio" -v b="$budget" 'BEGIN { exit !(r > b) }'; then
    verdict=MISSED
    status=2
  fi
  printf '%-24s %12s %12s %7sx %6sx  %s\n' "$name" "$tool" "$floor" "$ratio" "$budget" "$verdict"
}

game=$work/game_like.nes
sample=$work/sample.nes
"$(bin make_sample_rom)" --game_like "$game"
"$(bin make_sample_rom)" "$sample"
"$(bin scorelist)" --rom "$game" --game_engine > "$work/game_like.txt" 2>/dev/null
"$(bin scorelist)" --rom "$sample" > "$work/sample.txt" 2>/dev/null

printf '%-24s %12s %12s %8s %7s\n' command instructions floor ratio budget
for image in game_like sample; do
  rom=$work/$image.nes
  engine=()
  [ "$image" = game_like ] && engine=(--game_engine)
  measure "$rom" "$image/modder quiet" 2.5 --save "$(bin modder)" "$work/$image.txt" --rom "$rom" \
    --output "$work/$image.quiet.nes" --minloglevel=1 "${engine[@]}"
  measure "$rom" "$image/modder info" 4 --save "$(bin modder)" "$work/$image.txt" --rom "$rom" \
    --output "$work/$image.info.nes" "${engine[@]}"
  measure "$rom" "$image/scorelist" 2 "$(bin scorelist)" --rom "$rom" "${engine[@]}"
  measure "$rom" "$image/tonelist" 2 "$(bin tonelist)" "$rom"
  measure "$rom" "$image/rollcall" 2 "$(bin rollcall)" "$rom"
done
exit $status
