#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy, findings as errors) over the host's own sources, with
# the compile commands of a configured build.   Usage: scripts/check-tidy.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/check-tidy.sh <build dir>}
[ -f "$build/compile_commands.json" ] || { echo "check-tidy: no $build/compile_commands.json; configure first" >&2; exit 2; }
# The generated embedding of dist/ is left out: it is data, and the largest file by far.
run-clang-tidy-14 -p "$build" -quiet -j"$(nproc)" "$PWD/(src|tools)/.*\.cpp$"
