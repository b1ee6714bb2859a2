#!/usr/bin/env bash
# Runs a Windows-side gallery test beside the native gallery web service:
#   run_with_gallery_service.sh NATIVE_BUILD_DIR WINE_RUN TEST.exe [test args]
# The service serves an empty data folder on a free loopback port. The test learns
#   DX_GALLERY_SERVICE_URL  the service's address
#   DX_GALLERY_DIR          a scratch folder (Windows path) holding data/ (the service's data
#                           folder, for fault rules and packages) and room for library sources
#   DX_GALLERY_TOOL         the service program (Windows path), which publishes libraries
# The service and the folder go on every exit.
set -euo pipefail
native=${DX_NATIVE_BUILD:-$1}
wine_run=$2
shift 2
service=$native/tools/gallery_service/gallery-service
[[ -x $service ]] || { echo "no gallery service at $service (build the native configuration)" >&2; exit 1; }

dir=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/data"
"$service" serve --data "$dir/data" --port 0 --port-file "$dir/port" --log "$dir/requests.log" \
  2>/dev/null &
pid=$!
for _ in $(seq 100); do [[ -s $dir/port ]] && break; sleep 0.05; done
[[ -s $dir/port ]] || { echo "gallery service did not start" >&2; exit 1; }
DX_GALLERY_SERVICE_URL=http://127.0.0.1:$(cat "$dir/port")
DX_GALLERY_DIR=$(winepath -w "$dir")
DX_GALLERY_TOOL=$(winepath -w "$service")
export DX_GALLERY_SERVICE_URL DX_GALLERY_DIR DX_GALLERY_TOOL
"$wine_run" "$@"
