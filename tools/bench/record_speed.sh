#!/usr/bin/env bash
# Recording benchmark: how long zept_record takes to make the demo's video, as
# a factor of the demo's own length (below 1.0 is faster than real time), for
# each size and rate asked; and what reaching a late moment costs when the
# recorder seeks to it, against drawing every frame up to it.
#
# Usage: tools/bench/record_speed.sh [--stage DIR] [--run WxH@FPS]... [--seek S] [--clip SECONDS] [--seek-only]
#   --stage      folder with bin/zept_record and DATA/ (default build/stage)
#   --run        one whole recording to time, repeatable (default 800x600@30);
#                the first one's size and rate are also the seek's
#   --seek       moment to seek to (default 150)
#   --clip       seconds recorded after it (default 5)
#   --seek-only  no whole recordings, only the seek
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
OPTIONS_ME=record_speed.sh
source "$root/scripts/options.sh"
stage="$root/build/stage"
runs=()
seek=150
clip=5
whole=1
while [ $# -gt 0 ]; do
  case "$1" in
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --run | --run=*) option_value "$@"; runs+=("$OPTION_VALUE"); shift "$OPTION_WORDS" ;;
    --seek | --seek=*) option_value "$@"; seek=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --clip | --clip=*) option_value "$@"; clip=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --seek-only) whole=0; shift ;;
    *) option_other "$1" ;;
  esac
done
[ ${#runs[@]} -gt 0 ] || runs=(800x600@30)
for run in "${runs[@]}"; do
  [[ "$run" =~ ^[1-9][0-9]*x[1-9][0-9]*@[1-9][0-9]*$ ]] || option_fail "--run takes WIDTHxHEIGHT@FPS, not '$run'"
done
[[ "$seek" =~ ^[0-9]+(\.[0-9]+)?$ ]] || option_fail "--seek takes seconds, not '$seek'"
[[ "$clip" =~ ^[0-9]*\.?[0-9]+$ ]] && awk -v c="$clip" 'BEGIN { exit !(c > 0) }' ||
  option_fail "--clip takes seconds above 0, not '$clip'"
[ -d "$stage" ] || option_fail "--stage: no folder $stage"
stage=$(cd "$stage" && pwd)
[ -x "$stage/bin/zept_record" ] || { echo "record_speed.sh: no $stage/bin/zept_record (build it first)" >&2; exit 1; }
[ -d "$stage/DATA" ] || { echo "record_speed.sh: no $stage/DATA (build the zept_data target first)" >&2; exit 1; }

work=$(mktemp -d /tmp/zept_rbench_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/INFO"
cp "$stage/bin/zept_record" "$work/bin/"
ln -s "$stage/DATA" "$work/DATA"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Wall-clock seconds of one recorder run, from the folder of the programs.
timed() {
  local start end
  start=$(date +%s.%N)
  (cd "$work/bin" && ./zept_record "$@" > /dev/null 2> "$work/stderr") ||
    { cat "$work/stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}
last_moment() { awk '!/^#/ { t = $2 } END { printf "%.1f", t }' "$1"; }

[ "$whole" -eq 1 ] && printf '%-12s %5s %10s %10s %8s\n' "size" "fps" "wall s" "demo s" "factor"
for run in "${runs[@]}"; do
  [ "$whole" -eq 1 ] || break
  size=${run%@*}
  fps=${run#*@}
  wall=$(timed --fps "$fps" --size "$size" --frame-log "$work/run.log" "$work/run.mp4")
  length=$(last_moment "$work/run.log")
  awk -v s="$size" -v f="$fps" -v w="$wall" -v l="$length" \
    'BEGIN { printf "%-12s %5s %10.1f %10.1f %8.2f\n", s, f, w, l, w / l }'
done

# Seek: the same clip once seeking and once drawing every frame before it; the
# frame logs give the cost of the frames before the clip in either run.
size=${runs[0]%@*}
fps=${runs[0]#*@}
to=$(awk -v s="$seek" -v c="$clip" 'BEGIN { print s + c }')
seek_wall=$(timed --fps "$fps" --size "$size" --from "$seek" --to "$to" --frame-log "$work/seek.log" "$work/seek.mp4")
draw_wall=$(timed --fps "$fps" --size "$size" --still 0 --still "$seek" --to "$to" --draw-all --frame-log "$work/draw.log" "$work/stills")
before() { awk -v s="$seek" '!/^#/ && $2 < s - 1e-9 { w += $3; n++ } END { printf "%d %.2f\n", n, w }' "$1"; }
read -r seek_n seek_cost < <(before "$work/seek.log")
read -r draw_n draw_cost < <(before "$work/draw.log")
echo
echo "seek to ${seek} s at $size, $fps fps, then ${clip} s recorded: ${seek_wall} s wall"
share=$(awk -v a="$seek_cost" -v b="$draw_cost" 'BEGIN { printf "%.1f", (b > 0 ? 100 * a / b : 0) }')
echo "  the ${seek_n} frames before it: ${seek_cost} s seeking, ${draw_cost} s drawn (${share} %);"
echo "  a run drawing them all took ${draw_wall} s"
echo "load average (1, 5, 15 min): $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after, on $(nproc) cores"
