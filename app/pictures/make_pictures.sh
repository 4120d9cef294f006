#!/usr/bin/env bash
# Redraws the page pictures. The JPEGs are committed and the build embeds them
# as they are, so run this only to change a picture, then commit the output.
#   bash app/pictures/make_pictures.sh
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# /usr/local/bin/convert may be a stand-in that only handles a few conversions.
if command -v magick >/dev/null 2>&1; then
  IM=(magick)
elif [[ -x /usr/bin/convert ]]; then
  IM=(/usr/bin/convert)
else
  IM=(convert)
fi

# First font file of a fontconfig pattern, or nothing.
font_file() {
  fc-list "$1" file | sed -n '1s/:[[:space:]]*$//p'
}
CJK=$(font_file ':family=WenQuanYi Micro Hei')
LATIN=$(fc-list ':family=DejaVu Sans:style=Bold' file | sed -n 's/:[[:space:]]*$//;/DejaVuSans-Bold\.ttf$/p' | sed -n 1p)
[[ -n $CJK ]] || { echo "make_pictures: font WenQuanYi Micro Hei not found" >&2; exit 1; }
[[ -n $LATIN ]] || { echo "make_pictures: font DejaVu Sans Bold not found" >&2; exit 1; }

BLUE='rgb(42,65,133)'   # the page colour; the radio and check boxes paint it too
CYAN='rgb(6,174,219)'   # button faces and accents
NAVY='rgb(24,38,82)'

# save NAME SAMPLING convert-arguments...
# Baseline, three components and no metadata: each picture is embedded once, and
# every byte of it is a byte of the exe.
save() {
  local name=$1 sampling=$2
  shift 2
  "${IM[@]}" "$@" -strip -colorspace sRGB -type TrueColor -interlace none \
    -sampling-factor "$sampling" -quality 90 "$here/$name"
}

# ink TEXT POINTSIZE FONT COLOUR: appends to ARGS a layer holding just the
# text's ink. Centring the ink box rather than the font's line box keeps CJK
# words optically centred, as their glyphs sit high in the em square.
ARGS=()
ink() {
  ARGS+=( '(' -background none -stroke none -fill "$4" -font "$3" -pointsize "$2" "label:$1" -trim +repage ')' )
}

# place X Y: composites the last layer onto the one before at X,Y.
place() {
  ARGS+=( -gravity NorthWest -geometry "+$1+$2" -composite )
}

# centre: composites the last layer onto the middle of the one before.
centre() {
  ARGS+=( -gravity center -geometry +0+0 -composite )
}

# --- page background -----------------------------------------------------
# A flat colour costs almost nothing per block; at this quality it decodes
# back to exactly the page colour.
save background.jpg 2x2 -size 1000x1000 "xc:$BLUE"

# --- button faces --------------------------------------------------------
face() {
  ARGS=( -size 80x30 "xc:$CYAN" )
  ink "$2" 16 "$CJK" white
  centre
  save "$1" 1x1 "${ARGS[@]}"
}
face face_next.jpg    下一步
face face_exit.jpg    退出
face face_install.jpg 安装
face face_finish.jpg  完成

# --- banner --------------------------------------------------------------
# The welcome page shows only its top-left 216 x 72, so everything stays there.
ARGS=( -size 239x76 "xc:$BLUE"
  -fill "$CYAN" -draw 'roundrectangle 8,10 62,64 6,6'
  -fill none -stroke white -strokewidth 3 -draw 'circle 35,37 35,17'
  -strokewidth 5 \
  -draw 'stroke-linecap round stroke-linejoin round path "M 25,37 L 32,45 L 46,28"' -stroke none )
ink Quorvex 30 "$LATIN" white
place 72 12
ink 'V2.4  安装程序' 13 "$CJK" "$CYAN"
place 74 50
save banner.jpg 1x1 "${ARGS[@]}"

# --- welcome page badges -------------------------------------------------
# Drawn four times larger and box-filtered down for clean small edges.
badge() {
  local name=$1
  shift
  save "$name" 1x1 -size 240x240 "xc:$BLUE" \
    -fill white -draw 'circle 120,120 120,8' \
    -fill "$CYAN" -draw 'circle 120,120 120,24' \
    "$@" -scale 25%
}

badge badge_globe.jpg \
  -fill none -stroke white -strokewidth 8 \
  -draw 'circle 120,120 120,64' \
  -draw 'ellipse 120,120 24,56 0,360' \
  -draw 'line 64,120 176,120' -draw 'line 120,64 120,176' \
  -draw 'line 72,92 168,92' -draw 'line 72,148 168,148'

