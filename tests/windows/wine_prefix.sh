#!/usr/bin/env bash
# The Wine prefix of one run of the Windows tests: `make DIR` makes it afresh (Wine's first start in a
# prefix takes a while, so the tests share one), `end DIR` stops its Wine server and removes it.
set -euo pipefail
action=${1:?usage: wine_prefix.sh make|end DIR}
prefix=${2:?usage: wine_prefix.sh make|end DIR}
here=$(cd "$(dirname "$0")" && pwd)
case "$action" in
  make)
    if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
    rm -rf "$prefix"
    mkdir -p "$prefix"
    TARN_WINEPREFIX= "$here/../../scripts/wine-run.sh" "$prefix" wineboot --init
    WINEPREFIX=$prefix wineserver -w
    test -f "$prefix/system.reg"
    ;;
  end)
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    ;;
esac
