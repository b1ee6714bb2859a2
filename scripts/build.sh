#!/usr/bin/env bash
# Configures (once) and builds one configuration: native, sanitize, tsan (ThreadSanitizer,
# for code shared between threads), win64 or win32.
#   scripts/build.sh CONFIG [cmake --build arguments, e.g. --target foo]
# BUILD_ROOT (default: build) lets several work trees or people build side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:?usage: build.sh native|sanitize|tsan|win64|win32 [build args]}
shift
build_root=${BUILD_ROOT:-$root/build}
# Paths relative to the tree, so clones and work trees share one compiler cache.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
dir=$build_root/$config

case $config in
  native)   args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) args=(-DCMAKE_BUILD_TYPE=Debug -DDX_SANITIZE=ON
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  tsan)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread
                  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread) ;;
  win64)    args=(-DCMAKE_BUILD_TYPE=Release
                  -DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchain-mingw64.cmake) ;;
  win32)    args=(-DCMAKE_BUILD_TYPE=Release
                  -DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchain-mingw32.cmake) ;;
  *) echo "build.sh: unknown configuration $config" >&2; exit 2 ;;
esac

# Configure every time: component folders join the build as they appear.
cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" "$@"
