#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a temporary root and checks it as a
# system that installed it would see it: the files where Linux hosts and desktops look for them, the
# LV2 bundle found by lilv, the renderer running and listing the presets, both plug-ins and the factory
# preset files loaded through the framework's hosting, the CLAP library through Qtractor's scanner, the
# desktop entry, the manual page, and lintian.
#   package_test.sh REPO BUILD HOSTING_TESTS LV2_URI
set -euo pipefail
repo=${1:?} build=${2:?} hosting_tests=${3:?} uri=${4:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

deb=$("$repo/scripts/make-deb.sh" "$build" "$work/out")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(basename "$deb")" = "tarn480_${version}_$(dpkg --print-architecture).deb" ] || fail "package name $(basename "$deb")"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KB"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libc6 libstdc++6 libasound2 libfreetype6; do
  grep -q "\b$lib\b" <<< "$depends" || fail "Depends lacks $lib"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
presets="$root/usr/share/vst3/presets/ORBIS AUDIO/Tarn 480"
for path in usr/lib/vst3/Tarn480.vst3/Contents/x86_64-linux/Tarn480.so usr/lib/lv2/Tarn480.lv2/manifest.ttl \
  usr/lib/lv2/Tarn480.lv2/presets.ttl usr/lib/clap/Tarn480.clap usr/bin/tarn480 usr/bin/tarn480-render \
  usr/share/applications/tarn480.desktop usr/share/icons/hicolor/256x256/apps/tarn480.png \
  usr/share/icons/hicolor/48x48/apps/tarn480.png usr/share/man/man1/tarn480-render.1.gz usr/share/man/man1/tarn480.1.gz \
  usr/share/doc/tarn480/copyright usr/share/doc/tarn480/changelog.gz; do
  [ -e "$root/$path" ] || fail "missing /$path"
done
for exe in usr/bin/tarn480 usr/bin/tarn480-render; do
  [ -x "$root/$exe" ] || fail "/$exe is not executable"
done

# The renderer from the package lists the factory presets and renders one.
"$root/usr/bin/tarn480-render" --list-presets > "$work/presets.txt" || fail "tarn480-render --list-presets"
grep -q "Big Hall 4.5" "$work/presets.txt" || fail "the packaged renderer does not list Big Hall 4.5"
"$root/usr/bin/tarn480-render" --demo "$work/hall.wav" --preset "Big Hall 4.5" --quiet || fail "the packaged renderer cannot render"
[ -s "$work/hall.wav" ] || fail "no render from the packaged renderer"

# lilv finds the LV2 bundle in the package, with every factory preset.
LV2_PATH="$root/usr/lib/lv2" lv2ls | grep -qx "$uri" || fail "lv2ls does not find $uri"
LV2_PATH="$root/usr/lib/lv2" lv2info "$uri" > "$work/lv2info.txt" || fail "lv2info $uri"
[ "$(ls "$presets"/*.vstpreset | wc -l)" -eq "$(grep -c '^ *[0-9]' "$work/presets.txt")" ] \
  || fail "the VST3 preset folder does not hold one file per factory preset"
while IFS= read -r name; do
  grep -qF "$name" "$work/lv2info.txt" || fail "lv2info does not show the preset $name"
done < <(cut -c17- "$work/presets.txt" | sed 's/  .*$//; s/ *$//')   # the name column

# Both plug-ins and the factory preset files, loaded from the package through the framework's hosting,
# and the CLAP library beside the VST3 one.
TARN_VST3_BUNDLE="$root/usr/lib/vst3/Tarn480.vst3" TARN_LV2_BUNDLE="$root/usr/lib/lv2/Tarn480.lv2" \
  TARN_CLAP_FILE="$root/usr/lib/clap/Tarn480.clap" TARN_VST3_PRESETS_DIR="$presets" "$hosting_tests" \
  --gtest_filter='Formats/HostedPlugin.IdentityAndQueries/*:Formats/HostedPlugin.RendersBlocksOfFiniteAudio/*:Formats/HostedAudio.ImpulseGivesTheDryImpulseAtTheLatencyAndAReverbTail/*:Formats/HostPresets.EachFactoryPresetSoundsAsChosenAndNamesItself/*:HostPresetMenus.*:ClapBesideVst3*' \
  > "$work/hosting.txt" 2>&1 || { cat "$work/hosting.txt"; fail "hosting the packaged plug-ins"; }
grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$work/hosting.txt" || true

# Qtractor's plug-in scanner loads the packaged CLAP library and lists it (when qtractor is installed).
scan_status=0
"$repo/tests/clap/qtractor_scan_test.sh" "$root/usr/lib/clap/Tarn480.clap" > "$work/clap-scan.txt" 2>&1 || scan_status=$?
[ "$scan_status" -eq 0 ] || [ "$scan_status" -eq 77 ] || { cat "$work/clap-scan.txt"; fail "Qtractor's scanner and the packaged CLAP library"; }

desktop-file-validate "$root/usr/share/applications/tarn480.desktop" || fail "desktop entry"

# The manual pages read without warnings; the renderer's names every option of its --help.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$(basename "$page") warnings: $warnings"
done
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/tarn480-render.1.gz" 2>/dev/null | col -b)
for option in $("$root/usr/bin/tarn480-render" --help | grep -oE '(^|[ ,])--[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
  grep -qF -- "$option" <<< "$page" || fail "the man page does not describe $option"
done

# lintian: no errors (its warnings are printed for the record).
lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
! grep -q '^E:' "$work/lintian.txt" || fail "lintian reports errors"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package checks passed"
