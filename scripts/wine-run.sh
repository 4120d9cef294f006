#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's private prefix, with code page 936.
# --init only makes sure the prefix exists.
set -euo pipefail
: "${QUORVEX_WINEPREFIX:?set QUORVEX_WINEPREFIX to the Wine prefix of the build}"
export WINEPREFIX="$QUORVEX_WINEPREFIX" WINEARCH=win32 WINEDEBUG=-all
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
# No Mono or Gecko installers: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  flock -u 9
fi
[ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: could not create $WINEPREFIX" >&2; exit 1; }
[ "${1:-}" = "--init" ] && exit 0
# A server that outlives each program saves a second of start-up per run. It and Wine's
# background services inherit the output of whoever starts them and keep it open while
# they live, so they are started here on /dev/null: CTest and $(...) would wait for them.
wineserver -p30 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
exec wine "$@"
