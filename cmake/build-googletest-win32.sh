#!/usr/bin/env bash
# Builds GoogleTest (gtest, gmock, static) for Windows with MinGW-w64 from the
# source Debian's googletest package installs under /usr/src/googletest, once
# per architecture, into a cache outside the tree. The Windows builds of the
# engine's unit tests link it.
# Usage: build-googletest-win32.sh [i686|x86_64]   (default i686)
set -euo pipefail
arch=${1:-i686}
cache=${ZEPT_CACHE:-/var/cache/zept}
prefix="$cache/googletest-$arch"
[ -f "$prefix/lib/libgtest.a" ] && [ -f "$prefix/lib/libgmock.a" ] && exit 0
here=$(cd "$(dirname "$0")" && pwd)
src=/usr/src/googletest
[ -f "$src/CMakeLists.txt" ] || { echo "No GoogleTest source in $src (Debian package googletest)" >&2; exit 1; }
build="$cache/googletest-build-$arch"
rm -rf "$build"
# Threads: the -posix compilers give gtest pthreads, as the programs have.
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build" >/dev/null
cmake --install "$build" >/dev/null
rm -rf "$build"
echo "GoogleTest for $arch Windows in $prefix"
