#!/usr/bin/env bash
# Gives runtime_tests.exe a 1024x768 virtual desktop of its own in the build's Wine
# prefix: on a bare X server Wine would wait for a window manager that is not there, and
# the tests expect that screen size. Other programs keep the prefix's default desktop.
set -euo pipefail
run=$(dirname "$0")/../scripts/wine-run.sh
"$run" reg add 'HKCU\Software\Wine\AppDefaults\runtime_tests.exe\Explorer' /v Desktop /d quorvex-tests /f >/dev/null
"$run" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v quorvex-tests /d 1024x768 /f >/dev/null
