#!/usr/bin/env bash
# Draws the gallery's artwork in its flat look (white, light grey, accent blue
# RGB(41, 117, 230)) with ImageMagick, for the four skin size bands:
#   SKIN_DIR/images_N.png  sprite sheet, 256 x 384 sheet units times the band's picture scale
#   SKIN_DIR/main_N.png    main window background, 735 x 454 times the picture scale
#   ART_DIR/scroll_129.bmp ... scroll_135.bmp   scroll bar overlay pieces (24-bit)
#   ART_DIR/nopreview_139.bmp ... _142.bmp      no-preview pictures on black (24-bit)
# Usage: make_skins.sh SKIN_DIR ART_DIR
# The sheet cells are listed in gallery/controls/skin_cells.h.
set -euo pipefail
skin_dir=${1:?usage: make_skins.sh SKIN_DIR ART_DIR}
art_dir=${2:?usage: make_skins.sh SKIN_DIR ART_DIR}
mkdir -p "$skin_dir" "$art_dir"
# The real ImageMagick, never a wrapper earlier on PATH.
convert=/usr/bin/convert
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

grey='#999999'
dark='#5A5B5B'
blue='#2975E6'
red='#EB5350'
green='#3CB371'
band='#F2F3F5'
disabled='#C8C8C8'

# Each icon is MVG drawn in its own cell: icon_NAME X Y COLOUR.
begin() { printf 'push graphic-context\ntranslate %s,%s\nfill none stroke %s stroke-width 1.3\n' "$1" "$2" "$3"; }
end() { printf 'pop graphic-context\n'; }

icon_clock() { begin "$@"; printf 'circle 7.5,7.5 7.5,1.5\nline 7.5,4 7.5,7.8\nline 7.5,7.8 10.5,9.5\n'; end; }
icon_star() { begin "$@"; printf 'stroke-linejoin round\npolygon 7.5,1.5 9.3,5.6 13.7,5.9 10.3,8.8 11.4,13.2 7.5,10.8 3.6,13.2 4.7,8.8 1.3,5.9 5.7,5.6\n'; end; }
icon_books() { begin "$@"; printf 'rectangle 2,3 5,13\nrectangle 6,2 9,13\npolygon 10,3.5 12.8,2.8 14,12.6 11.2,13.3\n'; end; }
icon_plus_circle() { begin "$@"; printf 'circle 7.5,7.5 7.5,1.5\nline 7.5,4.5 7.5,10.5\nline 4.5,7.5 10.5,7.5\n'; end; }
icon_monitor() { begin "$@"; printf 'rectangle 1.5,2.5 13.5,10.5\nline 7.5,10.5 7.5,13\nline 4.5,13 10.5,13\n'; end; }
icon_cloud() { begin "$@"; printf 'path "M 4,12 A 3,3 0 0,1 3.5,6.2 A 4,4 0 0,1 11,5.2 A 3.4,3.4 0 0,1 11.5,12 Z"\n'; end; }
icon_plus() { begin "$@"; printf 'stroke-width 1.6\nline 7,2 7,12\nline 2,7 12,7\n'; end; }
icon_folder() { begin "$@"; printf 'stroke-linejoin round\npolygon 1.5,3 5.5,3 7,4.5 12.5,4.5 12.5,11.5 1.5,11.5\nline 7,6.5 7,10\nline 5.2,8.2 8.8,8.2\n'; end; }
icon_trash() { begin "$@"; printf 'line 2,3.5 12,3.5\nline 5.5,3.5 5.5,1.8\nline 5.5,1.8 8.5,1.8\nline 8.5,1.8 8.5,3.5\npolygon 3.3,3.5 10.7,3.5 10,12.5 4,12.5\nline 6,6 6,10.5\nline 8,6 8,10.5\n'; end; }
icon_share() { begin "$@"; printf 'circle 3,7 3,5.3\ncircle 11,3 11,1.3\ncircle 11,11 11,9.3\nline 4.5,6.2 9.5,3.8\nline 4.5,7.8 9.5,10.2\n'; end; }
icon_clear() { begin "$@"; printf 'circle 8,8 8,1.5\nline 5.5,5.5 10.5,10.5\nline 10.5,5.5 5.5,10.5\n'; end; }
icon_magnifier() { begin "$@"; printf 'stroke-width 1.5\ncircle 6,6 6,1.5\nline 9.3,9.3 12.8,12.8\n'; end; }
icon_close() { begin "$@"; printf 'stroke-width 1.5\nline 4,4 12,12\nline 12,4 4,12\n'; end; }
# Filled round badges: badge_KIND X Y FILL.
badge_remove() { printf 'push graphic-context\ntranslate %s,%s\nfill %s stroke none\ncircle 7,7 7,0.5\nstroke white stroke-width 1.6\nline 4,7 10,7\npop graphic-context\n' "$1" "$2" "$3"; }
badge_success() { printf 'push graphic-context\ntranslate %s,%s\nfill %s stroke none\ncircle 7,7 7,0.5\nfill none stroke white stroke-width 1.6\npolyline 3.8,7.2 6.2,9.6 10.4,4.8\npop graphic-context\n' "$1" "$2" "$3"; }
badge_failure() { printf 'push graphic-context\ntranslate %s,%s\nfill %s stroke none\ncircle 7,7 7,0.5\nstroke white stroke-width 1.8\nline 7,3.3 7,8\nline 7,9.8 7,10.8\npop graphic-context\n' "$1" "$2" "$3"; }

