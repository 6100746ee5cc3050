#!/usr/bin/env bash
# Builds freeglut for Windows (static library) from Debian's freeglut source
# package with MinGW-w64, once per architecture, into a cache outside the tree.
# Usage: build-freeglut-win32.sh [i686|x86_64]   (default i686)
set -euo pipefail
arch=${1:-i686}
cache=${ZEPT_CACHE:-/var/cache/zept}
prefix="$cache/freeglut-$arch"
[ -f "$prefix/lib/libfreeglut_static.a" ] && exit 0
here=$(cd "$(dirname "$0")" && pwd)
src="$cache/freeglut-src"
if [ ! -d "$src/src" ]; then
  rm -rf "$src"; mkdir -p "$src"
  (cd "$src" && apt-get source -q --download-only freeglut >/dev/null &&
     dpkg-source -x --skip-patches ./freeglut_*.dsc src >/dev/null)
fi
build="$cache/freeglut-build-$arch"
rm -rf "$build"
cmake -S "$src/src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
  -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_GLES=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build" >/dev/null
cmake --install "$build" >/dev/null
rm -rf "$build"
echo "freeglut for $arch Windows in $prefix"
