# Sourced by the scripts that picture the show. The recorder's --print-scenes
# says where each scene lies ("loading FRAMES", at a rate the recorder steps
# finer "steps K", then "scene N START LENGTH" in seconds of the timeline,
# which begins after loading); a picture is named as
# a scene and a fraction of its length, so it follows the script when holds
# change. Sourced, not run.

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    --help | -h)
      echo "Usage: source scripts/scene_moment.sh (a scene's fraction as the time of its frame)"
      exit 0 ;;
  esac
  echo "scene_moment.sh: is sourced by the scripts that picture the show, not run (see scene_moment.sh --help)" >&2
  exit 2
fi

# scene_moment SCENES N FRACTION FPS: the time of the frame nearest to that
# point of scene N, to the nanosecond, so that the recorder takes that very
# frame (cut to six decimals, a frame's time can fall in the frame before).
# Fails when SCENES has no scene N.
scene_moment() {
  awk -v n="$2" -v at="$3" -v fps="$4" '
      BEGIN { steps = 1 }
      $1 == "loading" { loading = $2 }
      $1 == "steps" { steps = $2 }
      $1 == "scene" && $2 == n { start = $3; len = $4; found = 1 }
      END { if (!found) exit 1
            printf "%.9f\n", int((loading / (fps * steps) + start + at * len) * fps + 0.5) / fps }' <<<"$1"
}
