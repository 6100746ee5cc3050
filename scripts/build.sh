#!/usr/bin/env bash
# Builds every program from this tree: the Linux programs, the data set and the
# tests natively; the Linux programs again as 32-bit x86 programs (gcc -m32,
# into bin32/); the 32-bit Windows programs (and the 64-bit Windows builds the
# tests run under wine64 where the kernel cannot run 32-bit code) with
# MinGW-w64, each with the engine's unit tests as a Windows program
# (tests-windows-<arch>/); and the web page with emscripten (web/).
# Output: build/stage/{bin,bin32,bin64,DATA,INFO,web}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  cat <<'EOF'
Usage: bash scripts/build.sh
Builds every program into build/stage/: the Linux programs, the data set and
the tests (bin/), the Linux programs as 32-bit x86 programs (bin32/), the
Windows programs with MinGW-w64 (bin/, and the 64-bit builds in bin64/), and
the page that plays the demo in a browser (web/, emscripten).
  --help   this text
EOF
}
OPTIONS_ME=build.sh
source "$root/scripts/options.sh"
[ $# -eq 0 ] || option_other "$1"
cd "$root"
jobs=$(nproc)
configure() {  # folder, extra cmake arguments...
  local dir=$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DZEPT_STAGE="$root/build/stage" "$@" >/dev/null
}
configure build/linux
cmake --build build/linux -j "$jobs"
configure build/linux-i386 -DZEPT_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-i386.cmake"
cmake --build build/linux-i386 -j "$jobs"
for arch in i686 x86_64; do
  configure "build/win-$arch" -DZEPT_TARGET=windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake"
  cmake --build "build/win-$arch" -j "$jobs"
done
# The web page: the same engine for the browser, built with Debian's
# emscripten from the DATA tree the native build generated. Its optimiser runs
# on node and needs Debian's own node modules, which a node installed
# elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
[ -f build/web/build.ninja ] || emcmake cmake -S . -B build/web -G Ninja -DZEPT_TARGET=web \
  -DCMAKE_BUILD_TYPE=Release -DZEPT_STAGE="$root/build/stage" >/dev/null
cmake --build build/web -j "$jobs"
