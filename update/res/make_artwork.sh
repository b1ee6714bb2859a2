#!/usr/bin/env bash
# Draws the updater's artwork (our own) into the folder given:
#   header_picture.bmp  70 x 70   bitmap 132, top right of the blue header band
#   update_strip.bmp    750 x 40  bitmap 133, five 150 x 40 frames of the blue button
#   plain_strip.bmp     750 x 40  bitmap 134, five frames of the white button
#   failure_picture.png 70 x 70   PNG 135 with alpha, shown in the failure view
# Frames: normal, hover/pressed, pressed, disabled, focused.
set -euo pipefail
out=$1
convert=/usr/bin/convert
header='#5795EB'

"$convert" -size 70x70 "xc:$header" -fill white -draw 'circle 35,35 35,9' \
  -fill "$header" -draw 'polygon 35,17 52,36 42,36 42,53 28,53 28,36 18,36' \
  -type TrueColor "BMP3:$out/header_picture.bmp"

strip() {  # file fill1 stroke1 ... (five frames)
  local file=$1
  shift
  local args=() i=0
  while (($#)); do
    local x=$((i * 150))
    args+=(-fill "$1" -stroke "$2" -draw "roundrectangle $((x + 0)),0 $((x + 149)),39 5,5")
    shift 2
    i=$((i + 1))
  done
  "$convert" -size 750x40 xc:white -strokewidth 1 "${args[@]}" -type TrueColor "BMP3:$out/$file"
}
strip update_strip.bmp '#2975E6' '#2975E6' '#1F63C7' '#1F63C7' '#1A55AD' '#1A55AD' \
  '#A9C4EE' '#A9C4EE' '#2975E6' '#0E3F8A'
strip plain_strip.bmp white '#C9CACA' '#EEF4FD' '#2975E6' '#DCE8FA' '#2975E6' \
  '#F4F4F4' '#E0E0E0' white '#2975E6'

"$convert" -size 70x70 xc:none -fill '#F29C38' -draw 'circle 35,35 35,4' \
  -fill white -draw 'roundrectangle 31,15 39,45 4,4' -draw 'circle 35,54 35,49' \
  "PNG32:$out/failure_picture.png"
