#!/usr/bin/env bash
# Plays the demo on copies of the generated DATA tree damaged at random: files
# cut short, bytes flipped, files swapped, missing or empty, a folder where a
# file should be. Each tree runs the sanitizer build of the recorder from the
# loading phase to the demo's own end, seeking (frames move the demo on
# without drawing) except around one still a few seconds into every scene.
# A run on the undamaged tree goes first: its transcript's last three lines
# are the program's closing lines. A damaged tree passes with exit status 0,
# no sanitizer report and those same bytes last on stdout. Failed trees stay
# in build/damaged/ for a look.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export LC_ALL=C   # byte strings throughout; every run writes the console's code page (ISO-8859-2 here)

usage() {
  cat <<EOF
Usage: scripts/damaged_data.sh [--trees N] [--seed S] [--record PATH] [--data DIR]
Runs the recorder on N damaged copies of DATA (default 3), the damage drawn
from seed S (default 1); tree i uses seed S + i, so a failure repeats.
  --record PATH  the recorder to run (default build/stage-asan/bin/zept_record,
                 the sanitizer build scripts/test.sh makes)
  --data DIR     the tree to damage (default build/stage/DATA)
  --help         this text
EOF
}

OPTIONS_ME=damaged_data.sh
source "$root/scripts/options.sh"
trees=3
seed=1
record="$root/build/stage-asan/bin/zept_record"
data="$root/build/stage/DATA"
while [ $# -gt 0 ]; do
  case "$1" in
    --trees | --trees=*) option_value "$@"; option_whole --trees "$OPTION_VALUE" 0; trees=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --seed | --seed=*) option_value "$@"; option_whole --seed "$OPTION_VALUE" 0; seed=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --record | --record=*) option_value "$@"; record=$(realpath "$OPTION_VALUE"); shift "$OPTION_WORDS" ;;
    --data | --data=*) option_value "$@"; data=$(realpath "$OPTION_VALUE"); shift "$OPTION_WORDS" ;;
    *) option_other "$1" ;;
  esac
done
[ -x "$record" ] || { echo "damaged_data.sh: no recorder at $record" >&2; exit 2; }
[ -f "$data/.complete" ] || { echo "damaged_data.sh: no generated DATA at $data" >&2; exit 2; }

