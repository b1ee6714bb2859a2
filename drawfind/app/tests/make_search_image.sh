#!/usr/bin/env bash
# Makes the NTFS image the search window tests read through DRAWFIND_IMAGES:
# drawings, documents, a Chinese name and a 1 MiB file. Usage: make_search_image.sh IMAGE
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
truncate -s 16M "$img"
mkntfs -F -f -q "$img" >/dev/null 2>&1
ntfs-3g -o no_detach "$img" "$mnt" >/dev/null 2>&1 &
daemon=$!
for _ in $(seq 100); do mountpoint -q "$mnt" && break; sleep 0.05; done
mountpoint -q "$mnt"
mkdir -p "$mnt/projects/plans" "$mnt/docs"
head -c 1048576 /dev/zero > "$mnt/projects/plans/site plan.dwg"
echo drawing > "$mnt/projects/plans/floor.dxf"
echo drawing > "$mnt/projects/图纸.dwg"
echo text > "$mnt/docs/plan notes.doc"
head -c 1023 /dev/zero > "$mnt/docs/tiny.pdf"
umount "$mnt"
wait "$daemon"
daemon=
