#!/usr/bin/env bash
# Each Windows binary imports only DLLs that every Windows has in its system folder: the compiler's
# runtime and every library are linked in statically. The list holds the DLLs of Windows 7 and later.
set -euo pipefail
allowed=" advapi32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll rpcrt4.dll
  shell32.dll shlwapi.dll user32.dll version.dll winmm.dll wininet.dll ws2_32.dll wsock32.dll dwmapi.dll
  setupapi.dll comctl32.dll crypt32.dll opengl32.dll dxgi.dll d2d1.dll d3d11.dll dwrite.dll "
status=0
for binary in "$@"; do
  [ -f "$binary" ] || { echo "missing: $binary"; status=1; continue; }
  imports=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  echo "$(basename "$binary"): $(echo $imports)"
  for dll in $imports; do
    case "$allowed" in
      *" $dll "*) ;;
      *) echo "  imports $dll, which is not one of Windows' own DLLs"; status=1 ;;
    esac
  done
done
exit $status
