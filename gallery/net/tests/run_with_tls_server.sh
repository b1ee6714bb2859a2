#!/usr/bin/env bash
# Runs a Windows-side test beside a native TLS server whose self-signed certificate is made
# here, so no platform trusts it:
#   run_with_tls_server.sh WINE_RUN TEST.exe [test args]
# The test learns the server's port from DX_NET_TLS_PORT. Server and files go on every exit.
set -euo pipefail
wine_run=$1
shift
dir=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
openssl s_server -www -accept 0 -cert "$dir/cert.pem" -key "$dir/key.pem" >"$dir/server.txt" 2>&1 &
pid=$!
for _ in $(seq 200); do grep -q '^ACCEPT' "$dir/server.txt" && break; sleep 0.05; done
DX_NET_TLS_PORT=$(sed -n 's/^ACCEPT .*:\([0-9]*\)$/\1/p' "$dir/server.txt")
[[ -n $DX_NET_TLS_PORT ]] || { echo "TLS server did not start" >&2; exit 1; }
export DX_NET_TLS_PORT
"$wine_run" "$@"
