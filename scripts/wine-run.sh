#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own: TARN_WINEPREFIX when it is set (the tests
# set it to the prefix of their run), otherwise PREFIX, made on first use. The prefix's home is inside
# it: Wine links the prefix's Documents and Desktop folders to the home's, which must not be the user's.
# Without a display the program runs under a virtual X server, and the run waits for Wine to shut the
# prefix down, so that nothing is left holding that server.
set -euo pipefail
default_prefix=${1:?usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]}
shift
export WINEPREFIX=${TARN_WINEPREFIX:-$default_prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko: nothing here uses .NET or an embedded browser. No debugger either: a
# program that crashes ends, instead of waiting in the debugger's window for someone to close it.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export HOME=$WINEPREFIX/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$HOME"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine
if [ -n "${DISPLAY:-}" ]; then
  exec "$wine" "$@"
fi
exec xvfb-run -a bash -c '"$@"; status=$?; wineserver -w; exit $status' run "$wine" "$@"
