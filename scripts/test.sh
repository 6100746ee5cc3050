#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, OpenGL (headless EGL), data,
# program tests (the real binaries under their own Xvfb and under wine), the
# page in a headless browser, the loader and unit tests again under
# AddressSanitizer and UBSan, a short fuzz of every loader, and the demo
# played on damaged copies of its data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  cat <<'EOF'
Usage: bash scripts/test.sh
Sets up, builds and runs every test: unit, OpenGL, data and program tests,
the page in a headless browser, the sanitizer build's tests, a short fuzz of
every loader and the demo on damaged copies of its data (some twenty
minutes).
  --help   this text
EOF
}
OPTIONS_ME=test.sh
source "$root/scripts/options.sh"
[ $# -eq 0 ] || option_other "$1"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh
jobs=$(nproc)
# One wine prefix for every Windows program test, made before tests run in parallel.
prefix="$root/build/wineprefix"
if [ ! -f "$prefix/system.reg" ]; then
  WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w || true
fi
# Which builds the program tests run on this kernel, and why, one line each:
# the real 32-bit programs where it executes 32-bit x86 code, else the
# 64-bit Windows twins (and no 32-bit Linux runs).
build/linux/tests/zept_program_tests --gtest_filter='ProgramChoice.*' 2>/dev/null \
  | grep -E '^(Windows|32-bit Linux) programs: ' | sort -u || true
# The engine's unit tests as a Windows program (label windows) follow that choice.
build/linux/tests/zept_windows_unit_tests --gtest_filter='*.TheBuildThisKernelRunsIsStaged' 2>/dev/null \
  | grep '^Windows unit tests: ' || true
ctest --test-dir build/linux --output-on-failure -j "$jobs"

# Sanitizer build of the engine's unit tests (loaders, tables, arithmetic).
[ -f build/asan/build.ninja ] || cmake -S . -B build/asan -G Ninja -DZEPT_SANITIZE=ON \
  -DZEPT_STAGE="$root/build/stage-asan" >/dev/null
cmake --build build/asan -j "$jobs" --target zept_unit_tests zept_shell_tests zept_record
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan -L unit --output-on-failure -j "$jobs"

# Hostile data: every loader's fuzz target for a few seconds (clang, build/fuzz),
# then the sanitizer build of the recorder on a few damaged copies of DATA.
bash scripts/fuzz.sh --seconds 5 --timeout 10
bash scripts/damaged_data.sh --trees 3
