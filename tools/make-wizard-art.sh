#!/usr/bin/env bash
# Draws the pictures of the new-genealogy wizard into shell/res/
# with ImageMagick: the side picture, the page picture, one preview per page
# style and the style list's two 16 x 16 icons (teal RGB(0,128,128) is the
# mask colour). Run from the repository root: bash tools/make-wizard-art.sh
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/shell/res"
font=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
kai=/usr/share/fonts/truetype/arphic/ukai.ttc

convert -size 110x330 gradient:'#7a1f1f'-'#2b0d0d' \
    -fill '#e8c77a' -font "$kai" -pointsize 34 -gravity north \
    -annotate +0+40 '添\n加\n宗\n谱' \
    -stroke '#e8c77a' -strokewidth 2 -fill none -draw 'rectangle 12,18 97,312' \
    BMP3:"$out/wizard-side.bmp"

convert -size 64x64 xc:'#808080' -fill '#f4ecd8' -draw 'rectangle 10,6 54,58' \
    -stroke '#7a1f1f' -strokewidth 2 -draw 'line 32,6 32,58' \
    -stroke none -fill '#7a1f1f' -font "$kai" -pointsize 14 -annotate +14+26 '宗' -annotate +36+26 '谱' \
    "$out/wizard-page.gif"

# id:name:columns — vertical styles get ruled columns, book styles lines of text.
styles="187:欧式:v 210:欧式后转式:v 189:吊线式:h 188:吊线后转式:h 191:苏式:s 192:现代欧式:v
190:现代欧式后转式:v 209:现代吊线式:h 211:现代吊线后转式:h 194:书籍式:b 206:书籍分栏式:c"
for entry in $styles; do
    IFS=: read -r id name kind <<<"$entry"
    draw=()
    case $kind in
    v|s) for x in 20 38 56 74 92 110 128; do draw+=(-draw "line $x,40 $x,190"); done ;;
    h) draw+=(-draw "line 75,40 75,70" -draw "line 30,70 120,70" -draw "line 30,70 30,100"
              -draw "line 75,70 75,100" -draw "line 120,70 120,100") ;;
    b) for y in 50 66 82 98 114 130 146 162 178; do draw+=(-draw "line 18,$y 132,$y"); done ;;
    c) for y in 50 66 82 98 114 130 146 162 178; do draw+=(-draw "line 18,$y 70,$y" -draw "line 80,$y 132,$y"); done ;;
    esac
    convert -size 150x200 xc:'#fbf6ea' -stroke '#5a3a2a' -fill none -draw 'rectangle 8,30 142,194' \
        "${draw[@]}" -stroke none -fill '#7a1f1f' -font "$font" -pointsize 15 -gravity north \
        -annotate +0+6 "$name" "$out/style$id.gif"
done

convert -size 16x16 xc:'#008080' -fill '#7a1f1f' -draw 'rectangle 3,2 12,13' -fill '#f4ecd8' \
    -draw 'line 7,3 7,12' /tmp/wizard-icon0.png
convert -size 16x16 xc:'#008080' -fill '#1f3f7a' -draw 'rectangle 2,3 13,12' -fill '#f4ecd8' \
    -draw 'line 4,6 11,6' -draw 'line 4,9 11,9' /tmp/wizard-icon1.png
convert /tmp/wizard-icon0.png /tmp/wizard-icon1.png +append -type truecolor BMP3:"$out/wizard-styles.bmp"
rm -f /tmp/wizard-icon0.png /tmp/wizard-icon1.png
