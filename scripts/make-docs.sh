#!/usr/bin/env bash
# Draws the manual's pictures into OUT_DIR (docs/manual): the window at 100 % with factory presets, two
# of them with numbered marks and their legends, and the signal flow, by manual-pictures under a virtual
# X server when there is no display; and the impulse response of each program, by the renderer's plot.
# Then writes the parameter reference, as manual-reference reads it from the parameter set, into MANUAL
# between its two marker lines.
#   make-docs.sh BUILD_DIR OUT_DIR MANUAL
set -euo pipefail
usage="usage: make-docs.sh BUILD_DIR OUT_DIR MANUAL"
build=$(realpath "${1:?$usage}")
out=$(mkdir -p "${2:?$usage}" && realpath "$2")
manual=$(realpath "${3:?$usage}")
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

"$build/manual-reference" > "$scratch/reference.md"
python3 - "$manual" "$scratch/reference.md" <<'PYTHON'
import pathlib, sys
manual, table = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]).read_text(encoding="utf-8")
begin, end = "<!-- parameter reference: begin -->", "<!-- parameter reference: end -->"
text = manual.read_text(encoding="utf-8")
if text.count(begin) != 1 or text.count(end) != 1 or text.index(begin) > text.index(end):
    sys.exit(f"make-docs.sh: {manual} needs one '{begin}' line and one '{end}' line after it")
head, rest = text.split(begin)
manual.write_text(head + begin + "\n" + table + rest[rest.index(end):], encoding="utf-8")
PYTHON
echo "$(basename "$manual"): the parameter reference, $(($(wc -l < "$scratch/reference.md") - 2)) rows"
