#!/usr/bin/env bash
# What a stretch of the demo pays for each part of its data: plays the stretch
# in zept_record (seeking to its start) once as generated and once per
# variant, a variant being a copy of DATA in which the named files are empty
# (the loaders then refuse them, so the models or pictures are simply absent),
# and prints the median and 90th percentile cost of a drawn frame, wall clock
# and processor time. The variants run in turn, round after round, so that a
# busy moment of a shared machine hits them alike.
#
# Usage: tools/bench/scene_parts.sh --from S --to S [--stage DIR] [--size WxH] [--fps N] [--rounds N]
#                                   [NAME=FILE,FILE...]...
#   --from, --to  the stretch in seconds of the demo (drawn frames only)
#   --stage       folder with bin/zept_record and DATA/ (default build/stage)
#   --size        picture size (default 800x600)
#   --fps         virtual frames per second (default 30)
#   --rounds      rounds of all variants (default 2)
#   NAME=FILES    a variant: files relative to DATA, separated by commas,
#                 e.g. rings=glm/gyuruk.glm,glm/gyuru1.glm sky=egbolt/egbolt1.glm
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
OPTIONS_ME=scene_parts.sh
source "$root/scripts/options.sh"
stage="$root/build/stage"
from=""
to=""
size=800x600
fps=30
rounds=2
variants=()
while [ $# -gt 0 ]; do
  case "$1" in
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --from | --from=*) option_value "$@"; from=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --to | --to=*) option_value "$@"; to=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --size | --size=*) option_value "$@"; size=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --fps | --fps=*) option_value "$@"; fps=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --rounds | --rounds=*) option_value "$@"; rounds=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    -*) option_other "$1" ;;
    *=*) variants+=("$1"); shift ;;
    *) option_fail "a variant is NAME=FILE,FILE..., not '$1'" ;;
  esac
done
number() { [[ "$1" =~ ^[0-9]+(\.[0-9]+)?$ ]]; }
number "$from" || option_fail "--from takes seconds, not '$from'"
number "$to" || option_fail "--to takes seconds, not '$to'"
awk -v a="$from" -v b="$to" 'BEGIN { exit !(b > a) }' || option_fail "--to must lie after --from"
option_whole --fps "$fps"
option_whole --rounds "$rounds"
case "$size" in [1-9]*x[1-9]*) ;; *) option_fail "--size takes WIDTHxHEIGHT, not '$size'" ;; esac
[ -d "$stage" ] || option_fail "--stage: no folder $stage"
stage=$(cd "$stage" && pwd)
[ -x "$stage/bin/zept_record" ] || { echo "scene_parts.sh: no $stage/bin/zept_record (build it first)" >&2; exit 1; }
[ -d "$stage/DATA" ] || { echo "scene_parts.sh: no $stage/DATA (build the zept_data target first)" >&2; exit 1; }

work=$(mktemp -d /tmp/zept_parts_XXXXXX)
trap 'rm -rf "$work"' EXIT

# One run folder per variant, laid out like the stage. DATA is a tree of links
# to the stage's files; a variant's own files are empty files instead.
names=("as-generated")
make_run() {  # name files
  local dir="$work/$1" file
  mkdir -p "$dir/bin" "$dir/INFO" "$dir/out"
  cp "$stage/bin/zept_record" "$dir/bin/"
  (cd "$stage/DATA" && find . -type d) | while read -r d; do mkdir -p "$dir/DATA/$d"; done
  (cd "$stage/DATA" && find . -type f) | while read -r f; do ln -s "$stage/DATA/$f" "$dir/DATA/$f"; done
  local IFS=,
  for file in $2; do
    [ -n "$file" ] || continue
    case "$file" in /* | *..*) option_fail "variant $1: $file must be a path inside DATA" ;; esac
    [ -e "$stage/DATA/$file" ] || option_fail "variant $1: no DATA/$file"
    rm -f "$dir/DATA/$file"
    : > "$dir/DATA/$file"
  done
}
make_run "as-generated" ""
for v in "${variants[@]}"; do
  name=${v%%=*}
  [[ "$name" =~ ^[A-Za-z0-9_-]+$ ]] || option_fail "a variant's name is letters, digits, - and _, not '$name'"
  [ ! -d "$work/$name" ] || option_fail "variant $name given twice"
  make_run "$name" "${v#*=}"
  names+=("$name")
done

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# One still at the stretch's start makes the recorder seek there; with
# --draw-all the frame log then holds every frame from it to --to, drawn.
for ((r = 1; r <= rounds; r++)); do
  for name in "${names[@]}"; do
    echo "round $r of $rounds: $name" >&2
    (cd "$work/$name/bin" && ./zept_record --fps "$fps" --size "$size" --still "$from" --to "$to" \
      --draw-all --frame-log "$work/$name/log$r" ../out > /dev/null 2> "$work/stderr") ||
      { cat "$work/stderr" >&2; exit 1; }
  done
done

# Median and 90th percentile (nearest rank) of one log column over the stretch.
stats() {  # log column
  awk -v c="$2" -v a="$from" -v b="$to" '!/^#/ && $6 == 1 && $2 >= a && $2 < b { printf "%.3f\n", $c * 1000 }' "$1" |
    sort -n | awk '{ v[NR] = $1 } END {
      if (NR == 0) { print "0 0.0 0.0"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      p = int(0.9 * NR + 0.999999); if (p < 1) p = 1
      printf "%d %.1f %.1f\n", NR, m, v[p] }'
}
printf '\n%s to %s s at %s, %s frames per second; milliseconds per drawn frame\n' "$from" "$to" "$size" "$fps"
printf '%-16s %5s %6s %8s %8s %9s %9s\n' "variant" "round" "frames" "wall" "wall p90" "processor" "proc p90"
for name in "${names[@]}"; do
  for ((r = 1; r <= rounds; r++)); do
    read -r n wall wall90 < <(stats "$work/$name/log$r" 3)
    read -r _ cpu cpu90 < <(stats "$work/$name/log$r" 5)
    printf '%-16s %5d %6d %8.1f %8.1f %9.1f %9.1f\n' "$name" "$r" "$n" "$wall" "$wall90" "$cpu" "$cpu90"
  done
done
echo "load average (1, 5, 15 min): $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after, on $(nproc) cores"
