#!/usr/bin/env bash
# The test suite again in the instrumented clang builds beside the main build folder (see
# sanitizer-builds.sh):
#   BUILD-asan  every test program except those that replace the allocator (realtime_tests,
#               clap_thread_tests), the hosting tests, the DAW test and the package test, which would
#               need the plug-in bundles built once more (labels daw and package), Qtractor's scanner
#               (an uninstrumented program cannot load the instrumented CLAP library), and the valgrind
#               run (label memcheck); the automation torture runs two minutes per rate here, not ten
#   BUILD-tsan  the concurrency test
# A sanitizer report fails the test that caused it, and so this script.
set -euo pipefail
build=${1:?usage: run-sanitizers.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sanitizer-builds.sh"
jobs=${JOBS:-$(nproc)}

configure_asan "$build-asan"
mapfile -t programs < <(cmake --build "$build-asan" --target help | sed -n 's/^\.\.\. \([a-z0-9_]*_tests\)$/\1/p' \
  | grep -v -x -e realtime_tests -e clap_thread_tests -e hosting_tests -e lv2_activation_tests)
cmake --build "$build-asan" -j"$jobs" --target "${programs[@]}"
echo "== address and undefined-behaviour sanitizers: ${programs[*]}"
ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 UBSAN_OPTIONS=print_stacktrace=1 \
TARN_TORTURE_SECONDS=120 \
  ctest --test-dir "$build-asan" --output-on-failure -j2 -E '_NOT_BUILT|^ClapQtractorScan\.' -LE 'memcheck|daw|package|docs|hosts'

configure_tsan "$build-tsan"
cmake --build "$build-tsan" -j"$jobs" --target concurrency_tests
echo "== thread sanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$build-tsan" --output-on-failure -R '^Concurrency\.'
