#!/usr/bin/env bash
# Cross-builds, for Windows x86-64 with MinGW-w64, the libraries that Debian's JUCE takes from the
# system (libjpeg-turbo, libpng, libogg, libvorbis, FLAC) as static libraries from Debian's own source
# packages, into PREFIX (zlib comes built from libz-mingw-w64-dev). Idempotent: it installs the Debian
# packages it needs, adds a deb-src entry for the configured Debian archive when apt has none, and
# builds each library once: a library whose stamp in PREFIX/.built holds the options below is not
# built again.
set -euo pipefail
prefix=${1:?usage: windows-libs.sh PREFIX}
here=$(cd "$(dirname "$0")" && pwd)
toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
jobs=${JOBS:-2}

"$here/setup.sh" debian-packages-windows.txt
mkdir -p "$prefix/.built" "$prefix/include"
prefix=$(cd "$prefix" && pwd)
# The renderer's header-only command-line parser, from Debian's libcli11-dev, beside the libraries
# (copied again only when Debian's has changed, so that nothing is rebuilt for it).
if ! diff -rq /usr/include/CLI "$prefix/include/CLI" >/dev/null 2>&1; then
  rm -rf "$prefix/include/CLI"
  cp -r /usr/include/CLI "$prefix/include/CLI"
fi

# Source package, then the CMake options that build it static without programs, tests or documents.
libraries=(
  "libjpeg-turbo|-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF"
  "libpng1.6|-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF"
  "libogg|-DINSTALL_DOCS=OFF"
  "libvorbis|"
  # Without the stack protector, whose checks would need MinGW's libssp.
  "flac|-DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF"
)

missing=()
for entry in "${libraries[@]}"; do
  stamp="$prefix/.built/${entry%%|*}"
  [ -e "$stamp" ] && [ "$(cat "$stamp")" = "${entry#*|}" ] || missing+=("$entry")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# apt-get source needs a deb-src entry: the same archive and suites as the configured Debian binaries.
if ! apt-cache showsrc libogg 2>/dev/null | grep -q '^Package: libogg'; then
  entry=/etc/apt/sources.list.d/tarn480-deb-src.sources
  echo "Adding the Debian source entry $entry"
  found=0
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -e "$list" ] && grep -q 'debian' "$list" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$list"
    echo
    found=1
  done | "${sudo[@]}" tee "$entry" >/dev/null
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$list" ] || continue
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' "$list"
  done | "${sudo[@]}" tee -a "$entry" >/dev/null
  "${sudo[@]}" apt-get update -qq
fi

work="$prefix/.work"
mkdir -p "$work"
for entry in "${missing[@]}"; do
  package=${entry%%|*}
  read -r -a options <<<"${entry#*|}"
  echo "Cross-building $package for Windows"
  rm -rf "$work/$package"
  mkdir -p "$work/$package"
  # The newest version first; a mirror that lacks it (security updates are not always mirrored with
  # their sources) leaves the next one.
  fetched=0
  for version in $(apt-cache showsrc --only-source "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    if (cd "$work/$package" && apt-get source -qq "$package=$version" >"$work/$package/fetch.log" 2>&1); then
      fetched=1
      break
    fi
    find "$work/$package" -mindepth 1 -maxdepth 1 ! -name '*.log' -exec rm -rf {} +
  done
  [ $fetched -eq 1 ] || { cat "$work/$package/fetch.log"; echo "cannot fetch the source of $package" >&2; exit 1; }
  source_dir=$(find "$work/$package" -mindepth 1 -maxdepth 1 -type d | head -1)
  cmake -S "$source_dir" -B "$work/$package/build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARN_WINDOWS_LIBS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "${options[@]}" >"$work/$package/configure.log"
  cmake --build "$work/$package/build" -j"$jobs" >"$work/$package/build.log"
  cmake --install "$work/$package/build" >"$work/$package/install.log"

  if [ "$package" = libjpeg-turbo ]; then
    # The framework's JPEG code is compiled with JPEG_INTERNALS, which wants jpegint.h beside the
    # installed headers; and it names jpeglib's boolean type, which jconfig.h leaves out once
    # <windows.h> has been seen (its __RPCNDR_H__ guard): typedef it always.
    cp "$source_dir/jpegint.h" "$prefix/include/"
    sed -i -e '/#ifndef __RPCNDR_H__/,/#endif/c\typedef unsigned char boolean;' "$prefix/include/jconfig.h"
    grep -q 'typedef unsigned char boolean;' "$prefix/include/jconfig.h"
  fi
  echo "${entry#*|}" >"$prefix/.built/$package"
  rm -rf "$work/$package"
done
rm -rf "$work"
