#!/usr/bin/env bash
# Runs every fuzz target (or those matching a filter) for a while, growing its
# corpus in build/fuzz-corpus/<name> from the committed seeds.
#   scripts/fuzz.sh [seconds per target, default 600] [name-filter]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$root/build}
seconds=${1:-600}
bash "$root/scripts/setup.sh"
mkdir -p "$BUILD_ROOT"
"$root/scripts/build.sh" sanitize -j "$(nproc)" >"$BUILD_ROOT/fuzz-build.log" 2>&1 ||
  { tail -n 40 "$BUILD_ROOT/fuzz-build.log"; exit 1; }
while IFS== read -r name seeds; do
  [[ -n $name && $name == *${2:-}* ]] || continue
  exe=$(find "$BUILD_ROOT/sanitize" -type f -name "$name" -perm -u+x | head -n 1)
  work=$BUILD_ROOT/fuzz-corpus/$name
  mkdir -p "$work"
  echo "== $name for ${seconds}s"
  "$exe" -max_total_time="$seconds" -print_final_stats=1 "$work" "$seeds"
done <"$BUILD_ROOT/sanitize/fuzzers.txt"
