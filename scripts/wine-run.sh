#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's private prefix, with code page 936
# unless QUORVEX_WINE_LOCALE names another locale.
# --init only makes sure the prefix exists and is set up.
set -euo pipefail
: "${QUORVEX_WINEPREFIX:?set QUORVEX_WINEPREFIX to the Wine prefix of the build}"
export WINEPREFIX="$QUORVEX_WINEPREFIX" WINEARCH=win32 WINEDEBUG=-all
# QUORVEX_WINE_LOCALE runs it under another system code page: C.UTF-8 gives 1252.
locale=${QUORVEX_WINE_LOCALE:-zh_CN.UTF-8}
export LANG=$locale LC_ALL=$locale
# No Mono or Gecko installers: the tests need neither. No menu builder: shortcuts saved in
# the prefix must not turn into launchers on the Linux side.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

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
# Wine links the user's desktop folder to the Linux home; the prefix keeps its own, so
# that what the installer puts on the desktop stays in the build tree.
for desktop in "$WINEPREFIX"/drive_c/users/*/Desktop; do
  if [ -L "$desktop" ]; then rm -f "$desktop" && mkdir -p "$desktop"; fi
done

# Windows draws the caption buttons with its Marlett font. Wine's own copy (fonts-wine)
# lies beside Wine, where this Wine does not look; in the prefix's Fonts folder it is read.
marlett=/usr/share/wine/fonts/marlett.ttf
if [ -f "$marlett" ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" && cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
fi

# The pages ask for 微软雅黑, which Wine lacks: it is to be drawn with the CJK face the
# set-up installs. user.reg stores the value name escaped; a grep of it is the cheap check.
# The server writes user.reg every 30 s, so a value set in the last minute and not yet
# written counts as there.
font_value='"\x5fae\x8f6f\x96c5\x9ed1"="WenQuanYi Micro Hei"'
font_stamp=$WINEPREFIX/.font-replacement-set
font_missing() {
  grep -qF "$font_value" "$WINEPREFIX/user.reg" && return 1
  [ -z "$(find "$font_stamp" -newer "$WINEPREFIX/user.reg" -mmin -1 2>/dev/null)" ]
}
[ "${1:-}" = "--init" ] && ! font_missing && exit 0

# A server that outlives each program saves a second of start-up per run. It and Wine's
# background services inherit the output of whoever starts them and keep it open while
# they live, so they are started here on /dev/null: CTest and $(...) would wait for them.
wineserver -p30 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
if font_missing; then
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 微软雅黑 /t REG_SZ \
    /d 'WenQuanYi Micro Hei' /f </dev/null >/dev/null 2>&1 ||
    { echo "wine-run: could not set the font replacement in $WINEPREFIX" >&2; exit 1; }
  touch "$font_stamp"
fi
[ "${1:-}" = "--init" ] && exit 0
exec wine "$@"
