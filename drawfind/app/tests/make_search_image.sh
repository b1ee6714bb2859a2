#!/usr/bin/env bash
# Makes the NTFS image the search window tests read through DRAWFIND_IMAGES:
# drawings, documents, Chinese names and a 1 MiB file. Usage: make_search_image.sh IMAGE
set -euo pipefail
source "$(dirname "$0")/../../../tools/ntfsimage/ntfs_image.sh"
trap ntfs_image_end EXIT
ntfs_image_begin "$1" 16M
mkdir -p "$NTFS_MOUNT/projects/plans" "$NTFS_MOUNT/docs"
head -c 1048576 /dev/zero >"$NTFS_MOUNT/projects/plans/site plan.dwg"
echo drawing >"$NTFS_MOUNT/projects/plans/floor.dxf"
echo drawing >"$NTFS_MOUNT/projects/图纸.dwg"
echo text >"$NTFS_MOUNT/docs/plan notes.doc"
head -c 1023 /dev/zero >"$NTFS_MOUNT/docs/tiny.pdf"
# By code unit 爱 (U+7231) comes before 阿 (U+963F); by pinyin 阿 comes first.
echo a >"$NTFS_MOUNT/docs/爱.txt"
echo a >"$NTFS_MOUNT/docs/阿.txt"
ntfs_image_end
