#!/usr/bin/env bash
# Runs the Windows tests (`ctest -L windows`) of the Windows build folder: the cross-built programs
# under Wine, in a Wine prefix of the run's own, under a virtual X server when there is no display.
set -euo pipefail
build=${1:?usage: run-windows-tests.sh WINDOWS_BUILD_DIR}
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a)
fi
"${display[@]}" ctest --test-dir "$build" -L windows --output-on-failure -j2
