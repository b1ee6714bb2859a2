#!/usr/bin/env bash
# Runs a Windows-side updater test against the native test server:
#   run_with_http_server.sh NATIVE_BUILD_DIR WINE_RUN TEST.exe [test args]
# The server serves $dir/www on a free loopback port; the test learns the
# port and the folder (as a Windows path) from DX_UPDATE_TEST_PORT and
# DX_UPDATE_TEST_DIR. Paths under /cut/ are cut after 300,000 bytes, under
# /fail/ answered with 503; /DraftixDraw.exe is paced at 1 MB/s so the
# progress bar can be watched. The server and the folder go on every exit.
set -euo pipefail
native=${DX_NATIVE_BUILD:-$1}
wine_run=$2
shift 2
server=$native/tools/httpserver/httpserver
[[ -x $server ]] || { echo "no test server at $server (build the native configuration)" >&2; exit 1; }

dir=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/www"
"$server" --root "$dir/www" --log "$dir/requests.log" --port-file "$dir/port" \
  --pace /DraftixDraw.exe=1000000 --cut /cut/DraftixDraw.exe=300000 \
  --fail /fail/DraftixDraw.exe=503 >/dev/null &
pid=$!
for _ in $(seq 100); do [[ -s $dir/port ]] && break; sleep 0.05; done
[[ -s $dir/port ]] || { echo "test server did not start" >&2; exit 1; }
DX_UPDATE_TEST_PORT=$(cat "$dir/port")
DX_UPDATE_TEST_DIR=$(winepath -w "$dir")
export DX_UPDATE_TEST_PORT DX_UPDATE_TEST_DIR
"$wine_run" "$@"
