#!/usr/bin/env bash
# The Windows installer under Wine, as a user runs it: a silent install puts exactly the files of
# EXPECTED_LIST on drive C (paths under drive_c of the prefix) and its uninstall entry in the registry;
# the installed renderer renders; a silent uninstall leaves drive C and the registry as they were.
#   installer_test.sh WINE_RUN PREFIX SETUP_EXE EXPECTED_LIST OUT_DIR
set -euo pipefail
wine_run=$(realpath "$1") prefix=$2 setup=$3 expected=$4 out=$5
[ -f "$setup" ] || { echo "no installer at $setup (target windows_installer)"; exit 1; }
rm -rf "$out"
mkdir -p "$out"
drive=$prefix/drive_c
program='C:\Program Files\Tarn 480'

# Everything on drive C but Windows' own folder and the temporary folders, where Wine and the
# installer keep their working files.
snapshot() {
  (cd "$drive" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print | sed 's|^\./||' | grep -v '^\.$' | sort)
}
wine() {
  "$wine_run" "$prefix" "$@"
  WINEPREFIX=$prefix wineserver -w
}
uninstall_key() {
  grep -c 'Uninstall\\\\Tarn480\]' "$prefix/system.reg" || true
}

snapshot >"$out/before.txt"
start=$(date +%s)
wine "$setup" /S
echo "silent install: $(( $(date +%s) - start )) s"
snapshot >"$out/after-install.txt"
comm -13 "$out/before.txt" "$out/after-install.txt" >"$out/installed.txt"
echo "installed on drive C:"
sed 's/^/  /' "$out/installed.txt"
status=0
if ! diff -u "$expected" "$out/installed.txt"; then
  echo "the installed files are not those expected"
  status=1
fi
[ "$(uninstall_key)" = 1 ] || { echo "no uninstall entry in the registry"; status=1; }

# The installed renderer renders the demo phrase.
(cd "$out" && wine "$program\\tarn480-render.exe" --demo demo.wav --preset "Big Hall 4.5" --quiet)
size=$(stat -c %s "$out/demo.wav" 2>/dev/null || echo 0)
echo "the installed renderer wrote demo.wav, $size bytes"
[ "$size" -gt 1000000 ] || { echo "the installed renderer did not render the demo"; status=1; }

start=$(date +%s)
wine "$program\\Uninstall.exe" /S
echo "silent uninstall: $(( $(date +%s) - start )) s"
snapshot >"$out/after-uninstall.txt"
if ! diff -u "$out/before.txt" "$out/after-uninstall.txt"; then
  echo "the uninstaller left or removed files"
  status=1
fi
[ "$(uninstall_key)" = 0 ] || { echo "the uninstall entry is still in the registry"; status=1; }
exit $status
