#!/usr/bin/env bash
# Checks the test server the way the updater's tests use it: file with its
# length, failure and cut on request, pacing, answers without a length
# (chunked or until the connection ends, whole or cut), and the request log.
set -euo pipefail
server=$1
dir=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$dir/www"
head -c 300000 /dev/urandom >"$dir/www/setup.exe"
"$server" --root "$dir/www" --log "$dir/log" --port-file "$dir/port" \
  --fail /broken.exe=503 --cut /setup-cut.exe=100000 --pace /slow.exe=600000 \
  --chunked /chunked.exe --chunked /chunked-cut.exe --cut /chunked-cut.exe=100000 \
  --no-length /open.exe --no-length /open-cut.exe --cut /open-cut.exe=100000 >/dev/null &
pid=$!
for _ in $(seq 50); do [[ -s $dir/port ]] && break; sleep 0.1; done
port=$(cat "$dir/port")
base=http://127.0.0.1:$port
cp "$dir/www/setup.exe" "$dir/www/setup-cut.exe"
for name in slow chunked chunked-cut open open-cut; do cp "$dir/www/setup.exe" "$dir/www/$name.exe"; done

# A file comes whole, with its length.
headers=$(curl -sS -D - -o "$dir/got" "$base/setup.exe")
cmp -s "$dir/got" "$dir/www/setup.exe" || fail "file differs"
grep -qi '^content-length: 300000' <<<"$headers" || fail "no length: $headers"

# Missing files, escapes and failures on request.
[[ $(curl -s -o /dev/null -w '%{http_code}' "$base/nothing.exe") == 404 ]] || fail "404"
[[ $(curl -s -o /dev/null -w '%{http_code}' --path-as-is "$base/../etc/passwd") == 404 ]] || fail "escape"
[[ $(curl -s -o /dev/null -w '%{http_code}' "$base/broken.exe") == 503 ]] || fail "503"

# A cut transfer announces the full length and ends early.
if curl -sS -o "$dir/cut" "$base/setup-cut.exe" 2>/dev/null; then fail "cut transfer succeeded"; fi
[[ $(stat -c %s "$dir/cut") == 100000 ]] || fail "cut size $(stat -c %s "$dir/cut")"

# Without a length: chunked, or ended by the connection's end; whole, or cut
# (without the last chunk, or with a reset).
headers=$(curl -sS -D - -o "$dir/got" "$base/chunked.exe")
cmp -s "$dir/got" "$dir/www/setup.exe" || fail "chunked file differs"
grep -qi '^transfer-encoding: chunked' <<<"$headers" || fail "not chunked: $headers"
grep -qi '^content-length' <<<"$headers" && fail "chunked with a length: $headers"
headers=$(curl -sS -D - -o "$dir/got" "$base/open.exe")
cmp -s "$dir/got" "$dir/www/setup.exe" || fail "file without length differs"
grep -qi '^content-length\|^transfer-encoding' <<<"$headers" && fail "framed: $headers"
for cut in chunked-cut open-cut; do
  if curl -sS -o "$dir/cut" "$base/$cut.exe" 2>/dev/null; then fail "$cut transfer succeeded"; fi
  # A reset may discard the last bytes in flight.
  size=$(stat -c %s "$dir/cut")
  ((size > 0 && size <= 100000)) || fail "$cut size $size"
done

# Pacing slows a transfer down (300 KB at 600 KB/s: about half a second).
start=$(date +%s%N)
curl -sS -o /dev/null "$base/slow.exe"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
((elapsed_ms >= 400)) || fail "pace: ${elapsed_ms} ms"

# Any verb is accepted and recorded with its headers and exact body.
curl -sS -X Post -H 'Content-Type: application/x-www-form-urlencoded' -A 'Raw HTML Reader' \
  --data-binary 'a=1&b=' "$base/report?g=api" >/dev/null
grep -q '^GET /setup.exe$' "$dir/log" || fail "GET not logged"
grep -q '^Post /report?g=api$' "$dir/log" || fail "Post not logged"
grep -q '^  User-Agent: Raw HTML Reader$' "$dir/log" || fail "agent not logged"
grep -q '^  Content-Type: application/x-www-form-urlencoded$' "$dir/log" || fail "type not logged"
grep -A1 '^body 6$' "$dir/log" | grep -qx 'a=1&b=' || fail "body not logged"

# SIGTERM stops it.
kill "$pid"
wait "$pid" || fail "exit status $?"
pid=
echo "httpserver: all checks passed"
