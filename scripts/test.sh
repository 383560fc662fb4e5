#!/usr/bin/env bash
# Builds everything and runs every test suite through CTest: the unit tests (under ASan+UBSan, then
# in the release build), clang-tidy, the packaging checks with lintian, a fuzz corpus replay, the
# page suite in Chromium and the real host under Xvfb. One suite alone: README, "Running one suite".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run test
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

echo "== unit tests under ASan+UBSan (preset asan)"
cmake --workflow --preset asan
echo "== every suite on the release build (preset test)"
cmake --workflow --preset test
