#!/usr/bin/env bash
# Checks that the C++ sources are laid out as .clang-format says; with --fix, lays them out so.
#   scripts/check-format.sh          list every file clang-format would change, and fail if any
#   scripts/check-format.sh --fix    rewrite those files in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.c' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format-14 -i "${files[@]}"
  exit 0
fi
clang-format-14 --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files laid out as .clang-format says"
