#!/usr/bin/env bash
# Builds every program from this tree: the Linux programs, the data set and the
# tests natively; the 32-bit Windows programs (and the 64-bit Windows builds
# the tests run under wine64) with MinGW-w64. Output: build/stage/{bin,bin64,DATA,INFO}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
configure() {  # folder, extra cmake arguments...
  local dir=$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DZEPT_STAGE="$root/build/stage" "$@" >/dev/null
}
configure build/linux
cmake --build build/linux -j "$jobs"
for arch in i686 x86_64; do
  configure "build/win-$arch" -DZEPT_TARGET=windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake"
  cmake --build "build/win-$arch" -j "$jobs"
done
