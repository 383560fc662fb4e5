#!/usr/bin/env bash
# Builds everything and runs every test suite: unit tests (release and ASan+UBSan),
# the page suite in Chromium, and the real host under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run test
jobs=$(nproc)

echo "== npm packages for the browser suites"
npm ci --no-audit --no-fund --loglevel=error

echo "== release build and unit tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVIMORA_WERROR=ON -DVIMORA_BUILD_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure

echo "== packaging: icons, desktop entry, metainfo, Windows resources, the .deb"
tests/packaging/run.sh build/release

echo "== ASan+UBSan unit tests"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVIMORA_SANITIZE=ON -DVIMORA_WERROR=ON -DVIMORA_BUILD_TESTS=ON >/dev/null
cmake --build build/asan -j"$jobs" --target vimora_unit_tests
ctest --test-dir build/asan --output-on-failure -L unit

echo "== fuzz targets (clang 14, ASan+UBSan): corpus replay"
tests/fuzz/run.sh replay

echo "== automation build of the host (drivable through WebKitWebDriver)"
cmake -S . -B build/automation -DCMAKE_BUILD_TYPE=Release -DVIMORA_AUTOMATION=ON -DVIMORA_WERROR=ON >/dev/null
cmake --build build/automation -j"$jobs" --target aroven-vimora

echo "== page suite (Chromium)"
node --test --test-reporter=spec --test-reporter-destination=stdout tests/page/

echo "== real host suite (WebKitGTK under Xvfb)"
VIMORA_RELEASE_BIN="$PWD/build/release/aroven-vimora" \
VIMORA_AUTOMATION_BIN="$PWD/build/automation/aroven-vimora" \
  node --test --test-concurrency=1 --test-reporter=spec --test-reporter-destination=stdout tests/host/
