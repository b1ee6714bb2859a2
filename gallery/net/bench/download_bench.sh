#!/usr/bin/env bash
# A 100 MB download from a loopback server through each transport under Wine, beside the
# command-line curl natively on the same file. Needs the native and win64 builds:
#   gallery/net/bench/download_bench.sh [BUILD_ROOT]
# Prints MB/s for each and keeps the figures in out/bench/gallery_download.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build_root=${1:-${BUILD_ROOT:-$root/build}}
server=$build_root/native/tools/httpserver/httpserver
bench=$build_root/win64/bin/gallery_download_bench.exe
[[ -x $server && -f $bench ]] || { echo "build native and win64 first" >&2; exit 1; }

dir=$(mktemp -d)
pid=
source "$root/scripts/wine-session.sh"
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  wine_session_stop || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/www" "$root/out/bench"
head -c 100000000 /dev/urandom >"$dir/www/package.zip"
"$server" --root "$dir/www" --log /dev/null --port-file "$dir/port" >/dev/null &
pid=$!
for _ in $(seq 100); do [[ -s $dir/port ]] && break; sleep 0.05; done
url=http://127.0.0.1:$(cat "$dir/port")/package.zip

wine_session_start >/dev/null
{
  best=0
  for _ in 1 2 3; do
    speed=$(curl -s -o /dev/null -w '%{speed_download}' "$url")
    best=$(awk -v a="$best" -v b="$speed" 'BEGIN { print (b > a ? b : a) }')
  done
  awk -v s="$best" 'BEGIN { printf "%-8s %8.1f MB/s  (command-line curl, native, best of 3)\n", "curl", s / 1e6 }'
  wine "$bench" "$url" "$(winepath -w "$dir")\\target.zip"
} >"$dir/figures.txt"
tee "$root/out/bench/gallery_download.txt" <"$dir/figures.txt"
