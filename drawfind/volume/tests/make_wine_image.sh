#!/usr/bin/env bash
# Makes the NTFS image the Windows-side test reads through DRAWFIND_IMAGES: mkntfs, then a
# few entries through ntfs-3g. Usage: make_wine_image.sh IMAGE
set -euo pipefail
source "$(dirname "$0")/../../../tools/ntfsimage/ntfs_image.sh"
trap ntfs_image_end EXIT
ntfs_image_begin "$1" 8M
mkdir "$NTFS_MOUNT/docs"
echo drawing >"$NTFS_MOUNT/图纸.dwg"
echo plan >"$NTFS_MOUNT/docs/plan.dwg"
ntfs_image_end
