# Sourced by the bench scripts after they set $top and $build: the programs they run, and
# the folder they work in.
#
#   . "$top/bench/setup.sh"
#   bench_programs testing/make_sample_rom tools/modder/modder   # built when missing
#   bench_work memory                                            # $work, removed at exit

# bench_programs PATH...: builds the programs at the paths under $build when any of them
# is missing, their targets named by the file names.
bench_programs() {
  local b targets=()
  for b in "$@"; do targets+=("$(basename "$b")"); done
  for b in "$@"; do
    if [ ! -x "$build/$b" ]; then
      BUILD_DIR=$build TARGETS="${targets[*]}" bash "$top/scripts/build.sh"
      return
    fi
  done
}

# bench_work NAME: a new folder $work, in memory where /dev/shm can be written, else in
# /tmp, named after NAME and removed when the script exits.
bench_work() {
  local parent=/tmp
  [ -d /dev/shm ] && [ -w /dev/shm ] && parent=/dev/shm
  work=$(mktemp -d "$parent/ostinato_$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}
