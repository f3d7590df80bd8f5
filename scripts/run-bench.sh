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

# Real-time capacity on a JACK dummy server of its own (48 kHz, 64 frames): Tarn 480's LV2 and
# zita-rev1, as LV2s, all instances of one in one real-time host. The figures go into the README's section
# with the peer table.
echo "== real-time capacity"
capacity="$build/capacity.txt"
: >"$capacity"
lv2=$(ls -d "$build"/Tarn480_artefacts/*/LV2/Tarn480.lv2 | head -n 1)
cmake --build "$build" --target realtime_host -j"$(nproc)"
host=$(ls "$build"/bench/realtime_host_artefacts/*/realtime_host | head -n 1)
run_capacity() {
  "$here/jack-capacity.py" --host "$host" --lv2 "$1" --uri "$2" --label "$3" | tee "$build/capacity-$4.log" \
    | tail -n 1 | grep ' instances for ' >>"$capacity" || true
}
run_capacity "$lv2" "https://orbis-audio.example/plugins/tarn480" "Tarn 480 (LV2)" tarn
[ -d /usr/lib/lv2/gx_zita_rev1.lv2 ] && run_capacity /usr/lib/lv2/gx_zita_rev1.lv2 \
  "http://guitarix.sourceforge.net/plugins/gx_zita_rev1_stereo#_zita_rev1_stereo" "zita-rev1" zita

echo "== peer_bench"
peer=$(ls "$build"/bench/peer_bench_artefacts/*/peer_bench | head -n 1)
"$peer" --capacity "$capacity" 2>"$build/peer_bench.log" || { cat "$build/peer_bench.log" >&2; exit 1; }
