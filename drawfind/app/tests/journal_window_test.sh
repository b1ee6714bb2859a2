#!/usr/bin/env bash
# End to end under Wine: a drawing made on the volume while Drawfind runs shows up in the list
# after the search button is pressed (the journal readers apply the change and search again).
# Runs inside the test command's Wine session. Usage: journal_window_test.sh BIN_DIR WORK_DIR
set -euo pipefail
bin=$1
image=$2/journal_window.img
source "$(dirname "$0")/../../../tools/ntfsimage/ntfs_image.sh"
drawfind=
cleanup() {
  ntfs_image_end
  [[ -n $drawfind ]] && { kill "$drawfind" 2>/dev/null || true; wait "$drawfind" 2>/dev/null || true; }
}
trap cleanup EXIT
drive() { wine "$bin/wintest-drive.exe" "Draftix搜图V2.3" "$@" | tr -d '\r'; }

ntfs_image_begin "$image" 16M
mkdir "$NTFS_MOUNT/docs"
echo drawing >"$NTFS_MOUNT/docs/old plan.dwg"
ntfs_image_end

DRAWFIND_IMAGES="D=$(winepath -w "$image")" wine "$bin/Drawfind.exe" &
drawfind=$!
before=$(drive wait 3000 settext 1001 fresh rows 1002)
[[ -z $before ]] || { echo "unexpected rows before the change: $before"; exit 1; }

ntfs_image_mount "$image"
echo drawing >"$NTFS_MOUNT/docs/fresh plan.dwg"
ntfs_image_end

# The readers wait one to two seconds before they read.
after=$(drive command 1047 wait 4000 rows 1002)
expected=$'fresh plan.dwg\tdwg\tD:\\docs\\'
if [[ $after != "$expected" ]]; then
  echo "after the search button: [$after], expected [$expected]"
  exit 1
fi
echo "journal change listed: $after"
