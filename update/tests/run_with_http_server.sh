#!/usr/bin/env bash
# Runs a Windows-side updater test against two web servers on free loopback ports:
#   run_with_http_server.sh NATIVE_BUILD_DIR WINE_RUN TEST.exe [test args]
# Both serve $dir/www; the test learns the folder (as a Windows path) from
# DX_UPDATE_TEST_DIR and the ports from DX_UPDATE_TEST_PORT (our test server)
# and DX_UPDATE_TEST_PYTHON_PORT (Python's http.server, which none of our code
# wrote). Our server answers DraftixDraw.exe in these folders of www so:
#   cut/          the full length announced, cut after 300,000 bytes
#   fail/         503
#   chunked/      chunked, whole;  chunked-cut/  without the last chunk after 300,000 bytes
#   open/         no length, ended by the connection's end;  open-cut/  a reset after 300,000
#   open-cut-payload/  no length, a reset after 1,000,000 (behind a test installer's program)
#   slow/         paced at 200 KB/s (and www/DraftixDraw.exe itself at 1 MB/s)
# The servers and the folder go on every exit.
set -euo pipefail
native=${DX_NATIVE_BUILD:-$1}
wine_run=$2
shift 2
server=$native/tools/httpserver/httpserver
python=/usr/bin/python3
[[ -x $server ]] || { echo "no test server at $server (build the native configuration)" >&2; exit 1; }
[[ -x $python ]] || { echo "no $python (scripts/setup.sh installs it)" >&2; exit 1; }

dir=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/www"
rules=(--pace /DraftixDraw.exe=1000000 --pace /slow/DraftixDraw.exe=200000
  --cut /cut/DraftixDraw.exe=300000 --fail /fail/DraftixDraw.exe=503
  --chunked /chunked/DraftixDraw.exe
  --chunked /chunked-cut/DraftixDraw.exe --cut /chunked-cut/DraftixDraw.exe=300000
  --no-length /open/DraftixDraw.exe
  --no-length /open-cut/DraftixDraw.exe --cut /open-cut/DraftixDraw.exe=300000
  --no-length /open-cut-payload/DraftixDraw.exe --cut /open-cut-payload/DraftixDraw.exe=1000000)
"$server" --root "$dir/www" --log "$dir/requests.log" --port-file "$dir/port" "${rules[@]}" \
  >/dev/null &
pids+=($!)
"$python" -u -m http.server --bind 127.0.0.1 --directory "$dir/www" 0 >"$dir/python.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [[ -s $dir/port ]] && grep -q 'port [0-9]' "$dir/python.out" && break
  sleep 0.05
done
[[ -s $dir/port ]] || { echo "test server did not start" >&2; exit 1; }
python_port=$(sed -nE 's/.* port ([0-9]+) .*/\1/p' "$dir/python.out" | head -n 1)
[[ -n $python_port ]] || { echo "http.server did not start: $(cat "$dir/python.out")" >&2; exit 1; }
DX_UPDATE_TEST_PORT=$(cat "$dir/port")
DX_UPDATE_TEST_PYTHON_PORT=$python_port
DX_UPDATE_TEST_DIR=$(winepath -w "$dir")
export DX_UPDATE_TEST_PORT DX_UPDATE_TEST_PYTHON_PORT DX_UPDATE_TEST_DIR
"$wine_run" "$@"
