#!/usr/bin/env bash
# Makes the NTFS image drawfind-cli.exe searches under Wine (mkntfs cannot run there): Chinese
# names in the root and in a Chinese folder. ntfs-3g runs in the foreground as our child, so
# waiting for it after the unmount means the image is complete. Usage: make_cli_wine_image.sh IMG
set -euo pipefail
img=$1
mnt=$(mktemp -d)
daemon=
cleanup() {
  if mountpoint -q "$mnt"; then umount "$mnt" || true; fi
  if [[ -n $daemon ]]; then wait "$daemon" 2>/dev/null || true; fi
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
mkdir "$mnt/资料"
echo drawing > "$mnt/图纸.dwg"
echo notes > "$mnt/资料/图纸说明.txt"
echo plan > "$mnt/资料/plan.dwg"
umount "$mnt"
wait "$daemon"
daemon=
