#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a Windows program under Wine (Debian's wine64) in the prefix PREFIX,
# made on first use, never the user's ~/.wine; CTest runs the Windows build's
# tests through it (cmake/mingw-w64-x86_64.cmake). Wine's own messages are
# off; nothing is added to the desktop's menus or file types.
#   scripts/wine.sh PREFIX PROGRAM [ARGS...]
#   scripts/wine.sh stop PREFIX                 waits for the prefix's wineserver to end
set -euo pipefail
. "$(dirname "$0")/deps.sh"

export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

case "${1:-}" in
  stop)
    [ $# -eq 2 ] || usage
    # It ends by itself a few seconds after its last program.
    [ ! -d "$2" ] || WINEPREFIX=$(realpath "$2") "$wineserver" -w
    exit 0
    ;;
  "" | -*) usage ;;
esac
[ $# -ge 2 ] || usage
export WINEPREFIX
WINEPREFIX=$(realpath -m "$1")
shift
# Tests started side by side make the prefix once. The prefix's server and
# Wine's own processes start here, away from the program's output, which
# they would hold open until they end; they end a few seconds after the last
# program.
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/made" ]; then
    "$wine" wineboot --init
    # A program that faults ends with the fault's code, as where Windows
    # has no debugger set, not in Wine's debugger, which ends with 0.
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /t REG_SZ /d "" /f
    "$wineserver" -w
    touch "$WINEPREFIX/made"
  fi
  "$wine" wineboot
) 9>"$WINEPREFIX.lock" </dev/null >/dev/null 2>&1
exec "$wine" "$@"
