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
