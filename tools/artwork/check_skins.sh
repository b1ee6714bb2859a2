#!/usr/bin/env bash
# Checks generated artwork: sizes per band, and that every named sprite sheet
# cell (normal and second picture) holds a picture, i.e. some opaque pixels.
# Usage: check_skins.sh SKIN_DIR ART_DIR
set -euo pipefail
skin_dir=$1
art_dir=$2
convert=/usr/bin/convert
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

size_of() { "$convert" "$1" -format '%wx%h' info:; }

# name left top width height (sheet units); the second picture sits at left + width.
cells=(
  "recently-used 0 0 15 15" "favourites 30 0 15 15" "library 60 0 15 15" "add-library 90 0 15 15"
  "local-tab 120 0 15 15" "online-tab 150 0 15 15"
  "add-block 0 24 14 14" "new-folder 28 24 14 14" "delete-block 56 24 14 14" "share 84 24 14 14"
  "search-clear 0 48 16 16" "magnifier 40 48 14 14" "remove-library 186 72 14 14" "close 160 88 16 16"
  "success 72 158 14 14" "failure 72 172 14 14"
)
pictures=("empty-folder 0 200 100 70" "search-status 110 200 70 70" "share-picture 0 285 75 75")

band=0
for scale in 1 1.5 2.5 3.5; do
  band=$((band + 1))
  sheet=$skin_dir/images_$band.png
  main=$skin_dir/main_$band.png
  expect=$(awk -v s=$scale 'BEGIN { printf "%dx%d", 256 * s, 384 * s }')
  [[ $(size_of "$sheet") == "$expect" ]] || fail "$sheet is $(size_of "$sheet"), not $expect"
  expect=$(awk -v s=$scale 'BEGIN { printf "%dx%d", 735 * s, 454 * s }')
  [[ $(size_of "$main") == "$expect" ]] || fail "$main is $(size_of "$main"), not $expect"
  check_cell() {
    local name=$1 x=$2 y=$3 w=$4 h=$5 geometry alpha
    geometry=$(awk -v s=$scale -v x="$x" -v y="$y" -v w="$w" -v h="$h" \
      'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, x * s, y * s }')
    alpha=$("$convert" "$sheet" -crop "$geometry" +repage -format '%[fx:maxima.a]' info:)
    [[ $alpha == 1 ]] || fail "band $band: cell $name ($geometry) is empty"
  }
  for cell in "${cells[@]}"; do
    read -r name x y w h <<<"$cell"
    check_cell "$name" "$x" "$y" "$w" "$h"
    check_cell "$name-second" $((x + w)) "$y" "$w" "$h"
  done
  for cell in "${pictures[@]}"; do
    read -r name x y w h <<<"$cell"
    check_cell "$name" "$x" "$y" "$w" "$h"
  done
done

for piece in "129 6x4" "130 6x4" "131 6x3" "132 6x8" "133 6x6" "134 6x3" "135 6x8" \
             "139 62x52" "140 93x78" "141 155x130" "142 217x182"; do
  read -r id expect <<<"$piece"
  file=$(ls "$art_dir"/*_"$id".bmp)
  [[ $(size_of "$file") == "$expect" ]] || fail "$file is $(size_of "$file"), not $expect"
  # Bits per pixel: the 16-bit field at offset 28 of the file.
  bits=$(od -An -tu2 -j28 -N2 "$file" | tr -d ' ')
  [[ $bits == 24 ]] || fail "$file has $bits bits per pixel, not 24"
done
# The no-preview pictures lie on black: the corners stay black.
for id in 139 140 141 142; do
  corner=$("$convert" "$art_dir/nopreview_$id.bmp" -format '%[pixel:p{0,0}]' info:)
  [[ $corner == black || $corner == 'srgb(0,0,0)' ]] || fail "nopreview_$id corner is $corner"
done

echo "$failures failures"
((failures == 0))