# 16 frames a second (above the engine's 15 fps clamp, so the demo keeps its
# pace); stills two and four seconds into each scene (where each begins, the
# recorder says) make the recorder draw the 24 frames before each, some three
# and a half seconds of every scene.
fps=16
stills=()
scenes=$(ASAN_OPTIONS=detect_leaks=0 "$record" --print-scenes) || { echo "damaged_data.sh: $record --print-scenes failed" >&2; exit 1; }
for moment in $(awk -v fps="$fps" '$1 == "loading" { t = $2 / fps }
                                   $1 == "scene" { printf "%.2f\n%.2f\n", t + $3 + 2, t + $3 + 4 }' <<<"$scenes"); do
  stills+=(--still "$moment")
done
out="$root/build/damaged"
mkdir -p "$out"

# Runs the recorder in the tree $1 (bin/, DATA/, INFO/), its stdout and
# stderr kept there; sets status, seconds, and problem to what is wrong with
# the run apart from its closing lines (empty when nothing is).
run_tree() {
  local tree=$1 began
  began=$(date +%s)
  status=0
  (cd "$tree/bin" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
     timeout 900 "$record" --fps "$fps" --size 64x48 "${stills[@]}" ../stills \
     >"$tree/stdout" 2>"$tree/stderr" </dev/null) || status=$?
  seconds=$(( $(date +%s) - began ))
  problem=""
  if [ "$status" -ne 0 ]; then problem="exit status $status"; fi
  if grep -qE 'Sanitizer|runtime error' "$tree/stderr"; then problem="${problem:+$problem, }sanitizer report"; fi
}

# The closing lines, in the console's code page: the last three lines of a
# run on the tree as generated, which has to pass itself.
clean="$out/undamaged"
rm -rf "$clean"
mkdir -p "$clean/bin" "$clean/INFO"
ln -s "$data" "$clean/DATA"
run_tree "$clean"
closing=$(tail -n 3 "$clean/stdout"; echo X)
closing=${closing%X}
if [ "$(printf '%s' "$closing" | wc -l)" -ne 3 ]; then problem="${problem:+$problem, }no three closing lines"; fi
if [ -n "$problem" ]; then
  echo "damaged_data.sh: the undamaged tree FAILED ($problem) in ${seconds}s; see $clean" >&2
  grep -E 'ERROR|runtime error|SUMMARY' "$clean/stderr" | head -n 4 | sed 's/^/    /' >&2 || true
  exit 1
fi
echo "undamaged tree: ok in ${seconds}s"
rm -rf "$clean"

# One damage to the tree in $1, drawn with $RANDOM; prints what it did.
damage() {
  local tree=$1 files file other size at kind
  mapfile -t files < <(cd "$tree" && find DATA -type f ! -name .complete | sort)
  [ ${#files[@]} -gt 0 ] || return 0
  file=${files[RANDOM % ${#files[@]}]}
  size=$(stat -c %s "$tree/$file")
  kind=$((RANDOM % 7))
  case $kind in
    0) at=$(( (RANDOM * 32768 + RANDOM) % (size + 1) ))
       truncate -s "$at" "$tree/$file"; echo "cut $file to $at of $size bytes" ;;
    1) local n=$((1 + RANDOM % 8)) i
       for ((i = 0; i < n && size > 0; ++i)); do
         at=$(( (RANDOM * 32768 + RANDOM) % size ))
         printf "\\$(printf '%03o' $((RANDOM % 256)))" | dd of="$tree/$file" bs=1 seek="$at" conv=notrunc status=none
       done
       echo "changed $n bytes of $file" ;;
    2) other=${files[RANDOM % ${#files[@]}]}
       mv "$tree/$file" "$tree/swap.tmp"; mv "$tree/$other" "$tree/$file"; mv "$tree/swap.tmp" "$tree/$other"
       echo "swapped $file and $other" ;;
    3) rm "$tree/$file"; echo "removed $file" ;;
    4) : >"$tree/$file"; echo "emptied $file" ;;
    5) rm "$tree/$file"; mkdir "$tree/$file"; echo "made $file a folder" ;;
    6) at=$(( (RANDOM * 32768 + RANDOM) % (size + 1) ))
       head -c "$at" /dev/urandom >"$tree/$file"; echo "replaced $file by $at random bytes" ;;
  esac
}

passed=0
for ((i = 1; i <= trees; ++i)); do
  tree="$out/tree-$((seed + i))"
  rm -rf "$tree"
  mkdir -p "$tree/bin" "$tree/INFO"
  cp -r "$data" "$tree/DATA"
  RANDOM=$((seed + i))
  damages=$((1 + RANDOM % 4))
  : >"$tree/damage.txt"
  for ((d = 0; d < damages; ++d)); do damage "$tree" >>"$tree/damage.txt"; done
  run_tree "$tree"
  tail=$(tail -c "${#closing}" "$tree/stdout"; echo X)
  if [ "${tail%X}" != "$closing" ]; then problem="${problem:+$problem, }no closing lines"; fi
  if [ -z "$problem" ]; then
    passed=$((passed + 1))
    echo "tree $((seed + i)): ok in ${seconds}s ($(paste -sd ';' "$tree/damage.txt"))"
    rm -rf "$tree"
  else
    echo "tree $((seed + i)): FAILED ($problem) in ${seconds}s ($(paste -sd ';' "$tree/damage.txt")); see $tree"
    grep -E 'ERROR|runtime error|SUMMARY' "$tree/stderr" | head -n 4 | sed 's/^/    /' || true
  fi
done
echo "damaged trees: $passed of $trees passed"
[ "$passed" -eq "$trees" ]
