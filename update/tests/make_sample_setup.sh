#!/usr/bin/env bash
# Makes the sample setup for the installer check's tests:
#   make_sample_setup.sh SCRIPT.nsi OUTPUT.exe
# Its payload is 300,000 bytes of text, stored uncompressed.
set -euo pipefail
script=${1:?usage: make_sample_setup.sh SCRIPT OUTPUT}
output=${2:?usage: make_sample_setup.sh SCRIPT OUTPUT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < 10000; i++)); do printf 'payload line %016d\n' "$i"; done | head -c 300000 >"$work/payload.txt"
mkdir -p "$(dirname "$output")"
makensis -V1 -WX "-DOUTFILE=$output" "-DPAYLOAD=$work/payload.txt" "$script" >/dev/null
