#!/usr/bin/env bash
# make soak: SOAK_RUNS (default 500) extractions of the sample payload in one process,
# natively and as the .exe under Wine; each reports its open files or handles, memory and
# (on Windows) GDI and USER objects after the 10th and the last run, and fails unless
# they stayed level.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${SOAK_RUNS:-500}
payload=build/sample-payload.zip
cmake --build --preset native --target quorvex-soak >/dev/null
cmake --build --preset win32 --target quorvex-soak >/dev/null
echo "soak native: $(build/native/bin/quorvex-soak "$payload" "$runs")"
export QUORVEX_WINEPREFIX=${QUORVEX_WINEPREFIX:-$PWD/build/win32/wineprefix}
echo "soak wine:   $(scripts/wine-run.sh build/win32/bin/quorvex-soak.exe "Z:$(realpath "$payload" | tr / '\\')" "$runs")"
