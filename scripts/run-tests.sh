#!/usr/bin/env bash
# Runs every test through ctest; then the suite again under the address, undefined-behaviour and thread
# sanitizers in instrumented builds of their own (run-sanitizers.sh), and each fuzz target for a minute
# (run-fuzz.sh; FUZZ_SECONDS changes that) from a fixed seed (FUZZ_SEED), so that a failure here repeats
# on the next run: `make fuzz` is the exploring run. Tests that open windows need a display: without one,
# they run under a virtual X server.
set -euo pipefail
build=${1:?usage: run-tests.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a)
fi
"${display[@]}" ctest --test-dir "$build" --output-on-failure -j2
"${display[@]}" "$here/run-sanitizers.sh" "$build"
FUZZ_SEED=${FUZZ_SEED:-480} "$here/run-fuzz.sh" "$build" "${FUZZ_SECONDS:-60}"
