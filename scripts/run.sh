#!/usr/bin/env bash
# Builds the release host and launches it. With no display, starts a virtual one and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset release >/dev/null
cmake --build --preset release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  coproc XVFB { exec scripts/xvfb.sh 1600x1000 2>/dev/null; }
  trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
  read -r -t 30 num <&"${XVFB[0]}" || { echo "run: the virtual display (Xvfb) did not start" >&2; exit 1; }
  echo "run: no display is set; starting a virtual display (Xvfb :$num). The window is not visible on a screen."
  export DISPLAY=":$num"
fi
build/release/aroven-vimora
