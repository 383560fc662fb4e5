#!/usr/bin/env bash
# Starts a virtual X display and becomes its server. The server picks a free display number itself
# (-displayfd), so any number of displays, the project's or anyone else's, start at once without
# racing for a number, and prints it on the first line of its output once it accepts clients.
#   scripts/xvfb.sh [WIDTHxHEIGHT [Xvfb options...]]     (default 1600x1000; end it with SIGTERM)
# From bash:  coproc XVFB { exec scripts/xvfb.sh 2>/dev/null; }; read -r n <&"${XVFB[0]}"; DISPLAY=:$n ...; kill "$XVFB_PID"
set -euo pipefail
size=${1:-1600x1000}
shift || true
# -noreset: by default Xvfb resets when its last client leaves and drops every client that connects
# during the reset, so a program starting while another polls for its window could find no display.
exec Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp -noreset "$@"
