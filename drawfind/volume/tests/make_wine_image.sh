#!/usr/bin/env bash
# Makes the NTFS image the Windows-side test reads through DRAWFIND_IMAGES: mkntfs, then a
# few entries through ntfs-3g. ntfs-3g runs in the foreground as our child so that, after the
# unmount, waiting for it means the image is complete. Usage: make_wine_image.sh IMAGE
set -euo pipefail
img=$1
mnt=$(mktemp -d)
daemon=
cleanup() {
  umount "$mnt" 2>/dev/null || true
  [[ -n $daemon ]] && wait "$daemon" 2>/dev/null || true
  rmdir "$mnt"
}
trap cleanup EXIT
rm -f "$img" "$img.usnjrnl"
truncate -s 8M "$img"
mkntfs -F -f -q "$img" >/dev/null 2>&1
ntfs-3g -o no_detach "$img" "$mnt" >/dev/null 2>&1 &
daemon=$!
for _ in $(seq 100); do mountpoint -q "$mnt" && break; sleep 0.05; done
mountpoint -q "$mnt"
mkdir "$mnt/docs"
echo drawing > "$mnt/图纸.dwg"
echo plan > "$mnt/docs/plan.dwg"
umount "$mnt"
wait "$daemon"
daemon=
