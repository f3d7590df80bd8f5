#!/usr/bin/env bash
# Builds the Debian package tarn480_<version>_<arch>.deb from a build folder in which `make` has built the
# plug-ins, the Standalone, the renderer and the factory presets:
#   /usr/lib/vst3/Tarn480.vst3, /usr/lib/lv2/Tarn480.lv2 (with its presets), /usr/lib/clap/Tarn480.clap
#   /usr/bin/tarn480 (the Standalone), its desktop entry, icons and manual page
#   /usr/bin/tarn480-render and its manual page
#   /usr/share/vst3/presets/ORBIS AUDIO/Tarn 480/*.vstpreset (the factory presets for hosts' menus)
#   /usr/share/doc/tarn480/ (copyright, changelog)
# The dependencies are what dpkg-shlibdeps finds the binaries need. Writes the package into OUT_DIR and
# prints its path.
set -euo pipefail
usage="usage: make-deb.sh BUILD_DIR OUT_DIR"
build=$(realpath "${1:?$usage}")
out=$(mkdir -p "${2:?$usage}" && realpath "$2")
repo=$(cd "$(dirname "$0")/.." && pwd)
artefacts="$build/Tarn480_artefacts/Release"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ -n "$version" ] || { echo "make-deb.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
# Dates from the last commit, so that the same sources give the same package.
date_rfc=$(git -C "$repo" log -1 --format=%cD 2>/dev/null || date -R)
export SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
doc="$root/usr/share/doc/tarn480"
presets="$root/usr/share/vst3/presets/ORBIS AUDIO/Tarn 480"
mkdir -p "$root/usr/bin" "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/lib/clap" "$doc" "$presets" \
  "$root/usr/share/applications" "$root/usr/share/man/man1"

cp -R "$artefacts/VST3/Tarn480.vst3" "$root/usr/lib/vst3/"
cp -R "$artefacts/LV2/Tarn480.lv2" "$root/usr/lib/lv2/"
cp "$artefacts/CLAP/Tarn480.clap" "$root/usr/lib/clap/"
cp "$artefacts/Standalone/Tarn480" "$root/usr/bin/tarn480"
cp "$build/tarn480-render" "$root/usr/bin/tarn480-render"
cp "$build"/presets/vst3/*.vstpreset "$presets/"
cp "$repo/packaging/tarn480.desktop" "$root/usr/share/applications/"
for size in 48 128 256; do
  install -D -m 0644 "$repo/resources/icon/$size/tarn480.png" "$root/usr/share/icons/hicolor/${size}x${size}/apps/tarn480.png"
done
for page in tarn480 tarn480-render; do
  sed "s/@VERSION@/$version/" "$repo/packaging/$page.1" | gzip -9n > "$root/usr/share/man/man1/$page.1.gz"
done
cp "$repo/packaging/copyright" "$doc/copyright"
{
  echo "tarn480 ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version: the VST3, LV2 and CLAP plug-ins, the standalone application"
  echo "    and the offline renderer."
  echo
  echo " -- The Tarn 480 developers <tarn480@orbis-audio.example>  $date_rfc"
} | gzip -9n > "$doc/changelog.gz"

# Debian's way: binaries without debugging symbols or build notes, plug-in libraries not executable.
mapfile -t elves < <(find "$root" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF" && echo "$1"' _ {} \;)
for f in "${elves[@]}"; do
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$f"
done
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/tarn480" "$root/usr/bin/tarn480-render"

# The dependencies: dpkg-shlibdeps reads a package description in debian/ of the folder it runs in.
mkdir -p "$work/debian"
printf 'Source: tarn480\n\nPackage: tarn480\nArchitecture: any\n' > "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

installed_size=$(du -sk --apparent-size "$root" | cut -f1)
mkdir -p "$root/DEBIAN"
cat > "$root/DEBIAN/control" <<CONTROL
Package: tarn480
Version: $version
Architecture: $arch
Maintainer: The Tarn 480 developers <tarn480@orbis-audio.example>
Installed-Size: $installed_size
Depends: $depends
Section: sound
Priority: optional
Homepage: https://orbis-audio.example/
Description: vintage digital reverb and effects unit (VST3, LV2, CLAP, standalone)
 Tarn 480 recreates a vintage digital reverb and effects unit: six programs
 (Reverb, Delay, Phase, Chorus, Echo and Space) played with a few levers, the
 unit's converters and output pairs, a second machine in parallel or in
 series, and an extras chain (duck, low and high cut, width, tempo-synced
 pre-delay), with 43 factory presets, user preset files and A/B compare with
 undo.
 .
 This package contains the VST3, LV2 and CLAP plug-ins (with the factory
 presets in the VST3 and LV2 hosts' own preset menus), the standalone
 application and tarn480-render, which renders audio files through the unit
 from the command line.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

package="$out/tarn480_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