sheet_mvg() {
  # Sidebar and tab icons, 15 x 15: normal picture, then hover picture.
  local x=0 name
  for name in clock star books plus_circle monitor cloud; do
    icon_$name $x 0 "$grey"; icon_$name $((x + 15)) 0 "$blue"; x=$((x + 30))
  done
  # Favourites tools, 14 x 14: enabled picture, then disabled picture.
  x=0
  for name in plus folder trash share; do
    icon_$name $x 24 "$dark"; icon_$name $((x + 14)) 24 "$disabled"; x=$((x + 28))
  done
  icon_clear 0 48 "$grey"; icon_clear 16 48 "$blue"
  icon_magnifier 40 48 "$grey"; icon_magnifier 54 48 "$blue"
  badge_remove 186 72 "$red"; badge_remove 200 72 '#CF4947'
  icon_close 160 88 "$grey"; icon_close 176 88 "$red"
  badge_success 72 158 "$green"; badge_success 86 158 "$green"
  badge_failure 72 172 "$red"; badge_failure 86 172 "$red"
  # Empty folder picture (100 x 70) and the online search status picture (70 x 70).
  printf 'push graphic-context\ntranslate 0,200\nfill %s stroke #D4D3D3 stroke-width 1.5\n' "$band"
  printf 'polygon 12,18 40,18 46,25 88,25 88,62 12,62\nfill white\npolygon 12,30 88,30 88,62 12,62\n'
  printf 'fill none stroke %s stroke-width 2\nline 42,46 58,46\npop graphic-context\n' "$blue"
  printf 'push graphic-context\ntranslate 110,200\nfill %s stroke none\ncircle 35,35 35,3\n' "$band"
  printf 'fill none stroke %s stroke-width 3\ncircle 31,31 31,16\nline 42,42 54,54\npop graphic-context\n' "$blue"
  # Share picture, 75 x 75: blue disc with the share mark.
  printf 'push graphic-context\ntranslate 0,285\nfill %s stroke none\ncircle 37.5,37.5 37.5,2\n' "$blue"
  printf 'fill white\ncircle 25,38 25,31.5\ncircle 50,25 50,18.5\ncircle 50,51 50,44.5\n'
  printf 'fill none stroke white stroke-width 4\nline 25,38 50,25\nline 25,38 50,51\npop graphic-context\n'
}

