# Sourced by test fixtures and the demo: makes a fresh NTFS image and fills it
# through ntfs-3g, the way a person would on a real volume.
#   ntfs_image_begin IMAGE SIZE   mkntfs, then mount; the mount point is $NTFS_MOUNT
#   ntfs_image_mount IMAGE        mount an existing image to change it
#   ntfs_image_end                unmount, and wait until ntfs-3g has written everything
# ntfs-3g runs in the foreground as our child, so waiting for it after the unmount means the
# image is complete. The caller's EXIT trap should call ntfs_image_end too.

ntfs_image_begin() {
  local image=$1 size=$2
  rm -f "$image" "$image.usnjrnl"
  truncate -s "$size" "$image"
  mkntfs -F -f -q "$image" >/dev/null 2>&1
  ntfs_image_mount "$image"
}

ntfs_image_mount() {
  local image=$1
  NTFS_MOUNT=$(mktemp -d)
  ntfs-3g -o no_detach "$image" "$NTFS_MOUNT" >/dev/null 2>&1 &
  NTFS_DAEMON=$!
  for _ in $(seq 100); do mountpoint -q "$NTFS_MOUNT" && break; sleep 0.05; done
  mountpoint -q "$NTFS_MOUNT"
}

ntfs_image_end() {
  [[ -n ${NTFS_MOUNT:-} ]] || return 0
  umount "$NTFS_MOUNT" 2>/dev/null || true
  [[ -n ${NTFS_DAEMON:-} ]] && { wait "$NTFS_DAEMON" 2>/dev/null || true; }
  rmdir "$NTFS_MOUNT" 2>/dev/null || true
  NTFS_MOUNT= NTFS_DAEMON=
}
