#!/usr/bin/env bash
# Renders the stills at the top of the README with zept_record (headless, on
# the virtual clock, so every run draws the same frames) and turns them into
# small JPEG files. Run it after a build; the README shows what it writes.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: bash scripts/stills.sh [--stage DIR] [--out DIR]
Renders the README's stills of the demo with zept_record and writes them as
small JPEG files.

  --stage DIR  folder with bin/zept_record and DATA/ (default build/stage)
  --out DIR    where the JPEG files go (default docs/stills)
  --help       this text
EOF
}

root=$(cd "$(dirname "$0")/.." && pwd)
OPTIONS_ME=stills.sh
source "$root/scripts/options.sh"
source "$root/scripts/scene_moment.sh"
stage="$root/build/stage"
out="$root/docs/stills"
while [ $# -gt 0 ]; do
  case "$1" in
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --out | --out=*) option_value "$@"; out=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    *) option_other "$1" ;;
  esac
done
[ -x "$stage/bin/zept_record" ] || { echo "stills.sh: no $stage/bin/zept_record (build first)" >&2; exit 1; }
stage=$(cd "$stage" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# One moment from each of four scenes: the scene (numbered as zept_record
# --print-scenes numbers them) and how far into it, as a fraction of its
# length; and the file name each still gets. The recording runs at 60 frames
# per second, so each moment is the frame nearest to it.
fps=60
shots=(
  "statue 1 0.6184"      # the opening's statue, close up
  "logo 2 0.6458"        # the logo scene
  "landscape 3 0.4167"   # the flight over the landscape, with grass
  "tower 5 0.7154"       # the tower under the sunset sky
)

# Where each scene lies, from the recorder: "loading FRAMES", then "scene N
# START LENGTH" in seconds of the timeline, which begins after loading.
scenes=$(cd "$stage/bin" && ./zept_record --print-scenes) ||
  { echo "stills.sh: $stage/bin/zept_record --print-scenes failed" >&2; exit 1; }
names=()
moments=()
for shot in "${shots[@]}"; do
  read -r name scene at <<<"$shot"
  moment=$(scene_moment "$scenes" "$scene" "$at" "$fps") ||
    { echo "stills.sh: the recorder reports no scene $scene" >&2; exit 1; }
  names+=("$name")
  moments+=("$moment")
done

work=$(mktemp -d /tmp/zept_stills_XXXXXX)
trap 'rm -rf "$work"' EXIT
args=()
for moment in "${moments[@]}"; do args+=(--still "$moment"); done
# The run ends a second after the last still.
to=$(awk -v m="${moments[-1]}" 'BEGIN { printf "%.9f", m + 1 }')
(cd "$stage/bin" && ./zept_record --fps "$fps" --size 640x480 --to "$to" "${args[@]}" "$work" > /dev/null)
for i in "${!moments[@]}"; do
  png=$(printf '%s/%07.3f.png' "$work" "${moments[$i]}")
  convert "$png" -strip -sampling-factor 4:2:0 -quality 80 "$out/${names[$i]}.jpg"
  echo "$out/${names[$i]}.jpg"
done
