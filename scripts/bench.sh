#!/usr/bin/env bash
# Builds the native configuration and runs every benchmark, keeping each
# one's figures in out/bench/<name>.txt.   scripts/bench.sh [name-filter]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$root/build}
bash "$root/scripts/setup.sh"
mkdir -p "$BUILD_ROOT" "$root/out/bench"
"$root/scripts/build.sh" native -j "$(nproc)" >"$BUILD_ROOT/bench-build.log" 2>&1 ||
  { tail -n 40 "$BUILD_ROOT/bench-build.log"; exit 1; }
while read -r name; do
  [[ -n $name && $name == *${1:-}* ]] || continue
  exe=$(find "$BUILD_ROOT/native" -type f -name "$name" -perm -u+x | head -n 1)
  echo "== $name"
  "$exe" --benchmark_color=false | tee "$root/out/bench/$name.txt"
done <"$BUILD_ROOT/native/benchmarks.txt"
