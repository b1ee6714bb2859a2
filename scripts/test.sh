#!/usr/bin/env bash
# The test command: installs prerequisites, builds the configurations and runs
# every test (native, sanitizers with fuzz corpora, ThreadSanitizer, Windows under Wine).
# Ends with one summary line "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$root/build}
jobs=$(nproc)

bash "$root/scripts/setup.sh" || { echo "0 passed, 1 failed: setup"; exit 1; }

passed=0
failed=0
failures=()

# Adds one ctest run's counts to the totals.
count_ctest() {
  local config=$1 log=$2 line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -z $line ]] && grep -q 'No tests were found' "$log"; then
    return
  fi
  if [[ -z $line ]]; then
    failed=$((failed + 1)); failures+=("$config: no tests ran"); return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  if ((bad)); then
    failures+=("$config: $(grep -E '^\s+[0-9]+ - ' "$log" | sed -E 's/^\s+//' | tr '\n' ';')")
  fi
}

run_config() {
  local config=$1 log=$BUILD_ROOT/$1-ctest.log
  echo "== $config: build"
  if ! "$root/scripts/build.sh" "$config" -j "$jobs" >"$BUILD_ROOT/$config-build.log" 2>&1; then
    tail -n 40 "$BUILD_ROOT/$config-build.log"
    failed=$((failed + 1)); failures+=("$config: build failed"); return
  fi
  echo "== $config: test"
  ctest --test-dir "$BUILD_ROOT/$config" -j "$jobs" --output-on-failure >"$log" 2>&1
  grep -E "tests passed|No tests were found" "$log"
  count_ctest "$config" "$log"
}

# ThreadSanitizer: only the tests labelled tsan (code shared between threads) and what they
# need are built in this configuration; a data race fails them.
run_tsan() {
  local log=$BUILD_ROOT/tsan-ctest.log targets
  echo "== tsan: build"
  if ! "$root/scripts/build.sh" tsan --target help >"$BUILD_ROOT/tsan-build.log" 2>&1 ||
     ! targets=$(ctest --test-dir "$BUILD_ROOT/tsan" -L tsan -N | sed -nE 's/^ *Test +#[0-9]+: //p') ||
     ! "$root/scripts/build.sh" tsan -j "$jobs" --target $targets >>"$BUILD_ROOT/tsan-build.log" 2>&1; then
    tail -n 40 "$BUILD_ROOT/tsan-build.log"
    failed=$((failed + 1)); failures+=("tsan: build failed"); return
  fi
  echo "== tsan: test"
  ctest --test-dir "$BUILD_ROOT/tsan" -L tsan -j "$jobs" --output-on-failure >"$log" 2>&1
  grep -E "tests passed|No tests were found" "$log"
  count_ctest tsan "$log"
}

mkdir -p "$BUILD_ROOT"
run_config native
run_config sanitize
run_tsan

source "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start
# Windows-side tests save screenshots here and find native peers (servers) there.
mkdir -p "$root/out/screenshots"
DX_SCREENSHOTS=$(winepath -w "$root/out/screenshots")
export DX_SCREENSHOTS DX_NATIVE_BUILD=$BUILD_ROOT/native
run_config win64
run_config win32
wine_session_stop

for f in "${failures[@]}"; do echo "FAILED $f"; done
echo "$passed passed, $failed failed"
((failed == 0))
