#!/usr/bin/env bash
# Builds freeglut for 32-bit Windows (static library) from Debian's freeglut
# source package with MinGW-w64, once, into a cache outside the work tree.
set -euo pipefail
cache=${ZEPT_CACHE:-/var/cache/zept}
prefix="$cache/freeglut-win32"
[ -f "$prefix/lib/libfreeglut_static.a" ] && exit 0
work="$cache/freeglut-src"
rm -rf "$work"; mkdir -p "$work"
cd "$work"
apt-get source -q --download-only freeglut >/dev/null 2>&1 || apt-get source -q --download-only freeglut
dpkg-source -x --skip-patches ./freeglut_*.dsc src >/dev/null
here=$(cd "$(dirname "$0")" && pwd)
cmake -S src -B build -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
  -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_GLES=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build build >/dev/null
cmake --install build >/dev/null
ls "$prefix/lib"
