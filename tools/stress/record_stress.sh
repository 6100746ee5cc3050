#!/usr/bin/env bash
# Stress run of the recorder's seeking paths: repeats two small recordings many
# times, several at once so that the machine is loaded, and counts the runs
# that end badly. A rare fault of the heap or of the driver shows here as a bad
# exit and, with core dumps on, as a core whose backtrace is printed.
#
# The two commands are those of the program tests:
#   stretch  the farm test's stretch, as scripts/record_farm.sh runs it on a host:
#            LP_NUM_THREADS=1 zept_record --fps 16 --size 64x48 --from 18 --to 21 --stretch 4/4 OUT.mp4
#   jobs     two children of --jobs, each seeking to its stretch:
#            zept_record --fps 10 --size 64x48 --from 20 --to 23 --jobs 2 OUT.mp4
# LP_NUM_THREADS in the environment replaces the stretch's 1 (0: llvmpipe
# draws on the main thread alone); GLIBC_TUNABLES and LD_PRELOAD (glibc's
# malloc checking: glibc.malloc.check=3 with libc_malloc_debug.so.0) reach
# every run as they are.
# A run is bad when its status is not 0 (a signal included), when it takes
# longer than --timeout, or when its stderr says "corrupted", "Segmentation"
# or "Aborted". Each command gives one summary line, with the load average
# read while it ran.
#
# Usage: tools/stress/record_stress.sh [--stage DIR | --recorder PROGRAM] [--runs N] [--at-once N]
#                                      [--only stretch|jobs] [--timeout S] [--keep DIR] [--set-core-pattern]
#   --stage      folder with bin/zept_record and DATA/ (default build/stage)
#   --recorder   the zept_record to run; its DATA is ../DATA beside its folder
#   --runs       runs of each command (default 500)
#   --at-once    runs side by side (default 4)
#   --only       one of the two commands
#   --timeout    seconds a run may take before it counts as bad (default 300)
#   --keep       folder that keeps the bad runs' stderr and the cores (default:
#                a new folder under /tmp, named at the end)
#   --set-core-pattern  as root, point the kernel's core pattern into the keep
#                folder for the run and put the old one back afterwards
#
# Cores: the script turns them on (ulimit -c unlimited). Every runner slot runs
# the recorder from a folder of its own (bin/, INFO/, DATA linked), so with the
# usual relative pattern ("core") a crash leaves its core there; the script
# moves it to the keep folder and prints `gdb -batch -ex bt` of it. An absolute
# pattern or a pipe to a crash handler sends cores elsewhere: the script says
# where, and --set-core-pattern brings them back.
#
# Ctrl-C stops the launching (SIGTERM for a run started in the background,
# which ignores SIGINT); the runs under way end and are counted. Every
# 50 runs a line on stderr says how many ended and how many were bad.
#
# Exit status: 0 when every run ended well, 1 when some did not, 2 for a wrong
# command line, 130 or 143 when stopped before the end without a bad run.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
OPTIONS_ME=record_stress.sh
source "$root/scripts/options.sh"

stage="$root/build/stage"
recorder=""
runs=500
at_once=4
only=""
timeout_seconds=300
keep=""
set_pattern=0
while [ $# -gt 0 ]; do
  case "$1" in
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --recorder | --recorder=*) option_value "$@"; recorder=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --runs | --runs=*) option_value "$@"; runs=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --at-once | --at-once=*) option_value "$@"; at_once=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --only | --only=*) option_value "$@"; only=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --timeout | --timeout=*) option_value "$@"; timeout_seconds=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --keep | --keep=*) option_value "$@"; keep=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --set-core-pattern) set_pattern=1; shift ;;
    *) option_other "$1" ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || option_fail "--runs takes a whole number above 0, not '$runs'"
[[ "$at_once" =~ ^[1-9][0-9]*$ ]] || option_fail "--at-once takes a whole number above 0, not '$at_once'"
[[ "$timeout_seconds" =~ ^[1-9][0-9]*$ ]] || option_fail "--timeout takes whole seconds above 0, not '$timeout_seconds'"
case "$only" in "" | stretch | jobs) ;; *) option_fail "--only takes stretch or jobs, not '$only'" ;; esac

if [ -n "$recorder" ]; then
  [ -x "$recorder" ] && [ -f "$recorder" ] || option_fail "--recorder: no program $recorder"
  recorder=$(cd "$(dirname "$recorder")" && pwd)/$(basename "$recorder")
  data=$(dirname "$(dirname "$recorder")")/DATA
