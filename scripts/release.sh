#!/usr/bin/env bash
# Release: builds the Windows configurations in their own build folder and
# writes to out/release/ one installer and one zip of the program folder per
# program, named with the version from VERSION, and their SHA256SUMS.
#   Blocara-<v>-setup.exe  Blocara-<v>.zip    (64-bit, with its TesselSkin pictures)
#   Update-<v>-setup.exe   Update-<v>.zip     (64-bit)
#   Drawfind-<v>-setup.exe Drawfind-<v>.zip   (32-bit, runs as administrator)
# Installers take "/S" (silent) and "/D=folder" (last, unquoted) and write an
# uninstaller. Every date inside (program headers, pictures, zip entries) is
# that of the commit that set the version, so the same sources give the same
# bytes, from this tree or a fresh clone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_ROOT=${RELEASE_BUILD_ROOT:-$root/build/release}
jobs=$(nproc)
out=$root/out/release

bash "$root/scripts/setup.sh"
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct -- VERSION 2>/dev/null || true)
  [[ -n $SOURCE_DATE_EPOCH ]] || SOURCE_DATE_EPOCH=$(stat -c %Y "$root/VERSION")
fi
export SOURCE_DATE_EPOCH TZ=UTC
version=$(tr -d '[:space:]' <"$root/VERSION")

# Outputs made under another date would not be made again: start afresh.
mkdir -p "$BUILD_ROOT"
if [[ $(cat "$BUILD_ROOT/source-date-epoch" 2>/dev/null) != "$SOURCE_DATE_EPOCH" ]]; then
  rm -rf "${BUILD_ROOT:?}/win64" "${BUILD_ROOT:?}/win32"
  echo "$SOURCE_DATE_EPOCH" >"$BUILD_ROOT/source-date-epoch"
fi
build() {
  local config=$1
  shift
  echo "== build $config"
  "$root/scripts/build.sh" "$config" -j "$jobs" "$@" >"$BUILD_ROOT/$config-build.log" 2>&1 ||
    { tail -n 40 "$BUILD_ROOT/$config-build.log"; echo "release: $config build failed" >&2; exit 1; }
}
build win64 --target Blocara_installer Update_installer
build win32 --target Drawfind_installer

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entry in win64:Blocara win64:Update win32:Drawfind; do
  config=${entry%%:*} program=${entry#*:}
  installer=$BUILD_ROOT/$config/installers/$program-setup.exe
  stage=$BUILD_ROOT/$config/packaging/stage/$program
  [[ -f $installer && -d $stage ]] || { echo "release: no installer for $program" >&2; exit 1; }
  cp "$installer" "$out/$program-$version-setup.exe"
  # The zip holds the program folder under the program's name, in a fixed
  # order with fixed dates and modes.
  rm -rf "${work:?}/$program"
  cp -R "$stage" "$work/$program"
  find "$work/$program" -type d -exec chmod 755 {} + -o -type f -name '*.exe' -exec chmod 755 {} + \
    -o -type f -exec chmod 644 {} +
  find "$work/$program" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$work" && find "$program" | LC_ALL=C sort | zip -q -X -@ "$out/$program-$version.zip")
done
(cd "$out" && sha256sum -- *.exe *.zip >SHA256SUMS)
echo "release $version in $out:"
ls -l "$out" | tail -n +2
