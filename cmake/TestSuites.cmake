# Every test suite as a CTest test with a label of its own, so one suite runs alone:
#   ctest --test-dir build/test -L unit | page | host | packaging | fuzz | tidy | format
# The unit tests are registered beside their target in the root CMakeLists.txt.
# Included from the root CMakeLists.txt when the tests are built.

set(_vimora_root "${PROJECT_SOURCE_DIR}")
# Node 20 or newer, the system's or one fetched once from the npm registry into build/node.
set(_vimora_node "${_vimora_root}/scripts/node.sh")
set(_vimora_spec --test-reporter=spec --test-reporter-destination=stdout)
set(VIMORA_AUTOMATION_BIN "${_vimora_root}/build/automation/aroven-vimora" CACHE FILEPATH
    "The automation build the host suite drives (made by the automation preset)")

# The npm packages of the browser suites and the icon checks, installed as the lock file pins them.
add_test(NAME node-packages COMMAND npm ci --no-audit --no-fund --loglevel=error
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(node-packages PROPERTIES FIXTURES_SETUP node_packages LABELS "page;host;packaging")

# Two files at a time: each drives a Chromium of its own under a paused clock, so they do not race.
add_test(NAME page COMMAND "${_vimora_node}" --test --test-concurrency=2 ${_vimora_spec} tests/page/
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(page PROPERTIES LABELS page FIXTURES_REQUIRED node_packages TIMEOUT 1200)

# The host suite drives the automation build through WebKitWebDriver; that build is a
# configuration of its own, made (or brought up to date) first.
add_test(NAME automation-build COMMAND "${CMAKE_COMMAND}" --workflow --preset automation
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(automation-build PROPERTIES FIXTURES_SETUP automation_build LABELS host TIMEOUT 1200)

add_test(NAME host
         COMMAND "${CMAKE_COMMAND}" -E env
                 "VIMORA_RELEASE_BIN=$<TARGET_FILE:aroven-vimora>" "VIMORA_AUTOMATION_BIN=${VIMORA_AUTOMATION_BIN}"
                 "${_vimora_node}" --test --test-concurrency=1 ${_vimora_spec} tests/host/
         WORKING_DIRECTORY "${_vimora_root}")
set_tests_properties(host PROPERTIES LABELS host FIXTURES_REQUIRED "node_packages;automation_build" TIMEOUT 1800)

add_test(NAME packaging COMMAND "${_vimora_root}/tests/packaging/run.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties(packaging PROPERTIES LABELS packaging FIXTURES_REQUIRED node_packages TIMEOUT 900)

add_test(NAME fuzz-replay COMMAND "${_vimora_root}/tests/fuzz/run.sh" replay)
set_tests_properties(fuzz-replay PROPERTIES LABELS fuzz TIMEOUT 1200)

add_test(NAME clang-tidy COMMAND "${_vimora_root}/scripts/check-tidy.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties(clang-tidy PROPERTIES LABELS tidy TIMEOUT 1200)

add_test(NAME clang-format COMMAND "${_vimora_root}/scripts/check-format.sh")
set_tests_properties(clang-format PROPERTIES LABELS format)
