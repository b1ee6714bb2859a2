#!/usr/bin/env bash
# Builds the libraries Blocara links on Windows (OpenSSL, libcurl over OpenSSL,
# zlib's minizip) as static libraries for x86_64-w64-mingw32 with the -posix
# toolchain, from the distribution's own source packages. zlib itself is the
# distribution's mingw package (libz-mingw-w64-dev).
#
#   build_windows_deps.sh            builds when needed, prints the install prefix
#
# The result is cached outside the work tree, keyed by the source package
# versions, the compiler's version and this script's own text, so a second run
# (or another clone on the same machine) only checks a stamp file.
# DX_DEPS_CACHE overrides the cache folder (default /var/cache/draftix-deps).
set -euo pipefail

host=x86_64-w64-mingw32
cc=$host-gcc-posix
cache=${DX_DEPS_CACHE:-/var/cache/draftix-deps}
sources=(openssl curl minizip)
log() { echo "deps: $*" >&2; }

# A deb-src twin of the machine's own Debian sources, derived here so that no
# archive address is written anywhere in the project.
deb_src_list=/etc/apt/sources.list.d/draftix-deb-src.sources
ensure_deb_src() {
  if [[ ! -s $deb_src_list ]]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$deb_src_list"
    apt-get update -qq >&2
  fi
}

# Every version of a source package the deb-src entries list, newest first. A
# mirror may list a version whose files it does not have; the build takes the
# newest one that can be fetched.
source_versions() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -rV | tr '\n' ' '
}

ensure_deb_src
versions=()
key_text="$($cc -dumpfullversion) $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)"
for s in "${sources[@]}"; do
  v=$(source_versions "$s")
  [[ -n $v ]] || { apt-get update -qq >&2; v=$(source_versions "$s"); }
  [[ -n $v ]] || { log "no source package $s"; exit 1; }
  key_text+=" $s=$v"
done
key_text+=" $(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)"
key=$(sha256sum <<<"$key_text" | cut -c1-16)
prefix=$cache/$host-$key

if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

# One build at a time on a machine (several work trees may configure at once); a run that
# waited finds the result of the one before it.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

log "building ${sources[*]} for $host (once per version; cached in $prefix)"
started=$(date +%s)
work=$(mktemp -d "$cache/work.XXXXXX")
# A build that stops half way leaves nothing that looks complete.
trap 'rm -rf "$work"; [[ -f $prefix/.complete ]] || rm -rf "$prefix"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"/{include,lib}
jobs=$(nproc)

cd "$work"
for s in "${sources[@]}"; do
  # apt-get source runs dpkg-source, which applies the distribution's patches.
  fetched=
  for v in $(source_versions "$s"); do
    if apt-get source -qq --only-source "$s=$v" >"$work/fetch-$s.log" 2>&1; then
      fetched=$v
      break
    fi
    rm -rf "$work/$s"-* "$work/$s"_*
  done
  [[ -n $fetched ]] || { cat "$work/fetch-$s.log" >&2; log "cannot fetch the source of $s"; exit 1; }
  versions+=("$s=$fetched")
done
tree() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

# OpenSSL: static libraries only, no tests or documents.
(
  cd "$(tree openssl)"
  ./Configure mingw64 no-shared no-tests no-dso no-engine no-module \
    --prefix="$prefix" --libdir=lib CC="$cc" AR=$host-ar RANLIB=$host-ranlib RC=$host-windres >&2
  make -s -j"$jobs" build_libs >&2
  make -s install_dev >&2
)

# libcurl over that OpenSSL, HTTP and HTTPS only.
(
  cd "$(tree curl)"
  cmake -S . -B build-mingw -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$cc" -DCMAKE_RC_COMPILER=$host-windres \
    -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$host" \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCURL_ZLIB=ON -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_UNIX_SOCKETS=OFF \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_CA_FALLBACK=OFF >&2
  cmake --build build-mingw -j"$jobs" >&2
  cmake --install build-mingw >&2
)

# minizip: the reader and the writer (our code brings its own file functions).
(
  cd "$(tree minizip)"
  mkdir -p "$prefix/include/minizip"
  for f in ioapi unzip zip; do
    $cc -O2 -c "$f.c" -o "$work/mz_$f.o"
  done
  $host-ar rcs "$prefix/lib/libminizip.a" "$work"/mz_*.o
  cp ioapi.h unzip.h zip.h crypt.h "$prefix/include/minizip/"
)

printf '%s\n' "${versions[@]}" "compiler=$($cc -dumpfullversion)" \
  "zlib=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)" >"$prefix/versions.txt"
touch "$prefix/.complete"
log "built in $(($(date +%s) - started)) s"
echo "$prefix"