else
  [ -d "$stage" ] || option_fail "--stage: no folder $stage"
  stage=$(cd "$stage" && pwd)
  recorder=$stage/bin/zept_record
  data=$stage/DATA
  [ -x "$recorder" ] || { echo "$OPTIONS_ME: no $recorder (bash scripts/build.sh builds it)" >&2; exit 1; }
fi
[ -d "$data" ] || { echo "$OPTIONS_ME: no $data beside the recorder's folder (build the zept_data target)" >&2; exit 1; }
command -v ffmpeg > /dev/null || { echo "$OPTIONS_ME: ffmpeg is not on the PATH (bash scripts/setup.sh installs it)" >&2; exit 1; }

if [ -z "$keep" ]; then
  keep=$(mktemp -d /tmp/zept_stress_XXXXXX)
else
  mkdir -p "$keep" || exit 1
  keep=$(cd "$keep" && pwd)
fi
work=$(mktemp -d /tmp/zept_stress_work_XXXXXX)
old_pattern=""
pattern_file=/proc/sys/kernel/core_pattern
restore() {
  [ -z "$old_pattern" ] || printf '%s\n' "$old_pattern" > "$pattern_file" 2> /dev/null
  # Runs still going when the script is stopped end with it.
  local pids
  pids=$(jobs -p)
  [ -z "$pids" ] || kill $pids 2> /dev/null
  rm -rf "$work"
}
trap restore EXIT
# Ctrl-C or SIGTERM ends the launching: the runs under way finish and the
# summary counts the runs that ended.
stopped=""
trap 'stopped=130' INT
trap 'stopped=143' TERM

ulimit -c unlimited 2> /dev/null || echo "$OPTIONS_ME: core dumps cannot be turned on here (ulimit -c stays $(ulimit -c))" >&2
pattern=$(cat "$pattern_file" 2> /dev/null || echo core)
if [ "$set_pattern" = 1 ]; then
  if printf '%s\n' "$keep/core.%e.%p" > "$pattern_file" 2> /dev/null; then
    old_pattern=$pattern
    pattern="$keep/core.%e.%p"
  else
    echo "$OPTIONS_ME: cannot set the core pattern (not root?); it stays '$pattern'" >&2
  fi
