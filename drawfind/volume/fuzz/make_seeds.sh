#!/usr/bin/env bash
# Remakes the seed corpus of the volume fuzzers from small mkntfs images changed through
# ntfs-3g (needs root and FUSE). Image seeds keep only the boot sector and the file records
# in use or once used, in the sparse form of sparse_image.h.
# Usage: make_seeds.sh [volume_dump binary, to also write the journal sidecar seed]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
mnt=$work/mnt
mkdir -p "$mnt" "$here/image_device_corpus" "$here/journal_sidecar_corpus"
cleanup() { umount "$mnt" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

sparse() {  # image -> seed
  python3 - "$1" "$2" <<'PY'
import struct, sys
image = open(sys.argv[1], 'rb').read()
def wanted(b):  # a file record in use, or one that was (a deleted entry)
    at = b * 512
    return image[at:at + 4] == b'FILE' and (image[at + 0x16] & 1 or image[at + 0x10] > 1)
keep = [0] + [b for b in range(0, len(image) // 512) if wanted(b)]
blocks = sorted(set(keep) | {b + 1 for b in keep[1:]})
out = bytearray(struct.pack('<I', len(image)))
run = []
def flush():
    if run:
        data = image[run[0] * 512:(run[-1] + 1) * 512]
        out.extend(struct.pack('<IH', run[0] * 512, len(data)) + data)
        run.clear()
for b in blocks:
    if run and (b != run[-1] + 1 or len(run) == 127):
        flush()
    run.append(b)
flush()
open(sys.argv[2], 'wb').write(out)
PY
}

make_image() {  # name size-in-MiB cluster-size setup-function
  local img=$work/$1.img
  truncate -s "$2M" "$img"
  mkntfs -F -f -q -c "$3" "$img" >/dev/null 2>&1
  ntfs-3g "$img" "$mnt"
  "$4" "$mnt"
  umount "$mnt"
  sleep 0.5
  sparse "$img" "$here/image_device_corpus/$1"
}

names() {
  mkdir -p "$1/中文目录/sub.dir" "$1/\$RECYCLE.BIN"
  for n in 图纸.dwg a.b.c.dwg .profile '!tmp' noext 'with space.x y'; do echo x > "$1/$n"; done
  echo gone > "$1/中文目录/deleted.dwg"; rm "$1/中文目录/deleted.dwg"
}
links() {
  echo data > "$1/base.dwg"
  mkdir "$1/links"
  for i in $(seq 1 12); do ln "$1/base.dwg" "$1/links/link_$i.dwg"; done
}
deep() {
  local d=$1
  for i in $(seq 1 20); do d=$d/level$i; done
  mkdir -p "$d" && : > "$d/bottom.dwg"
}

make_image names 2 4096 names
make_image links 2 4096 links
make_image deep 2 512 deep

if [[ $# -ge 1 ]]; then
  img=$work/journal.img
  truncate -s 2M "$img"
  mkntfs -F -f -q "$img" >/dev/null 2>&1
  "$1" --create-journal "$img" >/dev/null
  ntfs-3g "$img" "$mnt"; names "$mnt"; mv "$mnt/图纸.dwg" "$mnt/中文目录/"; umount "$mnt"; sleep 0.5
  "$1" "$img" >/dev/null
  cp "$img.usnjrnl" "$here/journal_sidecar_corpus/sidecar"
fi
ls -l "$here/image_device_corpus" "$here/journal_sidecar_corpus"
