#!/usr/bin/env bash
# Installs everything the project needs from Debian's archive and builds the
# Windows freeglut once into a cache. Idempotent: a second run only checks.
# Runs as root (or through sudo) on a fresh Debian 12 machine, no display needed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  cat <<'EOF'
Usage: bash scripts/setup.sh
Installs every Debian package the build and the tests need (as root, or
through sudo), builds the Windows freeglut once into a cache and installs
the browser tests' driver (puppeteer-core, from npm) into another; a second
run only checks.
  --help   this text
EOF
}
OPTIONS_ME=setup.sh
source "$here/scripts/options.sh"
[ $# -eq 0 ] || option_other "$1"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev git
  freeglut3-dev libglew-dev libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl-mesa0
  # The programs link freeglut statically; it needs these X11 libraries.
  libx11-dev libxxf86vm-dev libxi-dev
  libgl1-mesa-dri mesa-utils xvfb x11-apps x11-utils xdotool imagemagick
  googletest libgtest-dev
  mingw-w64 g++-mingw-w64-i686 gcc-mingw-w64-i686
  wine wine64 wine32:i386
  libvorbis-dev libmp3lame-dev vorbis-tools sox ffmpeg
  libpng-dev
  clang libclang-rt-14-dev
  graphviz
  zip unzip
  # The web side: emscripten (with binaryen, and node-acorn for its JS
  # optimiser) builds the engine into WebAssembly; the browser tests drive
  # Debian's chromium, which draws WebGL headless on the processor.
  emscripten binaryen node-acorn chromium
  # scripts/record_farm.sh sends the stretches of a recording to other
  # machines with GNU parallel over SSH, which fetches the parts back with
  # rsync; its test runs an sshd on loopback.
  parallel openssh-client openssh-server rsync
  # The 32-bit x86 Linux programs: gcc -m32 and the i386 halves of freeglut,
  # GLEW and Mesa. These packages are Multi-Arch: same, so they install beside
  # the amd64 -dev packages above.
  g++-multilib freeglut3-dev:i386 libglew-dev:i386 libgl-dev:i386 libglu1-mesa-dev:i386
  libgl1-mesa-dri:i386 libglx-mesa0:i386 libx11-dev:i386 libxxf86vm-dev:i386 libxi-dev:i386
)

stamp=/var/lib/zept-setup.stamp
want="$(printf '%s\n' "${PACKAGES[@]}" | sha1sum | cut -c1-12)"
if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  # Source entries, so that the Windows freeglut can be built from Debian's own source.
  if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    src=$(ls /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1 || true)
    if [ -n "$src" ]; then
      sed 's/^Types: deb$/Types: deb-src/' "$src" | $SUDO tee /etc/apt/sources.list.d/zept-src.sources >/dev/null
    else
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/zept-src.list >/dev/null
    fi
  fi
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
  echo "$want" | $SUDO tee "$stamp" >/dev/null
fi

# Windows freeglut, static, built from Debian's source package into a cache:
# 32-bit for the programs, 64-bit for the builds the tests run under wine64.
bash "$here/cmake/build-freeglut-win32.sh" i686
bash "$here/cmake/build-freeglut-win32.sh" x86_64
# GoogleTest for the Windows builds of the unit tests, from the source that
# Debian's googletest package installs (/usr/src/googletest).
bash "$here/cmake/build-googletest-win32.sh" i686
bash "$here/cmake/build-googletest-win32.sh" x86_64

# The browser tests' driver, once into a cache outside the tree (tests/web
# finds it there). puppeteer-core brings no browser: it drives Debian's
# chromium. 24.x is the newest line that still runs on Node 18 and 20 (25
# wants Node 22), and speaks the DevTools protocol of Chromium 140 and on.
puppeteer=24.43.1
web_test="${ZEPT_CACHE:-/var/cache/zept}/web-test"
installed=$(cd / && node -p "require('$web_test/node_modules/puppeteer-core/package.json').version" 2>/dev/null || true)
if [ "$installed" != "$puppeteer" ]; then
  # Machines without a Node.js of their own get Debian's npm (and its Node).
  command -v npm >/dev/null 2>&1 || $SUDO apt-get install -y -q --no-install-recommends npm
  $SUDO mkdir -p "$web_test"
  # Rewritten whole, so that only the pinned version is there.
  printf '{ "name": "zept-web-test", "private": true, "dependencies": { "puppeteer-core": "%s" } }\n' \
    "$puppeteer" | $SUDO tee "$web_test/package.json" >/dev/null
  $SUDO env PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$web_test" --no-audit --no-fund --ignore-scripts \
    --loglevel=error >/dev/null
  echo "puppeteer-core $puppeteer in $web_test"
fi
