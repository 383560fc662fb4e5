#!/usr/bin/env bash
# Builds everything and runs every test suite through CTest, three at a time: the unit tests (in the
# release build, and under ASan+UBSan in a build of their own), clang-tidy, the packaging checks with
# lintian, a fuzz corpus replay, the page suite in Chromium and the real host under Xvfb.
# One suite alone: README, "Running one suite".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run test
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

cmake --workflow --preset test
