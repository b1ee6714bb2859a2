# Drawfind: scans a sample NTFS image (made with mkntfs + ntfs-3g) and searches it.
image=$BUILD_ROOT/demo-drawfind.img
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/ntfsimage/ntfs_image.sh"
cleanup() {
  ntfs_image_end
  [[ -n ${drawfind:-} ]] && { kill "$drawfind" 2>/dev/null; wait "$drawfind" 2>/dev/null; }
}
trap cleanup EXIT
ntfs_image_begin "$image" 32M
mnt=$NTFS_MOUNT
mkdir -p "$mnt/项目/住宅楼/建筑" "$mnt/项目/办公楼" "$mnt/Standards" "$mnt/Documents"
for name in 平面图 立面图 剖面图 总平面图 节点详图; do
  head -c $((RANDOM * 20)) /dev/urandom >"$mnt/项目/住宅楼/建筑/$name.dwg"
done
for name in "site plan" "floor plan L1" "floor plan L2" "roof plan" "sections"; do
  head -c $((RANDOM * 30)) /dev/urandom >"$mnt/项目/办公楼/$name.dwg"
done
for name in "title block A1" "title block A3" "symbols"; do
  head -c $((RANDOM * 5)) /dev/urandom >"$mnt/Standards/$name.dxf"
done
echo notes >"$mnt/Documents/plan notes.doc"
echo budget >"$mnt/Documents/budget.xls"
ntfs_image_end

DRAWFIND_IMAGES="D=$(winepath -w "$image")" wine "$BIN32/Drawfind.exe" &
drawfind=$!
drive() { wine "$BIN32/wintest-drive.exe" "Draftix搜图V2.3" "$@"; }
drive wait 3000 shot "$(winepath -w "$OUT/drawfind_drawings.png")"
drive settext 1001 plan shot "$(winepath -w "$OUT/drawfind_search_plan.png")"
drive settext 1001 图 shot "$(winepath -w "$OUT/drawfind_search_chinese.png")"
drive select 1043 4 settext 1001 plan shot "$(winepath -w "$OUT/drawfind_all_types.png")"
drive command 40028 shot "$(winepath -w "$OUT/drawfind_directory_panel.png")"
drive command 40029 shot "$(winepath -w "$OUT/drawfind_filter_panel.png")"
echo "screenshots drawfind_*.png"
