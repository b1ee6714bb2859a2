#!/usr/bin/env bash
# The program as tests and the demo start it: the demo data script publishes through the
# command line, serve writes its port file, answers, and ends cleanly on SIGTERM.
set -euo pipefail
native=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
service=$native/tools/gallery_service/gallery-service
dir=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$source_dir/make_demo_data.sh" "$native" "$dir/data" >/dev/null
"$service" publish "$dir/sources/机械" --data "$dir/data" | grep -qx 'published 机械 version 2 with 40 blocks' ||
  fail "second publish"
if "$service" publish "$dir/nothing" --data "$dir/data" 2>/dev/null; then fail "publish of nothing"; fi
if "$service" serve 2>/dev/null; then fail "serve without --data"; fi

"$service" serve --data "$dir/data" --log "$dir/log" --port-file "$dir/port" 2>/dev/null &
pid=$!
for _ in $(seq 100); do [[ -s $dir/port ]] && break; sleep 0.05; done
[[ -s $dir/port ]] || fail "no port file"
base=http://127.0.0.1:$(cat "$dir/port")
catalogue=$(curl -sS -X POST -d '' "$base/oss/gallery_download_url")
grep -q '<name>机械</name><url>'"$base"'/packages/机械.zip</url><ver>2</ver>' <<<"$catalogue" ||
  fail "catalogue: $catalogue"
[[ $(grep -o '<item>' <<<"$catalogue" | wc -l) == 4 ]] || fail "four libraries"
search=$(curl -sS -X POST "$base/gallery/search_gallery?search_content=%E5%8D%95%E5%BC%80%E9%97%A8&excepts=")
[[ $(grep -o '<item ' <<<"$search" | wc -l) == 5 ]] || fail "search: $search"
curl -sS -o "$dir/got.zip" "$base/packages/%E6%9C%BA%E6%A2%B0.zip"
cmp -s "$dir/got.zip" "$dir/data/packages/机械/2.zip" || fail "package differs"
grep -q '^POST /oss/gallery_download_url HTTP/1.1$' "$dir/log" || fail "log"

kill "$pid"
wait "$pid" || fail "exit status $?"
pid=
echo "gallery-service: command line checks passed"
