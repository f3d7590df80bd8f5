#!/usr/bin/env bash
# The Windows renderer under Wine renders the demo phrase through a factory preset and plots its impulse
# response, as the Linux renderer does: the same samples (32-bit float WAV, within 1e-6) and a plot of
# the same size. The files stay in OUT_DIR.
#   renderer_demo.sh WINE_RUN PREFIX WINDOWS_RENDER_EXE LINUX_RENDER OUT_DIR
set -euo pipefail
wine_run=$(realpath "$1") prefix=$2 windows_render=$(realpath "$3") linux_render=$(realpath "$4") out=$5
rm -rf "$out"
mkdir -p "$out"
cd "$out"
args=(--preset "Big Hall 4.5" --float --quiet)
start=$(date +%s%N)
"$wine_run" "$prefix" "$windows_render" --demo windows.wav --ir windows-ir.png "${args[@]}"
echo "Windows renderer under Wine: $(( ($(date +%s%N) - start) / 1000000 )) ms"
"$linux_render" --demo linux.wav --ir linux-ir.png "${args[@]}"
identify windows-ir.png linux-ir.png
[ "$(identify -format '%wx%h' windows-ir.png)" = "$(identify -format '%wx%h' linux-ir.png)" ]
echo "plots differ by $(compare -metric RMSE windows-ir.png linux-ir.png null: 2>&1 || true) (RMSE; the text is drawn by each system's fonts)"
/usr/bin/python3 - windows.wav linux.wav <<'PY'
import struct, sys

def samples(path):
    data = open(path, 'rb').read()
    pos = 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if chunk == b'data':
            body = data[pos + 8:pos + 8 + size]
            return struct.unpack('<%df' % (len(body) // 4), body)
        pos += 8 + size + (size & 1)
    sys.exit(path + ': no data chunk')

a, b = samples(sys.argv[1]), samples(sys.argv[2])
if len(a) != len(b):
    sys.exit('lengths differ: %d and %d samples' % (len(a), len(b)))
largest = max(abs(x - y) for x, y in zip(a, b))
print('%d samples, largest difference %.3g' % (len(a), largest))
sys.exit(0 if largest <= 1e-6 else 1)
PY
