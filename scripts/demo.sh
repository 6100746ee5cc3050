#!/usr/bin/env bash
# Sets up, builds and shows the demo. With a display the demo plays on it (Esc
# or q ends it). Without one nobody could watch it, so the demo is recorded
# with zept_record into a video instead. An option forces either way; --web
# serves the browser build on loopback instead.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: bash scripts/demo.sh [--play | --record] [--video FILE]
       bash scripts/demo.sh --web
Sets up and builds the demo, then plays it on your display (Esc or q quits).
Without a display it records the demo into a video instead (about 3 minutes of
1024x768 at 60 frames per second, with the sound track).

  --play        play even without a display (on a virtual one nobody sees)
  --record      record the video even when there is a display
  --video FILE  where the video goes, ending in .mp4 (default build/zept.mp4)
  --web         serve the browser build (build/stage/web) on 127.0.0.1 at a
                free port, print its address and open it in a browser where
                there is a display; Ctrl-C stops the server
  --help        this text
EOF
}

# The whole line is checked before anything is installed, built or written.
root=$(cd "$(dirname "$0")/.." && pwd)
OPTIONS_ME=demo.sh
source "$root/scripts/options.sh"
mode=""
video=""
web=0
while [ $# -gt 0 ]; do
  case "$1" in
    --play) mode=play; shift ;;
    --record) mode=record; shift ;;
    --web) web=1; shift ;;
    --video | --video=*) option_value "$@"; video=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    *) option_other "$1" ;;
  esac
done
case "$video" in
  "" | *.[mM][pP]4) ;;
  *) option_fail "--video takes a file name ending in .mp4, not '$video'" ;;
esac
if [ "$web" = 1 ] && { [ -n "$mode" ] || [ -n "$video" ]; }; then
  option_fail "--web serves the browser build; it does not go with --play, --record or --video"
fi

if [ -z "$video" ]; then
  video="$root/build/zept.mp4"
elif [ "${video#/}" = "$video" ]; then
  video="$PWD/$video"
fi

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

# A display is there when DISPLAY names an X server that answers.
have_display() {
  [ -n "${DISPLAY:-}" ] || return 1
  ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1
}

if [ "$web" = 1 ]; then
  site="$root/build/stage/web"
  [ -f "$site/index.html" ] || { echo "demo.sh: no browser build in $site (bash scripts/build.sh makes it)" >&2; exit 1; }
  # The interpreter itself, not a wrapper that starts it (pyenv's shims do):
  # the stop below must reach the process that holds the port.
  python=$(python3 -c 'import sys; print(sys.executable)')
  # The server picks a free port itself and names the address once it
  # listens; a pipe closed without one means it could not start.
  exec {from_server}< <(exec "$python" "$root/scripts/web_server.py" "$site")
  server=$!
  # Ctrl-C reaches the server as well (same process group) and ends it; a
  # stop sent to this script alone is passed on. Either way the server is
  # waited for, so the port is free when the script ends.
  stop_server() {
    trap - INT TERM
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    echo "The server has stopped."
    exit 0
  }
  trap stop_server INT TERM
  address=
  read -r -t 30 -u "$from_server" address || true
  case "$address" in
    http://127.0.0.1:*/) ;;
    *) echo "demo.sh: the web server did not start" >&2; kill -TERM "$server" 2>/dev/null || true; exit 1 ;;
  esac
  echo "The demo is served at $address (Ctrl-C stops the server)"
  if have_display || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    # A session of its own: the browser outlives the server's Ctrl-C.
    if command -v xdg-open >/dev/null 2>&1; then
      setsid -f xdg-open "$address" >/dev/null 2>&1 || true
    elif command -v chromium >/dev/null 2>&1; then
      setsid -f chromium "$address" >/dev/null 2>&1 || true
    fi
  else
    echo "No display found: open the address in a browser on this machine."
  fi
  # wait returns early for a trapped signal; the trap then ends the script.
  while kill -0 "$server" 2>/dev/null; do
    wait "$server" || true
  done
  echo "demo.sh: the web server ended by itself" >&2
  exit 1
fi

cd "$root/build/stage/bin"
why="Recording"
if [ -z "$mode" ]; then
  mode=play
  if ! have_display; then
    mode=record
    why="No display found: recording"
  fi
fi

if [ "$mode" = record ]; then
  # The estimate: the demo's frames at 60 per second (its length as the
  # recorder reports it: the loading frames, then the scenes), each about
  # 0.13 s of processor time here (Mesa's software renderer and the encoder),
  # spread over the cores, of which other work may take a share.
  seconds=$(./zept_record --print-scenes | awk '$1 == "loading" { s = $2 / 60 } $1 == "scene" { end = $3 + $4 }
                                               END { printf "%.3f", s + end }')
  minutes=$(awk -v c="$(nproc)" -v s="$seconds" -v load="$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo 0)" 'BEGIN {
    share = load > c ? c / load : 1
    m = s * 60 * 0.13 / (c * share) / 60
    printf "%d", m < 1 ? 1 : m + 0.5 }')
  # One recording keeps about two cores busy (the renderer's threads and the
  # encoder: 1.8 cores measured on 2), and its stretches scale about one to one
  # with the cores they get, so a stretch per two cores is the fastest split;
  # on 2 cores one job was as fast as two or faster.
  jobs=$(( $(nproc) / 2 ))
  [ "$jobs" -ge 1 ] || jobs=1
  echo "$why the demo into $video, about $minutes minutes on this machine."
  ./zept_record --jobs "$jobs" "$video" > /dev/null
  echo "The video is ready: $video"
  exit 0
fi

if ! have_display; then
  # Xvfb picks a free display itself and writes its number to fd 3 (a pipe to
  # this script) once it takes connections; a pipe closed without a number
  # means the server could not start.
  exec {from_xvfb}< <(exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>&1 >/dev/null 2>&1)
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null && wait $xvfb 2>/dev/null || true' EXIT
  number=
  read -r -t 30 -u "$from_xvfb" number || true
  exec {from_xvfb}<&-
  [[ "$number" =~ ^[0-9]+$ ]] || { echo "demo.sh: no display found, and Xvfb did not start one" >&2; exit 1; }
  echo "No display found: playing on a virtual display (Xvfb :$number); nothing will be visible."
  export DISPLAY=":$number"
fi
# The program finds the player front end beside it when no xmms is installed.
./zept_linux
