#!/usr/bin/env bash
# Draws the manual's pictures into OUT_DIR (docs/manual): the window at 100 % with factory presets, by
# manual-pictures under a virtual X server when there is no display, and the impulse response of each
# program, by the renderer's plot.
#   make-docs.sh BUILD_DIR OUT_DIR
set -euo pipefail
usage="usage: make-docs.sh BUILD_DIR OUT_DIR"
build=$(realpath "${1:?$usage}")
out=$(mkdir -p "${2:?$usage}" && realpath "$2")
display=()
if [ -z "${DISPLAY:-}" ]; then display=(xvfb-run -a); fi

"${display[@]}" "$build/manual-pictures" "$out"

# Each program at the settings the manual's captions describe (name, then the --set values).
plots=(
  "ir-reverb|"
  "ir-delay|program=1 ldelay=20 rdelay=30 predelay=0"
  "ir-phase|program=2 phase=9 predelay=0"
  "ir-chorus|program=3 chorus=3 predelay=0"
  "ir-echo|program=4 echo=8 hf=2 predelay=0"
  "ir-space|program=5 predelay=0"
)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for plot in "${plots[@]}"; do
  name=${plot%%|*} sets=${plot#*|}
  args=(--demo "$scratch/$name.wav" --preset Default --ir "$out/$name.png" --quiet)
  [ -n "$sets" ] && args+=(--set "$sets")
  "$build/tarn480-render" "${args[@]}"
  echo "$name.png: ${sets:-the defaults}"
done
