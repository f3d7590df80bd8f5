#!/usr/bin/env bash
# Installs the peer reverbs that the peer benchmark compares against, from Debian's archive. Run by
# `make bench` only, never by the build or the tests. Packages that are missing from the archive are
# skipped (the benchmark then leaves their rows out); nothing is fetched when all are present.
set -euo pipefail
peers=(guitarix-lv2 calf-plugins dragonfly-reverb-lv2 swh-lv2 ardour-lv2-plugins)

missing=()
for pkg in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
available=()
for pkg in "${missing[@]}"; do
  if [ -n "$(apt-cache policy "$pkg" 2>/dev/null | sed -n 's/^ *Candidate: *//p' | grep -v '(none)')" ]; then
    available+=("$pkg")
  else
    echo "Peer package $pkg is not in the archive: skipped"
  fi
done
[ ${#available[@]} -eq 0 ] && exit 0
echo "Installing peer reverbs: ${available[*]}"
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${available[@]}"