rosette=()
for ((i = 0; i < 12; i++)); do
  # Scallops round the medal, every 30 degrees.
  x=$(awk -v i="$i" 'BEGIN { printf "%.1f", 120 + 46 * cos(i * 3.14159265 / 6) }')
  y=$(awk -v i="$i" 'BEGIN { printf "%.1f", 98 + 46 * sin(i * 3.14159265 / 6) }')
  rosette+=( -draw "circle $x,$y $x,$(awk -v y="$y" 'BEGIN { printf "%.1f", y + 13 }')" )
done
badge badge_rosette.jpg \
  -fill white -stroke "$CYAN" -strokewidth 4 \
  -draw 'polygon 96,124 122,138 102,200 88,182 70,188' \
  -draw 'polygon 144,124 118,138 138,200 152,182 170,188' \
  -stroke none "${rosette[@]}" -draw 'circle 120,98 120,48' \
  -fill none -stroke "$CYAN" -strokewidth 6 -draw 'circle 120,98 120,66'

badge badge_person.jpg \
  -fill white -draw 'circle 120,86 120,54' \
  -draw 'path "M 60,182 C 60,138 88,126 120,126 C 152,126 180,138 180,182 Z"'

badge badge_basket.jpg \
  -fill none -stroke white -strokewidth 10 \
  -draw 'path "M 80,110 C 80,52 160,52 160,110"' \
  -stroke none -fill white \
  -draw 'polygon 58,116 182,116 166,182 74,182' \
  -draw 'roundrectangle 46,102 194,124 6,6' \
  -stroke "$CYAN" -strokewidth 8 \
  -draw 'line 96,134 100,170' -draw 'line 120,134 120,170' -draw 'line 144,134 140,170'

# --- 2.0 style preview ---------------------------------------------------
# Tiles of the main menu in two columns, a strip of round shortcuts and the
# menu title down the right-hand side.
tile() { # tile X Y COLOUR CAPTION icon-arguments...
  local x=$1 y=$2 colour=$3 caption=$4
  shift 4
  ARGS+=( '(' -size 96x96 "xc:$colour" -fill white -stroke white "$@" -stroke none ')' )
  place "$x" "$y"
  ink "$caption" 15 "$CJK" white
  local w
  w=$("${IM[@]}" -background none -font "$CJK" -pointsize 15 "label:$caption" -trim -format '%w' info:)
  place $((x + (96 - w) / 2)) $((y + 70))
}
glyph() { # glyph TEXT: a bold text icon, centred in the tile's upper part
  printf '%s\n' -fill white -stroke none -font "$LATIN" -pointsize 24 -gravity north -annotate +0+16 "$1"
}

ARGS=( -size 299x451 "xc:$BLUE" )
tile 12 14 'rgb(231,76,60)' 计算 -fill none -strokewidth 3 \
  -draw 'roundrectangle 34,12 62,60 3,3' -draw 'line 39,22 57,22' \
  -fill white -strokewidth 1 \
  -draw 'rectangle 39,31 44,36' -draw 'rectangle 46,31 51,36' -draw 'rectangle 53,31 57,36' \
  -draw 'rectangle 39,40 44,45' -draw 'rectangle 46,40 51,45' -draw 'rectangle 53,40 57,45' \
  -draw 'rectangle 39,49 44,54' -draw 'rectangle 46,49 51,54' -draw 'rectangle 53,49 57,54'
mapfile -t g < <(glyph 'f(x)')
tile 116 14 'rgb(46,204,113)' 函数 "${g[@]}"
tile 12 118 'rgb(243,156,18)' 统计 -strokewidth 1 \
  -draw 'rectangle 28,42 36,58' -draw 'rectangle 42,28 50,58' -draw 'rectangle 56,36 64,58' \
  -strokewidth 2 -draw 'line 24,60 72,60'
mapfile -t g < <(glyph 'x=?')
tile 116 118 'rgb(155,89,182)' 方程 "${g[@]}"
tile 12 222 'rgb(26,188,156)' 图形 -fill none -strokewidth 2 \
  -draw 'line 22,38 74,38' -draw 'line 26,14 26,62' -strokewidth 3 \
  -draw 'path "M 26,38 C 34,14 42,14 48,38 C 54,62 62,62 70,38"'
tile 116 222 'rgb(232,67,147)' 矩阵 -strokewidth 1 \
  -draw 'rectangle 30,18 40,28' -draw 'rectangle 43,18 53,28' -draw 'rectangle 56,18 66,28' \
  -draw 'rectangle 30,31 40,41' -draw 'rectangle 43,31 53,41' -draw 'rectangle 56,31 66,41' \
  -draw 'rectangle 30,44 40,54' -draw 'rectangle 43,44 53,54' -draw 'rectangle 56,44 66,54'
