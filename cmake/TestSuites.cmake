# Every test suite as a CTest test with a label of its own, so one suite runs alone:
#   ctest --test-dir build/test -L unit | asan | page | host | packaging | fuzz | tidy | format
# The test preset runs three at a time, the costliest first: COST orders them (CTest replaces it
# with the times it measured once a build tree has run them).
# - This tree's own build is a test too (`build`), and the page suite, which needs none of it and is
#   the most processor time of all, starts beside it; the suites that need the build wait for it
#   (FIXTURES_REQUIRED built). The unit tests are registered beside their target in the root
#   CMakeLists.txt.
# - The other builds and checks (ASan, clang-tidy, fuzz, packaging) run beside the page suite at the
#   lowest priority, so that they take mostly the processor time the browser suites leave idle (one
#   run after the other, on one built tree: CTest 474 s, against 563 s with two at a time and all at
#   the same priority).
# - The host suite comes after the page suite (DEPENDS, which orders and requires nothing): beside
#   it, it took more than twice as long as on its own (268 s against 99 to 117 s), its tests waiting
#   for windows, processes and frames that a loaded machine delays.
# Included from the root CMakeLists.txt when the tests are built.

set(_vimora_root "${PROJECT_SOURCE_DIR}")
# Node 20 or newer, the system's or one fetched once from the npm registry into build/node.
set(_vimora_node "${_vimora_root}/scripts/node.sh")
set(_vimora_spec --test-reporter=spec --test-reporter-destination=stdout)
# The suites that only fill the processor time the browser suites leave idle.
set(_vimora_low_priority nice -n 19)
# The host the host suite drives: this build's automation target (or the host itself when the
# whole build allows automation).
if(TARGET aroven-vimora-automation)
  set(_vimora_automation_bin "$<TARGET_FILE:aroven-vimora-automation>")
else()
  set(_vimora_automation_bin "$<TARGET_FILE:aroven-vimora>")
endif()

# A sanitizer tree runs only the unit tests (preset asan).
if(VIMORA_SANITIZE)
  set(_vimora_built_targets vimora_unit_tests)
else()
  set(_vimora_built_targets all)
endif()
cmake_host_system_information(RESULT _vimora_cores QUERY NUMBER_OF_LOGICAL_CORES)
add_test(NAME build COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}" --parallel ${_vimora_cores}
                            --target ${_vimora_built_targets})
set_tests_properties(build PROPERTIES FIXTURES_SETUP built LABELS build TIMEOUT 1200 COST 1000)

# The npm packages of the browser suites and the icon checks, installed as the lock file pins them.
add_test(NAME node-packages COMMAND npm ci --no-audit --no-fund --loglevel=error
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(node-packages PROPERTIES FIXTURES_SETUP node_packages LABELS "page;host;packaging")
# Node 20 itself, fetched once where the system's is older: before the suites that start it side by side.
add_test(NAME node-runtime COMMAND "${_vimora_node}" --version)
set_tests_properties(node-runtime PROPERTIES FIXTURES_SETUP node_packages LABELS "page;host;packaging")

# The unit tests once more, in a Debug build of their own under ASan+UBSan (preset asan), beside
# the suites of this build.
add_test(NAME unit-asan COMMAND ${_vimora_low_priority} "${CMAKE_COMMAND}" --workflow --preset asan
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(unit-asan PROPERTIES LABELS asan TIMEOUT 1200 COST 60)

# One file at a time. Each drives a Chromium of its own, which keeps one and a half cores busy;
# two side by side were no faster than one after the other and took more processor time (six of
# the files, runs taken in turn: 135 and 136 s, 266 processor-seconds each, against 115 and 133 s,
# 209 and 243), their waits for real frames and animations stretching with the load.
# VIMORA_PAGE_TEST_LIMIT_MS: a test that hangs (a page.evaluate has no timeout of its own) is named
# and its file ended (tests/page/harness.mjs) instead of holding the suite until CTest's timeout; the
# longest page test takes seconds.
add_test(NAME page COMMAND "${CMAKE_COMMAND}" -E env VIMORA_PAGE_TEST_LIMIT_MS=120000
                           "${_vimora_node}" --test --test-concurrency=1 ${_vimora_spec} tests/page/
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(page PROPERTIES LABELS page FIXTURES_REQUIRED node_packages TIMEOUT 1200 COST 400)
# The page suite's soak, apart: one test that keeps one core busy for most of a minute, nothing else
# of the suite beside it. It starts when the rest of the page suite is done, beside the host suite
# and below it in priority, on the processor time the host suite's waits leave idle.
add_test(NAME page-soak COMMAND ${_vimora_low_priority} "${CMAKE_COMMAND}" -E env VIMORA_PAGE_TEST_LIMIT_MS=600000
                                "${_vimora_node}" --test ${_vimora_spec} tests/page-soak/
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(page-soak PROPERTIES LABELS page FIXTURES_REQUIRED node_packages TIMEOUT 1200 COST 50 DEPENDS page)

# Host files run three at a time: each starts its own Xvfb, and its profiles, buses, servers and
# scratch folders are its own (tests/host/lib/harness.mjs), so files share nothing; a new file
# keeps to that. None waits a fixed time for something the machine's load can delay. Each file
# keeps under one core busy while it waits for windows and processes; two at a time left a third
# of the machine idle while the host suite ran (host 104 to 108 s in runs of the whole command,
# against 87 and 90 s with three).
# --test-force-exit: a process a failed test left behind must not hold its file open until the
# suite's timeout; --test-timeout: nor may a test that waits for ever (the longest takes 30 s).
# A failure then names its test.
add_test(NAME host
         COMMAND "${CMAKE_COMMAND}" -E env
                 "VIMORA_RELEASE_BIN=$<TARGET_FILE:aroven-vimora>" "VIMORA_AUTOMATION_BIN=${_vimora_automation_bin}"
                 "${_vimora_node}" --test --test-concurrency=3 --test-force-exit --test-timeout=300000 ${_vimora_spec} tests/host/
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(host PROPERTIES LABELS host FIXTURES_REQUIRED "node_packages;built" TIMEOUT 1200 COST 300
                     DEPENDS page)

add_test(NAME packaging COMMAND ${_vimora_low_priority} "${_vimora_root}/tests/packaging/run.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties(packaging PROPERTIES LABELS packaging FIXTURES_REQUIRED "node_packages;built" TIMEOUT 900 COST 15)

add_test(NAME fuzz-replay COMMAND ${_vimora_low_priority} "${_vimora_root}/tests/fuzz/run.sh" replay)
set_tests_properties(fuzz-replay PROPERTIES LABELS fuzz TIMEOUT 1200 COST 20)

add_test(NAME clang-tidy COMMAND ${_vimora_low_priority} "${_vimora_root}/scripts/check-tidy.sh" "${CMAKE_BINARY_DIR}/tidy")
set_tests_properties(clang-tidy PROPERTIES LABELS tidy TIMEOUT 600 COST 40)

add_test(NAME clang-format COMMAND "${_vimora_root}/scripts/check-format.sh")
set_tests_properties(clang-format PROPERTIES LABELS format)