fi
case "$pattern" in
  "|"*) echo "$OPTIONS_ME: cores go to the crash handler of the core pattern '$pattern', not here (--set-core-pattern as root brings them here)" >&2 ;;
  /*) [ "$pattern" = "$keep/core.%e.%p" ] || echo "$OPTIONS_ME: cores go where the core pattern '$pattern' says" >&2 ;;
esac

# One folder per runner slot: the recorder reads ../DATA and writes ../INFO
# from its own folder, and a relative core pattern puts a core there.
for ((slot = 1; slot <= at_once; slot++)); do
  mkdir -p "$work/slot$slot/bin" "$work/slot$slot/INFO"
  ln -s "$recorder" "$work/slot$slot/bin/zept_record"
  ln -s "$data" "$work/slot$slot/DATA"
done

# The command line of each command, OUT.mp4 last.
command_words() {
  case "$1" in
    stretch) echo "env LP_NUM_THREADS=${LP_NUM_THREADS:-1} ./zept_record --fps 16 --size 64x48 --from 18 --to 21 --stretch 4/4" ;;
    jobs) echo "./zept_record --fps 10 --size 64x48 --from 20 --to 23 --jobs 2" ;;
  esac
}

# One run in a slot: its status and whether it is bad go to the results file
# as "RUN STATUS bad|good"; a bad run's stderr is kept.
run_one() {  # name run slot
  local name=$1 run=$2 dir=$work/slot$3 status verdict=good
  # The shell's own note of a killed child would go to the terminal.
  { (cd "$dir/bin" && exec timeout -s KILL "$timeout_seconds" $(command_words "$name") "$dir/out.mp4" \
    > /dev/null 2> "$dir/err"); } 2> /dev/null
  status=$?
  rm -f "$dir/out.mp4" "$dir"/out.mp4.*
  if [ "$status" -ne 0 ] || grep -qE 'corrupted|Segmentation|Aborted' "$dir/err"; then
    verdict=bad
    tr '\r' '\n' < "$dir/err" | grep -v '^zept_record: *[0-9]*%,' > "$keep/$name-$run.err"
    [ "$status" -ne 137 ] || echo "(killed after $timeout_seconds s)" >> "$keep/$name-$run.err"
  fi
  for core in "$dir/bin"/core*; do
    [ -e "$core" ] || continue
    mv "$core" "$keep/$name-$run.$(basename "$core")"
  done
  echo "$run $status $verdict" >> "$work/$name.results"
}

# The program a core came from: the one the core names (a relative name is
# taken from the slots' bin folder), else the recorder.
core_program() {
  local exe
  exe=$(file -b "$1" 2> /dev/null | sed -n "s/.*execfn: '\([^']*\)'.*/\1/p")
  case "$exe" in
    "") echo "$recorder" ;;
    ./*) echo "$recorder" ;;
    /*) [ -x "$exe" ] && echo "$exe" || echo "$recorder" ;;
    *) command -v "$exe" || echo "$recorder" ;;
  esac
}

# What a bad run said: the allocator's or the kernel's words if any, else its
# last line (timeout's own note left out).
said() {
  local lines
  lines=$(grep -v '^timeout: ' "$1" | grep .)
  grep -m 1 -E 'corrupted|Segmentation|Aborted' <<< "$lines" || tail -n 1 <<< "$lines"
}

load_samples=()
stress() {  # name
  local name=$1 started finished run slot busy=() load
  : > "$work/$name.results"
  load_samples=()
  started=$(date +%s)
  for ((run = 1; run <= runs && ${#stopped} == 0; run++)); do
    # A free slot: the first whose run has ended.
    while :; do
      for ((slot = 1; slot <= at_once; slot++)); do
        if [ -z "${busy[$slot]:-}" ] || ! kill -0 "${busy[$slot]}" 2> /dev/null; then
          [ -z "${busy[$slot]:-}" ] || wait "${busy[$slot]}"
          break 2
        fi
      done
      wait -n 2> /dev/null || sleep 0.1
    done
    [ -z "$stopped" ] || break
    run_one "$name" "$run" "$slot" &
    if ((run % 50 == 0)); then
      echo "$name: $(wc -l < "$work/$name.results") of $runs runs ended, $(grep -c ' bad$' "$work/$name.results") bad so far" >&2
    fi
    busy[$slot]=$!
    if ((run % at_once == 0)); then
      read -r load _ < /proc/loadavg
      load_samples+=("$load")
    fi
  done
  while ! wait; do :; done
  finished=$(date +%s)
  local bad total
  total=$(wc -l < "$work/$name.results")
  bad=$(grep -c ' bad$' "$work/$name.results")
  read -r load _ < /proc/loadavg
  load_samples+=("$load")
  local loads
  loads=$(printf '%s\n' "${load_samples[@]}" | awk '{ s += $1; if (NR == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
    END { printf "load average %.2f (%.2f to %.2f)", s / NR, lo, hi }')
  echo "$name: $total runs, $bad bad exits ($at_once at once, $((finished - started)) s, $loads)"
  grep ' bad$' "$work/$name.results" | while read -r run status _; do
    echo "  $name run $run: status $status$( ((status > 128 && status != 137)) && echo " (signal $(kill -l $((status - 128)) 2> /dev/null))"): $(said "$keep/$name-$run.err")"
  done
}

echo "$OPTIONS_ME: $recorder, $runs runs of each command, $at_once at once; load average $(cut -d' ' -f1-3 /proc/loadavg)"
names=(stretch jobs)
[ -z "$only" ] || names=("$only")
any_bad=0
for name in "${names[@]}"; do
  [ -z "$stopped" ] || break
  stress "$name"
  ! grep -q ' bad$' "$work/$name.results" || any_bad=1
done

cores=0
for core in "$keep"/*core*; do
  [ -e "$core" ] || continue
  cores=$((cores + 1))
  echo "--- $core ($(core_program "$core"))"
  gdb -batch -ex bt "$(core_program "$core")" "$core" 2>&1 | grep -E '^#|^Program terminated' | awk '!seen[$0]++' | head -n 40
done
if [ -n "$(ls -A "$keep")" ]; then
  echo "$OPTIONS_ME: $cores cores; the bad runs' stderr and the cores are in $keep"
else
  echo "$OPTIONS_ME: no cores"
  rmdir "$keep"
fi
[ "$any_bad" = 1 ] || [ -z "$stopped" ] || exit "$stopped"
exit "$any_bad"
