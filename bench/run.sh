#!/usr/bin/env bash
# Builds Aroven Vimora (Release, and its automation build for the page tick), the benchmark's own
# programs, then measures and prints the table. Not part of the test command.
# usage: bench/run.sh [--quick] [options of bench/bench.mjs]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run bench
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

# Builds of their own, without the unit tests (and so without GoogleTest): the release host is
# configured as scripts/run.sh does, and the automation build only adds the WebDriver hook.
# VIMORA_RELEASE_BIN and VIMORA_AUTOMATION_BIN, when both are set, name builds made already (e.g. by
# scripts/test.sh) and these two builds are skipped.
if [[ -z "${VIMORA_RELEASE_BIN:-}" || -z "${VIMORA_AUTOMATION_BIN:-}" ]]; then
  echo "== release and automation builds of the host"
  cmake -S . -B build/bench-release -DCMAKE_BUILD_TYPE=Release -DVIMORA_BUILD_TESTS=OFF >/dev/null
  cmake --build build/bench-release -j"$jobs" --target aroven-vimora
  cmake -S . -B build/bench-automation -DCMAKE_BUILD_TYPE=Release -DVIMORA_BUILD_TESTS=OFF \
    -DVIMORA_AUTOMATION=ON >/dev/null
  cmake --build build/bench-automation -j"$jobs" --target aroven-vimora
fi

echo "== engine floor, probe and store benchmark"
cmake -S bench -B build/bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench -j"$jobs"

# The films of the endless animations (which frame rate looks smooth) come from a run of their own:
# node bench/frames.mjs (uses build/automation/aroven-vimora, or VIMORA_AUTOMATION_BIN).
echo "== measuring (a full run takes about 25 minutes on a quiet machine; --quick about 5)"
exec node bench/bench.mjs "$@"
