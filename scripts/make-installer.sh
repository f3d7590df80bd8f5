#!/usr/bin/env bash
# Stages what the Windows installer installs, from the Windows build folder, and builds
# BUILD/Tarn480-<version>-win64-setup.exe with makensis (packaging/windows/Tarn480.nsi). The uninstaller's
# list of files is written from the same staged tree, so that it removes exactly what was installed.
#   make-installer.sh BUILD VERSION
set -euo pipefail
build=$(cd "${1:?usage: make-installer.sh BUILD VERSION}" && pwd)
version=${2:?usage: make-installer.sh BUILD VERSION}
repo=$(cd "$(dirname "$0")/.." && pwd)
art=$build/Tarn480_artefacts/Release
stage=$build/installer
rm -rf "$stage"
mkdir -p "$stage/program/Manual" "$stage/vst3" "$stage/presets"

cp "$art/Standalone/Tarn480.exe" "$build/tarn480-render.exe" "$stage/program/"
cp -r "$art/VST3/Tarn480.vst3" "$stage/vst3/"
x86_64-w64-mingw32-strip "$stage/program/"*.exe "$stage/vst3/Tarn480.vst3/Contents/x86_64-win/Tarn480.vst3"
cp "$build/presets/vst3/"*.vstpreset "$stage/presets/"
sed 's/$/\r/' "$repo/LICENSE" >"$stage/program/LICENSE.txt"

# The manual as a page a browser opens, with its pictures beside it.
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Tarn 480 manual</title>'
  echo '<style>body{font-family:sans-serif;max-width:60em;margin:auto;padding:1em}img{max-width:100%}</style></head><body>'
  /usr/bin/python3 -m markdown -x tables -x fenced_code "$repo/docs/manual.md"
  echo '</body></html>'
} >"$stage/program/Manual/manual.html"
mkdir -p "$stage/program/Manual/manual"
grep -o 'manual/[^)]*\.png' "$repo/docs/manual.md" | sort -u | while read -r picture; do
  cp "$repo/docs/$picture" "$stage/program/Manual/$picture"
done
convert "$repo/resources/icon/256/tarn480.png" "$repo/resources/icon/48/tarn480.png" "$stage/program/Tarn480.ico"

# The uninstaller's list: every staged file, then the folders, deepest first.
windows_path() { printf '%s' "$1" | tr '/' '\\'; }
{
  (cd "$stage/program" && find . -type f | sort) | while read -r f; do echo "Delete \"\$INSTDIR\\$(windows_path "${f#./}")\""; done
  (cd "$stage/program" && find . -mindepth 1 -type d | sort -r) | while read -r d; do echo "RMDir \"\$INSTDIR\\$(windows_path "${d#./}")\""; done
  (cd "$stage/vst3" && find . -type f | sort) | while read -r f; do echo "Delete \"\$COMMONFILES64\\VST3\\$(windows_path "${f#./}")\""; done
  (cd "$stage/vst3" && find . -mindepth 1 -type d | sort -r) | while read -r d; do echo "RMDir \"\$COMMONFILES64\\VST3\\$(windows_path "${d#./}")\""; done
  (cd "$stage/presets" && find . -type f | sort) | while read -r f; do
    echo "Delete \"\$APPDATA\\VST3 Presets\\\${MAKER}\\\${PRODUCT}\\${f#./}\""
  done
} >"$stage/uninstall-list.nsh"

out=$build/Tarn480-$version-win64-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out" "$repo/packaging/windows/Tarn480.nsi"
echo "$out"
