#!/usr/bin/env bash
# Turns the INFO lines that are logged only when INFO is at the minimum level,
#   LOG_IF(INFO, info_logged()) << ...          and   LOG_IF(INFO, <cond> && info_logged()) << ...
# into the library's own INFO lines (ostinato/image/logging.h), which a tool writes to
# standard error directly,
#   OSTINATO_INFO << ...                        and   OSTINATO_INFO_IF(<cond>) << ...
# in every C++ source but the tests under ostinato/ and tools/ (or the files or folders
# given; the tests of info_logged itself keep LOG_IF). Running it
# again changes nothing; it prints the files it changed and the count of what is left.
#
#   bash scripts/convert_info_logging.sh
#   bash scripts/convert_info_logging.sh ostinato/music
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
[ $# -gt 0 ] || set -- ostinato tools
mapfile -t files < <(grep -rlE --include='*.cc' --include='*.h' --exclude='*_test.cc' \
  'LOG_IF\(INFO, *([^;]*&& *)?info_logged\(\)\)' "$@" || true)
for f in "${files[@]}"; do
  sed -i -E \
    -e 's/LOG_IF\(INFO, *info_logged\(\)\)/OSTINATO_INFO/g' \
    -e 's/LOG_IF\(INFO, *([^;]*[^ ]) *&& *info_logged\(\)\)/OSTINATO_INFO_IF(\1)/g' "$f"
  echo "converted $f"
done
left=$(grep -rE --include='*.cc' --include='*.h' --exclude='*_test.cc' 'LOG_IF\(INFO, *[^;]*info_logged\(\)' "$@" |
       grep -c . || true)
echo "convert_info_logging: ${#files[@]} files converted, $left LOG_IF(INFO, ...info_logged()) left"