tile 12 326 'rgb(52,152,219)' 工具 -strokewidth 1 \
  -draw 'roundrectangle 24,30 72,58 3,3' -fill none -strokewidth 3 \
  -draw 'roundrectangle 38,20 58,30 3,3' -stroke 'rgb(52,152,219)' -draw 'line 24,42 72,42'
tile 116 326 'rgb(127,140,141)' 设置 -fill none -strokewidth 6 \
  -draw 'circle 48,37 48,25' -strokewidth 5 \
  -draw 'line 48,13 48,19' -draw 'line 48,55 48,61' -draw 'line 24,37 30,37' -draw 'line 66,37 72,37' \
  -draw 'line 31,20 35,24' -draw 'line 61,50 65,54' -draw 'line 31,54 35,50' -draw 'line 61,24 65,20'
# Right-hand strip: the title written downwards, then the round shortcuts.
ARGS+=( -fill "$NAVY" -draw 'rectangle 222,0 298,450' )
ink $'主\n菜\n单' 20 "$CJK" white
place 250 16
for y in 120 180 240 300 360; do
  ARGS+=( -fill "$CYAN" -stroke white -strokewidth 2 -draw "circle 260,$y 260,$((y - 18))" -stroke none )
done
for pair in '?:120' 'i:180' '+:240' '−:300' '≡:360'; do
  ink "${pair%%:*}" 18 "$LATIN" white
  w=$("${IM[@]}" -background none -font "$LATIN" -pointsize 18 "label:${pair%%:*}" -trim -format '%w,%h' info:)
  y=${pair##*:}
  place $((260 - ${w%,*} / 2)) $((y - ${w#*,} / 2))
done
ink 'Quorvex V2.4' 12 "$LATIN" 'rgb(170,185,220)'
place 12 430
save preview_2_0.jpg 2x2 "${ARGS[@]}"

# --- classic style preview -----------------------------------------------
# One mode screen: title, a drawn face, two options, a button and the mode tabs.
ARGS=( -size 296x529 "xc:$BLUE" )
ink 基本模式 24 "$CJK" white
place 16 18
ARGS+=( -stroke "$CYAN" -strokewidth 2 -draw 'line 16,56 280,56' -stroke none
  # the face
  -fill 'rgb(255,206,84)' -stroke white -strokewidth 4 -draw 'circle 148,190 148,112'
  -stroke none -fill "$NAVY" -draw 'ellipse 122,170 9,13 0,360' -draw 'ellipse 174,170 9,13 0,360'
  -fill 'rgb(240,128,110)' -draw 'ellipse 104,206 12,7 0,360' -draw 'ellipse 192,206 12,7 0,360'
  -fill none -stroke "$NAVY" -strokewidth 6 -draw 'path "M 112,214 C 126,240 170,240 184,214"'
  # the two options, the first one chosen
  -stroke white -strokewidth 2 -fill "$CYAN" -draw 'circle 36,317 36,307'
  -fill none -draw 'circle 36,367 36,357' -stroke none
  -stroke 'rgb(70,96,170)' -strokewidth 1 -draw 'line 16,342 280,342' -draw 'line 16,392 280,392' -stroke none
  -fill "$CYAN" -draw 'roundrectangle 184,420 280,456 6,6' )
ink 开始练习 18 "$CJK" white
place 58 306
ink 查看记录 18 "$CJK" white
place 58 356
ink 确定 18 "$CJK" white
w=$("${IM[@]}" -background none -font "$CJK" -pointsize 18 label:确定 -trim -format '%w,%h' info:)
place $((232 - ${w%,*} / 2)) $((438 - ${w#*,} / 2))
# Tabs along the bottom; the first, the current mode, stands taller.
x=4
for tab in 'rgb(231,76,60):基本:484' 'rgb(46,204,113):进阶:492' \
            'rgb(243,156,18):挑战:492' 'rgb(155,89,182):设置:492'; do
  IFS=: read -r colour label top <<<"$tab"
  ARGS+=( -fill "$colour" -draw "roundrectangle $x,$top $((x + 68)),540 6,6" )
  ink "$label" 15 "$CJK" white
  w=$("${IM[@]}" -background none -font "$CJK" -pointsize 15 "label:$label" -trim -format '%w' info:)
  place $((x + (68 - w) / 2)) $((top + 12))
  x=$((x + 72))
done
save preview_classic.jpg 2x2 "${ARGS[@]}"