main_mvg() {
  # The main window: white body, header and footer bands, sidebar with a
  # hairline and the frame. The header's left end stays free for the title.
  printf 'fill white stroke none\nrectangle 0,0 735,454\n'
  printf 'fill %s\nrectangle 1,1 734,29\nrectangle 1,425 734,453\n' "$band"
  printf 'fill #F7F8FA\nrectangle 1,30 112,424\n'
  printf 'stroke #E4E5E8 stroke-width 1\nline 112.5,30 112.5,424\nline 1,29.5 734,29.5\nline 1,424.5 734,424.5\n'
  printf 'fill none stroke #888888 stroke-width 1\nrectangle 0.5,0.5 734.5,453.5\n'
}

bands=("1 1" "2 1.5" "3 2.5" "4 3.5")
for entry in "${bands[@]}"; do
  read -r n scale <<<"$entry"
  width=$(awk -v s="$scale" 'BEGIN { printf "%d", 256 * s }')
  height=$(awk -v s="$scale" 'BEGIN { printf "%d", 384 * s }')
  "$convert" -size "${width}x${height}" xc:none -draw "scale $scale,$scale
$(sheet_mvg)" "PNG32:$skin_dir/images_$n.png"
  width=$(awk -v s="$scale" 'BEGIN { printf "%d", 735 * s }')
  height=$(awk -v s="$scale" 'BEGIN { printf "%d", 454 * s }')
  "$convert" -size "${width}x${height}" xc:white -draw "scale $scale,$scale
$(main_mvg)" "PNG24:$skin_dir/main_$n.png"
done

# Scroll bar pieces, 6 pixels wide: caps 4 high, thumb ends 3 high; the track
# and the thumb middle are stretched by the overlay.
track='#F2F3F5'
thumb='#DCDDE1'
bmp() { "$convert" "$@" -type TrueColor "BMP3:$art_dir/$out"; }
out=scroll_129.bmp bmp -size 6x4 xc:"$track"
out=scroll_130.bmp bmp -size 6x4 xc:"$track"
out=scroll_131.bmp bmp -size 6x3 xc:"$track" -fill "$thumb" -draw 'rectangle 0,0 5,1' -draw 'rectangle 1,2 4,2'
out=scroll_132.bmp bmp -size 6x8 xc:"$thumb"
out=scroll_133.bmp bmp -size 6x6 xc:"$thumb" -fill '#C7C8CD' -draw 'rectangle 1,0 4,0' -draw 'rectangle 1,2 4,2' -draw 'rectangle 1,4 4,4'
out=scroll_134.bmp bmp -size 6x3 xc:"$track" -fill "$thumb" -draw 'rectangle 1,0 4,0' -draw 'rectangle 0,1 5,2'
out=scroll_135.bmp bmp -size 6x8 xc:"$track"

# No-preview pictures on black: a framed sheet with a folded corner, and the
# words "暂无预览" (no preview) below it where the font is installed.
nopreview() {
  local id=$1 width=$2 height=$3 s
  s=$(awk -v w="$width" 'BEGIN { printf "%.3f", w / 62 }')
  local text=()
  if [[ -f $font ]]; then
    text=(-font "$font" -fill '#8C8C8C' -pointsize "$(awk -v s="$s" 'BEGIN { printf "%.1f", 9 * s }')"
          -gravity south -annotate "+0+$(awk -v s="$s" 'BEGIN { printf "%d", 2 * s }')" '暂无预览')
  fi
  "$convert" -size "${width}x${height}" xc:black -draw "scale $s,$s
fill none stroke #8C8C8C stroke-width 1.2 stroke-linejoin round
polygon 21,6 36,6 42,12 42,34 21,34
polyline 36,6 36,12 42,12
line 25,18 38,18
line 25,23 38,23
line 25,28 33,28" "${text[@]}" -type TrueColor "BMP3:$art_dir/nopreview_$id.bmp"
}
nopreview 139 62 52
nopreview 140 93 78
nopreview 141 155 130
nopreview 142 217 182
