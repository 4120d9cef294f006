#!/usr/bin/env bash
# Makes every window of the build's Wine prefix open in one 1024x768 virtual desktop: on
# a bare X server Wine would wait for a window manager that is not there, and the tests
# expect that screen size. A running server keeps its old desktop, so it is restarted
# once, when the setting is first made.
set -euo pipefail
run=$(dirname "$0")/../scripts/wine-run.sh
key='HKCU\Software\Wine\Explorer'
if "$run" reg query "$key\\Desktops" /v Default 2>/dev/null | grep -q 1024x768 &&
   "$run" reg query "$key" /v Desktop 2>/dev/null | grep -q Default; then
  exit 0
fi
"$run" reg add "$key" /v Desktop /d Default /f >/dev/null
"$run" reg add "$key\\Desktops" /v Default /d 1024x768 /f >/dev/null
WINEPREFIX="$QUORVEX_WINEPREFIX" wineserver -k 2>/dev/null || true
WINEPREFIX="$QUORVEX_WINEPREFIX" wineserver -w 2>/dev/null || true
