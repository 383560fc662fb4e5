#!/usr/bin/env bash
# Builds the release host and launches it. With no display, starts a virtual one and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVIMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target aroven-vimora

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  num=99
  while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
  echo "run: no display is set; starting a virtual display (Xvfb :$num). The window is not visible on a screen."
  Xvfb ":$num" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$num" ] && break; sleep 0.1; done
  export DISPLAY=":$num"
fi
build/release/aroven-vimora
