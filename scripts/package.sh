#!/usr/bin/env bash
# Builds the release host and the Debian package build/package/aroven-vimora_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run package
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset package
rm -rf build/package/_CPack_Packages
ls build/package/*.deb
