#!/usr/bin/env bash
# The main job: builds the three programs and shows them under Wine, on the
# user's display when DISPLAY is set (else on a virtual one), saving
# screenshots under out/screenshots/demo/. Each program's tour is a fragment
# in scripts/demo/ that runs with BIN, BIN32, NATIVE_BIN, OUT and `shot`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$root/build}
jobs=$(nproc)

bash "$root/scripts/setup.sh"
mkdir -p "$BUILD_ROOT"
for config in native win64 win32; do
  echo "== build $config"
  "$root/scripts/build.sh" "$config" -j "$jobs" >"$BUILD_ROOT/demo-$config-build.log" 2>&1 ||
    { tail -n 40 "$BUILD_ROOT/demo-$config-build.log"; exit 1; }
done

source "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start use-user-display

export BIN=$BUILD_ROOT/win64/bin BIN32=$BUILD_ROOT/win32/bin NATIVE_BIN=$BUILD_ROOT/native
export OUT=$root/out/screenshots/demo
mkdir -p "$OUT"
shot() { import -window root "$OUT/$1.png" && echo "screenshot $OUT/$1.png"; }
# Waits up to 20 s for an X window whose name contains the text.
wait_for_window() {
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -qF "$1" && { sleep 1; return 0; }
    sleep 0.2
  done
  echo "demo: no window \"$1\"" >&2
  return 1
}
export -f shot wait_for_window

status=0
for fragment in "$root"/scripts/demo/*.sh; do
  echo "== $(basename "$fragment" .sh)"
  bash -c 'source "$1"' _ "$fragment" || { echo "demo: $(basename "$fragment") failed"; status=1; }
done
echo "screenshots in $OUT"
exit $status
