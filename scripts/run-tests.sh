#!/usr/bin/env bash
# Runs every test through ctest. Tests that open windows need a display: without one, the whole run
# goes under a virtual X server.
set -euo pipefail
build=${1:?usage: run-tests.sh BUILD_DIR}
cmd=(ctest --test-dir "$build" --output-on-failure -j2)
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a "${cmd[@]}"
else
  "${cmd[@]}"
fi
