#!/usr/bin/env bash
# make run: the installer under Wine, in the build's prefix. With a display, on it, for a
# person to use. Without one, on a virtual display, walked through page by page with
# clicks as a user would, a picture of each page saved under build/run/.
#   QUORVEX_RUN_EXE   the program (default build/win32/bin/QuorvexSetup.exe)
#   QUORVEX_RUN_OUT   where the pictures go (default build/run)
set -euo pipefail
cd "$(dirname "$0")/.."

exe=${QUORVEX_RUN_EXE:-build/win32/bin/QuorvexSetup.exe}
[[ -f $exe ]] || { echo "run: $exe is not there: run 'make win32' first" >&2; exit 1; }
exe=$(realpath "$exe")
export QUORVEX_WINEPREFIX=${QUORVEX_WINEPREFIX:-$PWD/build/win32/wineprefix}
export QUORVEX_E2E_BIN=${QUORVEX_E2E_BIN:-$PWD/build/win32/bin}

if [[ -n ${DISPLAY:-} ]]; then
  wine_run=$PWD/scripts/wine-run.sh
  cd "$(dirname "$exe")"  # the installer finds its files beside itself
  exec bash "$wine_run" "$exe"
fi
[[ -f $QUORVEX_E2E_BIN/probe.exe ]] || { echo "run: no probe.exe in $QUORVEX_E2E_BIN" >&2; exit 1; }
exec python3 tests/e2e/walk_pages.py "$exe" "${QUORVEX_RUN_OUT:-build/run}"
