#!/usr/bin/env bash
# The Windows VST3's editor, opened by the cross-built host under Wine (windows_hosting_tests), as the
# screen shows it: the screenshot is cut to the editor's place and held against the editor's own
# picture of the default state; they differ only in the text, which Wine draws through GDI. The
# screenshot stays in OUT_DIR for a person to look at.
#   editor_screenshot.sh WINE_RUN PREFIX HOST_EXE OUT_DIR REFERENCE_PNG
set -euo pipefail
wine_run=$1 prefix=$2 host=$3 out=$4 reference=$5
rm -rf "$out"
mkdir -p "$out"
# A screen of its own, of a known size and depth.
if [ -z "${TARN_SCREENSHOT_SCREEN:-}" ]; then
  TARN_SCREENSHOT_SCREEN=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

TARN_SCREENSHOT_DIR=$out "$wine_run" "$prefix" "$host" --gtest_filter=WindowsEditor.* >"$out/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 1 600); do
  [ -s "$out/shown" ] && break
  kill -0 $host_pid 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$out/shown" ]; then
  wait $host_pid || true
  cat "$out/host.log"
  echo "the editor did not open"
  exit 1
fi
sleep 1
import -window root "$out/screen.png"
touch "$out/taken"
status=0
wait $host_pid || status=$?
cat "$out/host.log"
[ $status -eq 0 ] || { echo "the host failed ($status)"; exit 1; }

read -r x y w h <"$out/shown" || true
convert "$out/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$out/editor.png"
# Root-mean-square difference from the editor's own picture, 0 (the same) to 1 (compare's status says
# only whether they differ at all); where they differ is drawn into difference.png.
difference=$( (compare -metric RMSE "$out/editor.png" "$reference" null: 2>&1 || true) | sed -n 's/.*(\(.*\)).*/\1/p')
compare "$out/editor.png" "$reference" -compose src "$out/difference.png" || true
deviation=$(convert "$out/editor.png" -colorspace gray -format '%[fx:standard_deviation]' info:)
echo "editor at ${x},${y} ${w}x${h}; difference from the editor's own picture ${difference}; grey spread ${deviation}"
echo "screenshots: $out/screen.png $out/editor.png $out/difference.png"
awk -v d="$difference" -v s="$deviation" 'BEGIN { exit !(d != "" && d < 0.1 && s > 0.05) }'
