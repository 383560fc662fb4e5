#!/usr/bin/env bash
# Refreshes the README's pictures: runs the real-host tour (which saves a picture of each page
# into test-output/screenshots/), then copies them into docs/screenshots/, reduced to 256 colours
# so that the repository stays small. Pictures named as arguments are the only ones copied
# (e.g. 6-chat); with none, all seven. Builds the automation host first (preset automation).
set -euo pipefail
cd "$(dirname "$0")/.."
pictures=("${@:-1-dashboard 2-sos 3-reminders 4-quiz 5-knowledge 6-chat 7-schedule}")
read -r -a pictures <<<"${pictures[*]}"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset automation >/dev/null
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error

for name in "${pictures[@]}"; do rm -f "test-output/screenshots/$name.png"; done
VIMORA_AUTOMATION_BIN="$PWD/build/automation/aroven-vimora" \
  scripts/node.sh --test --test-reporter=spec --test-reporter-destination=stdout tests/host/pages-tour.test.mjs
mkdir -p docs/screenshots
for name in "${pictures[@]}"; do
  convert "test-output/screenshots/$name.png" -strip +dither -colors 256 \
    -define png:compression-level=9 "docs/screenshots/$name.png"
done
ls -l docs/screenshots
