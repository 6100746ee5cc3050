#!/usr/bin/env bash
# Frame-time benchmark: plays the whole demo in zept_record on the virtual
# clock and prints, per scene, the median and 99th percentile cost of a
# composed frame (wall clock, and processor time of all threads), each also as
# a ratio to the floor: a frame that draws nothing but the post-process and the
# swap (the same recorder with an empty DATA folder, over the opening scene's
# time). Also the time from the start to the first frame and the peak
# resident memory of both runs.
#
# Usage: tools/bench/frame_costs.sh [--stage DIR] [--fps N] [--size WxH] [--logs DIR]
#   --stage  folder with bin/zept_record and DATA/ (default build/stage)
#   --fps    virtual frames per second (default 30: below 50 the engine keeps
#            its full glow work, as it does at the rate this machine reaches)
#   --size   picture size (default 1024x768)
#   --logs   keep the two frame logs there (default a temporary folder, removed)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
OPTIONS_ME=frame_costs.sh
source "$root/scripts/options.sh"
stage="$root/build/stage"
fps=30
size=1024x768
logs=""
# The whole line is checked before anything runs or is written: a mistake
# gives one line and status 2.
while [ $# -gt 0 ]; do
  case "$1" in
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --fps | --fps=*) option_value "$@"; fps=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --size | --size=*) option_value "$@"; size=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --logs | --logs=*) option_value "$@"; logs=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    *) option_other "$1" ;;
  esac
done
option_whole --fps "$fps"
case "$size" in [1-9]*x[1-9]*) ;; *) option_fail "--size takes WIDTHxHEIGHT, not '$size'" ;; esac
[ -d "$stage" ] || option_fail "--stage: no folder $stage"
stage=$(cd "$stage" && pwd)
if [ -n "$logs" ]; then
  mkdir -p "$logs"
  logs=$(cd "$logs" && pwd)
fi
[ -x "$stage/bin/zept_record" ] || { echo "frame_costs.sh: no $stage/bin/zept_record (build it first)" >&2; exit 1; }
[ -d "$stage/DATA" ] || { echo "frame_costs.sh: no $stage/DATA (build the zept_data target first)" >&2; exit 1; }

work=$(mktemp -d /tmp/zept_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
[ -n "$logs" ] || logs="$work"

# Two run folders laid out like the stage: one with the data, one with an
# empty DATA folder, in which nothing is loaded and every frame of the opening
# scene is the bare post-process and swap.
for run in scenes floor; do
  mkdir -p "$work/$run/bin" "$work/$run/INFO" "$work/$run/out"
  cp "$stage/bin/zept_record" "$work/$run/bin/"
done
ln -s "$stage/DATA" "$work/scenes/DATA"
mkdir -p "$work/floor/DATA"

# The machine may be shared: the load around the runs says how far to trust them.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Where the scenes begin and how long they last, as the recorder has them:
# "loading FRAMES", then "scene N START LENGTH" in seconds of the timeline,
# which begins when the loading frames are over.
scenes=$("$stage/bin/zept_record" --print-scenes)
loading=$(awk -v f="$fps" '$1 == "loading" { printf "%.6f", $2 / f }' <<<"$scenes")
mapfile -t starts < <(awk -v l="$loading" '$1 == "scene" { printf "%.6f\n", l + $3 }' <<<"$scenes")
mapfile -t ends < <(awk -v l="$loading" '$1 == "scene" { printf "%.6f\n", l + $3 + $4 }' <<<"$scenes")

# One still at 0 s selects the stills output, so no other frame is read back,
# and --draw-all draws every frame from it on: the log then holds the engine's
# own cost per frame. The floor runs over the
# opening scene's time.
floor_end=${ends[0]}
echo "floor: $size at $fps frames per second, empty DATA, until ${floor_end} s" >&2
(cd "$work/floor/bin" && ./zept_record --fps "$fps" --size "$size" --to "$floor_end" --still 0 \
  --draw-all --frame-log "$logs/floor.log" ../out > /dev/null)
echo "scenes: $size at $fps frames per second, the whole demo" >&2
(cd "$work/scenes/bin" && ./zept_record --fps "$fps" --size "$size" --still 0 \
  --draw-all --frame-log "$logs/scenes.log" ../out > /dev/null)

# Per-frame costs of one stretch of virtual time, in milliseconds, sorted;
# column 3 of the log is the wall-clock cost, column 5 the processor time.
costs() {  # log column from to
  awk -v c="$2" -v a="$3" -v b="$4" '!/^#/ && $2 >= a && $2 < b { printf "%.3f\n", $c * 1000 }' "$1" | sort -n
}
# Median and 99th percentile (nearest rank) of sorted numbers on stdin.
stats() {
  awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "0 0 0"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    r = int(0.99 * NR + 0.999999); if (r < 1) r = 1
    printf "%d %.1f %.1f\n", NR, m, v[r] }'
}

names=("1 opening" "2 logo" "3 landscape" "4 rings" "5 orbit" "6 closing")
table() {  # column title
  local floor_n floor_median floor_p99 n median p99 start end i name
  read -r floor_n floor_median floor_p99 < <(costs "$logs/floor.log" "$1" "$loading" "$floor_end" | stats)
  printf '\n%s\n%-22s %7s %10s %10s %9s %9s\n' "$2" "stretch" "frames" "median ms" "p99 ms" "median/fl" "p99/fl"
  printf '%-22s %7s %10s %10s %9s %9s\n' "floor (post-process)" "$floor_n" "$floor_median" "$floor_p99" "1.00" "1.00"
  for ((i = -1; i < ${#starts[@]}; i++)); do
    if [ "$i" -lt 0 ]; then
      name=loading start=0 end=$loading
    else
      name=${names[$i]:-"$((i + 1)) scene"} start=${starts[$i]} end=${ends[$i]}
    fi
    # The last scene runs to the end of the log (holds round up to whole frames).
    [ "$i" -eq $((${#starts[@]} - 1)) ] && end=100000
    read -r n median p99 < <(costs "$logs/scenes.log" "$1" "$start" "$end" | stats)
    awk -v name="$name" -v n="$n" -v m="$median" -v p="$p99" -v fm="$floor_median" -v fp="$floor_p99" \
      'BEGIN { printf "%-22s %7d %10.1f %10.1f %9.2f %9.2f\n", name, n, m, p, m / fm, p / fp }'
  done
}
table 3 "Wall-clock time per frame (what a viewer waits):"
table 5 "Processor time per frame, all threads (steadier when others share the machine):"

first() { awk '!/^#/ { printf "%.2f", $4; exit }' "$1"; }
rss() { awk '/^# peak_rss_kib/ { printf "%.1f", $3 / 1024 }' "$1"; }
echo
echo "start to first frame: $(first "$logs/scenes.log") s with the data, $(first "$logs/floor.log") s without"
echo "peak resident memory: $(rss "$logs/scenes.log") MiB with the data, $(rss "$logs/floor.log") MiB without"
echo "load average (1, 5, 15 min): $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after, on $(nproc) cores"
[ "$logs" = "$work" ] || echo "frame logs: $logs/scenes.log, $logs/floor.log"
