#!/usr/bin/env bash
# The long forms of the reliability proofs, whose figures are recorded in tests/RELIABILITY.md.
# Expects the builds of scripts/test.sh (build/test, with its automation host) and npm packages.
#   tests/reliability/run-long.sh [soak|fuzz|durability|rss|hints]...   (default: all, ~1 h 40 min)
# Logs go to build/reliability/<name>.log.
set -euo pipefail
cd "$(dirname "$0")/../.."
export VIMORA_RELEASE_BIN="${VIMORA_RELEASE_BIN:-$PWD/build/test/aroven-vimora}"
export VIMORA_AUTOMATION_BIN="${VIMORA_AUTOMATION_BIN:-$PWD/build/test/automation/aroven-vimora}"
mkdir -p build/reliability
status=0
for part in "${@:-soak fuzz durability rss hints}"; do
  for name in $part; do
    log=build/reliability/$name.log
    echo "== $name → $log"
    case "$name" in
      # 24 simulated hours on each of the seven pages, in Chromium under the controlled clock.
      soak) VIMORA_SOAK_HOURS=24 scripts/node.sh --test --test-reporter=spec tests/page-soak/soak.test.mjs ;;
      # Each libFuzzer target for 10 minutes.
      fuzz) tests/fuzz/run.sh long 600 ;;
      # 50 fast quits with a group kill, 10 group SIGTERMs right after the saves, and 10 group
      # SIGKILLs one second after them (a bet on the engine's commit delay, run here only).
      durability) VIMORA_DURABILITY_RUNS=50 VIMORA_KILL_RUNS=10 VIMORA_TERM_RUNS=10 \
          scripts/node.sh --test --test-reporter=spec tests/host/durability.test.mjs ;;
      # 10 real minutes on the dashboard of the release build; summed RSS growth at most 5 MiB.
      rss) scripts/node.sh tests/reliability/rss-soak.mjs 600 ;;
      # Link hints written by page script open no socket: the engine's behaviour, not the host's.
      hints) scripts/node.sh --test --test-reporter=spec tests/reliability/link-hints.test.mjs ;;
      *) echo "unknown part '$name'" >&2; exit 2 ;;
    esac > "$log" 2>&1 || { status=1; echo "   FAILED"; }
    grep -E '^# (pass|fail) |^ℹ (pass|fail|todo) |^# [a-z]+ +\||^ℹ .* runs kept|^stat::number_of_executed_units|^== |summed|rss-soak:' "$log" || true
  done
done
exit $status
