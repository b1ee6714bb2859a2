#!/usr/bin/env bash
# Stages one program folder and makes its installer with makensis.
#   make_installer.sh SCRIPT.nsi OUTPUT.exe STAGE_DIR VERSION VERSION_QUAD SOURCE=DEST...
# Each SOURCE (a file, or a folder copied whole) lands at DEST inside
# STAGE_DIR, which is then exactly the program folder (release.sh zips it).
# The installer's file lists are written from what was staged, so the
# uninstaller removes exactly the installed files. makensis runs only when the
# staged files, the scripts or the version changed.
set -euo pipefail
script=${1:?usage: make_installer.sh SCRIPT OUTPUT STAGE VERSION VERSION_QUAD SOURCE=DEST...}
output=$2 stage=$3 version=$4 version_quad=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$stage"
mkdir -p "$stage"
for spec in "$@"; do
  source=${spec%%=*} dest=${spec#*=}
  [[ -e $source ]] || { echo "make_installer: $source is missing" >&2; exit 1; }
  mkdir -p "$(dirname "$stage/$dest")"
  cp -R "$source" "$stage/$dest"
done

lists=$stage.lists
mkdir -p "$lists"
files=$lists/files.nsh removals=$lists/removals.nsh
: >"$files"
: >"$removals"
# Sorted, so the same files give the same installer.
mapfile -t entries < <(cd "$stage" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
for entry in "${entries[@]}"; do
  # Names go into the script between quotes: plain names only.
  if [[ ! $entry =~ ^[A-Za-z0-9._/-]+$ ]]; then
    echo "make_installer: unexpected file name \"$entry\"" >&2
    exit 1
  fi
done
for entry in "${entries[@]}"; do
  windows=${entry//\//\\}
  if [[ -d $stage/$entry ]]; then
    printf 'CreateDirectory "$INSTDIR\\%s"\n' "$windows" >>"$files"
  else
    folder=$(dirname "$entry")
    if [[ $folder == . ]]; then folder='$INSTDIR'; else folder="\$INSTDIR\\${folder//\//\\}"; fi
    printf 'SetOutPath "%s"\nFile "%s"\n' "$folder" "$stage/$entry" >>"$files"
    printf 'Delete "$INSTDIR\\%s"\n' "$windows" >>"$removals"
  fi
done
# Folders after their files, the deepest first.
for ((i = ${#entries[@]} - 1; i >= 0; i--)); do
  entry=${entries[i]}
  if [[ -d $stage/$entry ]]; then
    printf 'RMDir "$INSTDIR\\%s"\n' "${entry//\//\\}" >>"$removals"
  fi
done

# Everything the installer is made of, hashed: unchanged inputs, no new run.
stamp=$(
  {
    printf '%s\n' "$version" "$version_quad" "$output"
    cat "$script" "$here/installer.nsh" "$files" "$removals"
    (cd "$stage" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
  } | sha256sum | cut -d' ' -f1
)
if [[ -f $output && -f $lists/stamp && $(cat "$lists/stamp") == "$stamp" ]]; then
  exit 0
fi
mkdir -p "$(dirname "$output")"
rm -f "$output" "$lists/stamp"
makensis -V2 -WX -INPUTCHARSET UTF8 \
  "-DDX_VERSION=$version" "-DDX_VERSION_QUAD=$version_quad" "-DDX_OUTFILE=$output" \
  "-DDX_FILES=$files" "-DDX_REMOVALS=$removals" "$script"
echo "$stamp" >"$lists/stamp"
