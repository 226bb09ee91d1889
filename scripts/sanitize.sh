#!/usr/bin/env bash
# Builds the library, the tools and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $BUILD_DIR) and runs the whole test
# suite there. Any sanitizer report stops the program that made it and fails its test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-asan}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# clang: GCC 12 with -fsanitize=undefined rejects a constant expression in Abseil's hash
# tables.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
bash "$top/scripts/setup.sh" --clang
# Line tables are all that the reports need (file and line of every frame), and cost less
# to build than full debugging information.
CC=clang CXX=clang++ BUILD_DIR=$build bash "$top/scripts/build.sh" -DOSTINATO_SANITIZE=ON \
  -DOSTINATO_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
