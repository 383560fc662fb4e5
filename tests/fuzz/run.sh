#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, ASan + UBSan) and runs them.
#   tests/fuzz/run.sh replay          CI form: every seed and every saved regression input once, then
#                                     a short fuzzing run with a fixed seed (deterministic)
#   tests/fuzz/run.sh long [SECONDS]  each target for SECONDS (default 600) on a corpus kept in
#                                     build/fuzz/corpus/<target>; prints executions and findings
# Crashes, leaks and hangs (over 10 s for one input) fail the run; libFuzzer leaves the input as
# build/fuzz/findings/<target>/crash-* (or leak-*, timeout-*). A fixed one goes into
# tests/fuzz/regressions/<target>/ so that every later replay runs it.
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=${1:-replay}
seconds=${2:-600}
targets=(store_request brotli_decode corrupted_document)
# Fuzzed executions of the CI form per target: a few seconds each (corrupted_document decodes two
# whole documents per execution).
declare -A ci_runs=([store_request]=20000 [brotli_decode]=20000 [corrupted_document]=4000)

CC=clang-14 CXX=clang++-14 cmake -S tests/fuzz -B build/fuzz >/dev/null
cmake --build build/fuzz -j2 >/dev/null

status=0
for target in "${targets[@]}"; do
  bin=build/fuzz/fuzz_$target
  seeds=build/fuzz/seeds/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$findings"
  inputs=("$seeds")
  [ -d "tests/fuzz/regressions/$target" ] && inputs+=("tests/fuzz/regressions/$target")
  common=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1)
  case "$mode" in
    replay)
      log=build/fuzz/$target.log
      # New inputs go to a scratch folder that each run starts empty: the seeds stay as built.
      scratch=build/fuzz/scratch/$target
      rm -rf "$scratch" && mkdir -p "$scratch"
      if "$bin" "${common[@]}" -runs=0 "${inputs[@]}" >"$log" 2>&1 &&
         "$bin" "${common[@]}" -seed=1 -runs="${ci_runs[$target]}" -max_len=4096 "$scratch" "${inputs[@]}" >>"$log" 2>&1; then
        echo "fuzz $target: $(find "${inputs[@]}" -type f | wc -l) inputs replayed, $(grep -m1 -o 'number_of_executed_units: [0-9]*' <(tac "$log") | cut -d' ' -f2) fuzzed executions, no finding"
      else
        echo "fuzz $target: FAILED (see $log)"; tail -30 "$log"; status=1
      fi ;;
    long)
      corpus=build/fuzz/corpus/$target
      mkdir -p "$corpus"
      echo "== $target, $seconds s"
      "$bin" "${common[@]}" -max_total_time="$seconds" "$corpus" "${inputs[@]}" 2>&1 |
        grep -E '^stat::|^#[0-9]+ +DONE|ERROR|SUMMARY|expectation failed|Test unit written' || true
      [ -z "$(ls -A "$findings")" ] || { echo "findings in $findings"; status=1; } ;;
    *) echo "usage: tests/fuzz/run.sh replay | long [SECONDS]" >&2; exit 2 ;;
  esac
done
exit $status
