#!/usr/bin/env bash
# Remakes the pictures of the frame anatomy in docs/ARCHITECTURE.md: one
# moment of the demo recorded by zept_record --stages (the scene square, the
# screen copy, the composite's copies, the glow layers, the finished frame),
# made small with ImageMagick into docs/frame/, plus the cost of each stage
# (the median over a few frames in a row) in docs/frame/stage-costs.txt.
#
# Usage: bash docs/make_frame_pictures.sh [--stage DIR] [--moment S] [--fps N] [--size WxH]
#   --stage   folder with bin/zept_record and DATA/ (default build/stage)
#   --moment  virtual seconds since the start (default: the frame 0.4268 of
#             the way into scene 4, the ring scene, with the landscape, the
#             sky, the rings and the picture strip; where that scene lies,
#             zept_record --print-scenes says)
#   --fps     virtual frames per second (default 30)
#   --size    picture size of the recording (default 1024x768, the first
#             full-screen mode the programs ask for)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
OPTIONS_ME=make_frame_pictures.sh
source "$root/scripts/options.sh"
source "$root/scripts/scene_moment.sh"
stage="$root/build/stage"
moment=
fps=30
size=1024x768
while [ $# -gt 0 ]; do
  case "$1" in
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --moment | --moment=*) option_value "$@"; moment=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --fps | --fps=*) option_value "$@"; fps=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --size | --size=*) option_value "$@"; size=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    *) option_other "$1" ;;
  esac
done
[ -z "$moment" ] || [[ "$moment" =~ ^[0-9]+(\.[0-9]+)?$ ]] || option_fail "--moment takes seconds, not '$moment'"
option_whole --fps "$fps"
[[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || option_fail "--size takes WIDTHxHEIGHT, not '$size'"
[ -d "$stage" ] || option_fail "--stage: no folder $stage"
stage=$(cd "$stage" && pwd)
[ -x "$stage/bin/zept_record" ] || { echo "make_frame_pictures.sh: no $stage/bin/zept_record (build first)" >&2; exit 1; }
[ -d "$stage/DATA" ] || { echo "make_frame_pictures.sh: no $stage/DATA (build the zept_data target)" >&2; exit 1; }
command -v convert >/dev/null || { echo "make_frame_pictures.sh: no ImageMagick 'convert'" >&2; exit 1; }

# The default moment: a scene (numbered as the recorder's --print-scenes
# numbers them) and how far into it, as a fraction of its length, on the frame
# nearest to it at this rate, to the nanosecond so that the recorder takes
# that very frame.
scene=4
at=0.4268
if [ -z "$moment" ]; then
  scenes=$(cd "$stage/bin" && ./zept_record --print-scenes) ||
    { echo "make_frame_pictures.sh: $stage/bin/zept_record --print-scenes failed" >&2; exit 1; }
  moment=$(scene_moment "$scenes" "$scene" "$at" "$fps") ||
    { echo "make_frame_pictures.sh: the recorder reports no scene $scene" >&2; exit 1; }
fi

work=$(mktemp -d /tmp/zept_frame_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/INFO"
cp "$stage/bin/zept_record" "$work/bin/"
ln -s "$stage/DATA" "$work/DATA"

# The pictured moment and the four frames after it (for the costs), to the
# nanosecond: the recorder allows a millionth of a frame, and a frame's time
# cut to six decimals (118 + 1/30 as 118.033333) lies in the frame before.
stills=()
for k in 0 1 2 3 4; do
  stills+=(--still "$(awk -v m="$moment" -v k="$k" -v f="$fps" 'BEGIN { printf "%.9f", m + k / f }')")
done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
end=$(awk -v m="$moment" -v f="$fps" 'BEGIN { printf "%.9f", m + 6 / f }')
(cd "$work/bin" && ./zept_record --fps "$fps" --size "$size" --to "$end" --stages "${stills[@]}" ../out \
  > /dev/null 2> "$work/progress.txt") || { cat "$work/progress.txt" >&2; exit 1; }
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

first=$(printf '%07.3f' "$moment")
out="$root/docs/frame"
mkdir -p "$out"
shrink() {  # source, target, size
  convert "$work/out/$1" -resize "$3" -strip -quality 80 "$out/$2"
}
shrink "$first-1-scene.png" 1-scene-square.jpg 480x360
shrink "$first-2-copy.png" 2-screen-copy.jpg 256x256
shrink "$first-3-copies.png" 3-composite-copies.jpg 480x360
shrink "$first.png" 5-final.jpg 480x360
# The glow layers are a few pixels a side: enlarged without smoothing, so the
# pixels show, newest first, on a grey frame.
layers=()
for layer in "$work/out/$first"-4-glow-*.png; do layers+=("$layer"); done
convert "${layers[@]}" -filter point -resize 112x112 -bordercolor '#808080' -border 3 +append -strip \
  "$out/4-glow-layers.png"
# What the glow layers added: the finished frame less the composite's copies
# (ImageMagick's "minus" takes the first picture from the second), four times
# as bright so that it can be seen.
convert "$work/out/$first-3-copies.png" "$work/out/$first.png" -compose minus -composite \
  -evaluate multiply 4 -resize 480x360 -strip -quality 80 "$out/4-glow-added.jpg"

{
  echo "# Cost of each stage of a frame, wall-clock milliseconds: the median of $((${#stills[@]} / 2)) frames"
  echo "# from $(printf '%.3f' "$moment") s, zept_record --fps $fps --size $size --stages, $(nproc) cores, load average"
  echo "# (1, 5, 15 min) $load_before before and $load_after after; remade by docs/make_frame_pictures.sh"
  cat "$work/out/"*-stages.txt | awk '!/^#/ {
      name = $1; for (i = 2; i < NF; i++) name = name " " $i
      if (!(name in seen)) { seen[name] = 1; order[++n] = name }
      v[name, ++count[name]] = $NF
    } END {
      for (i = 1; i <= n; i++) {
        name = order[i]; c = count[name]
        for (a = 1; a <= c; a++) for (b = a + 1; b <= c; b++)
          if (v[name, b] < v[name, a]) { t = v[name, a]; v[name, a] = v[name, b]; v[name, b] = t }
        m = (c % 2) ? v[name, (c + 1) / 2] : (v[name, c / 2] + v[name, c / 2 + 1]) / 2
        printf "%-24s %8.1f\n", name, m
      }
    }'
} > "$out/stage-costs.txt"
cat "$out/stage-costs.txt"
ls -l "$out"
