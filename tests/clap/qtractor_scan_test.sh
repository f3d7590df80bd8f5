#!/usr/bin/env bash
# Qtractor's plug-in scanner (Debian's qtractor) loads, creates and initialises the built CLAP library as
# Qtractor does, driven through its standard input, and reports one line per plug-in:
#   CLAP|name|audio ins:outs|MIDI ins:outs|parameters in:out|flags|file|index|unique id
# It must list Tarn 480 with its stereo ports, no MIDI, the 35 parameters and its window.
set -euo pipefail
clap=${1:?usage: qtractor_scan_test.sh TARN480_CLAP}
scanner=$(ls /usr/lib/*/qtractor/qtractor_plugin_scan 2>/dev/null | head -n 1 || true)
if [ -z "$scanner" ]; then
  echo "Qtractor's plug-in scanner is not installed (Debian package qtractor)"
  exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$(echo "CLAP:$clap" | HOME="$home" timeout 120 "$scanner")
echo "$out"
expected="CLAP|Tarn 480|2:2|0:0|35:0|GUI,EXT,RT|$clap|0|0x"
if ! grep -qF "$expected" <<< "$out"; then
  echo "expected a line beginning: $expected" >&2
  exit 1
fi
