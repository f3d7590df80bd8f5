#!/usr/bin/env bash
# Runs every benchmark program that the build made.
set -euo pipefail
build=${1:?usage: run-bench.sh BUILD_DIR}
shopt -s nullglob
for bench in "$build"/bench/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
done

# What the plug-in's window costs the host's GUI thread: on a virtual screen with room for 200 % when
# there is no display.
echo "== window_cost"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 2600x1600x24" "$build/bench/window_cost"
else
  "$build/bench/window_cost"
fi

# Tarn 480 against the peer reverbs from the system's archive, hosted as a DAW hosts them; writes the
# README's "Performance" section. The LV2 host's notes about plug-ins it meets twice go to a log.
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-peers.sh"
cmake --build "$build" --target peer_bench -j"$(nproc)"
echo "== peer_bench"
peer=$(ls "$build"/bench/peer_bench_artefacts/*/peer_bench | head -n 1)
"$peer" 2>"$build/peer_bench.log" || { cat "$build/peer_bench.log" >&2; exit 1; }
