#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy, findings as errors) over the host's own sources.
#   Usage: scripts/check-tidy.sh [tree]      tree: where to configure, default build/tidy
# Each target's sources are checked as the one unity file of a tree configured for this alone
# (nothing is compiled): the GTK and WebKit headers, which take most of clang-tidy's time, are then
# parsed and matched once a target instead of once a file, for the same findings as file by file.
# The unity files lie in the build tree, where clang-tidy would not look for .clang-tidy, so it is
# given. The line filter keeps the findings in our sources and drops the unity files' own #include
# lines (of .cpp files, which a source of ours may never have).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(realpath -m "${1:-build/tidy}")
cmake --preset test -B "$tree" -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 >/dev/null
# The unit tests and the generated embedding of dist/ (data, and by far the largest) are left out.
# The release host's unity file is gtk_run.cpp alone, which the automation host's holds too, with
# the automation code beside it (the two differ in one constant otherwise): parsing WebKit's headers
# for it a third time is left out, and the release host's other source is checked on its own.
targets='vimora-embed|vimora_core|vimora_shell_linux|vimora_shell_gtk|vimora_entry|aroven-vimora-automation'
run-clang-tidy-14 -p "$tree" -quiet -j"$(nproc)" -config="$(cat .clang-tidy)" -line-filter='[{"name":".cpp"},{"name":".hpp"}]' \
  "$tree/CMakeFiles/($targets)\.dir/Unity/.*\.cxx$" '/src/lib/shell/gtk/gtk_release_environment\.cpp$'
