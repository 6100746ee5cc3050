#!/usr/bin/env bash
# Sets up, builds and plays the demo. On a desktop the demo opens on the
# display you are using; without one it plays on a virtual display (Xvfb) and
# says so. Esc or q ends it at any time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
# The program starts the track with "xmms"; our front end answers it.
export PATH="$root/tools/player:$PATH"
cd "$root/build/stage/bin"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: playing on a virtual display (Xvfb :77); nothing will be visible."
  Xvfb :77 -screen 0 1024x768x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=:77
  sleep 1
fi
./zept_linux "$@"
