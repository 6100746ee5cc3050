#!/usr/bin/env bash
# Builds the loaders' libFuzzer targets (clang, AddressSanitizer and UBSan, in
# build/fuzz) and runs each in turn for a bounded time (or number of inputs) on
# one core, starting from its kept corpus, the seeds made from build/stage/DATA
# and the unit tests' fixtures, and the inputs of earlier findings. Prints per target:
# inputs run, inputs per second, coverage, crashes. Exit status 1 when any
# target crashed (its input is kept in build/fuzz/findings/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The targets are those tests/fuzz/CMakeLists.txt defines; configuring the
# fuzz build writes their list: a line per target, its name and the
# dictionary (from the source folder) its inputs are mutated with, if any.
build=build/fuzz
list="$build/fuzz/targets.txt"
usage() {
  local targets="those of tests/fuzz/CMakeLists.txt"
  [ -f "$list" ] && targets=$(cut -d' ' -f1 "$list" | paste -sd' ')
  cat <<EOF
Usage: scripts/fuzz.sh [--seconds N | --runs N] [--timeout S] [TARGET...]
Builds the fuzz targets in build/fuzz and runs each for N seconds (default 60),
one after another on one core. Targets: $targets (default: all).
Prints per target the inputs run, inputs per second, coverage and crashes;
exits 1 when a target crashed (the input is kept in build/fuzz/findings/).
Ctrl-C stops the run: the target running shows its figures so far, marked
"stopped", later targets are skipped, and the exit status is 130.
  --seconds N   time per target in whole seconds
  --runs N      instead of a time, run N inputs per target (a long campaign;
                two scripts with different targets can run side by side)
  --timeout S   an input running longer than S seconds is a finding (default 1;
                wall clock, so on a machine busy with other work give more)
  --help        this text
EOF
}

OPTIONS_ME=fuzz.sh
source "$root/scripts/options.sh"
seconds=60
runs=
timeout=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds | --seconds=*)
      option_value "$@"; option_whole --seconds "$OPTION_VALUE"
      seconds=$OPTION_VALUE; runs=; shift "$OPTION_WORDS" ;;
    --runs | --runs=*)
      option_value "$@"; option_whole --runs "$OPTION_VALUE"
      runs=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --timeout | --timeout=*)
      option_value "$@"; option_whole --timeout "$OPTION_VALUE"
      timeout=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    -*) option_other "$1" ;;
    *) targets+=("$1"); shift ;;
  esac
done

# The names are checked against the list before the targets are built;
# configuring writes the list (again when the targets' CMakeLists.txt is newer).
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DZEPT_FUZZ=ON -DZEPT_TESTS=OFF \
    -DZEPT_STAGE="$root/build/stage-fuzz" >/dev/null
elif [ ! -f "$list" ] || [ tests/fuzz/CMakeLists.txt -nt "$list" ]; then
  cmake "$build" >/dev/null
fi
mapfile -t listed < <(cut -d' ' -f1 "$list")
[ ${#listed[@]} -gt 0 ] || { echo "fuzz.sh: $list names no targets" >&2; exit 1; }
for target in "${targets[@]}"; do
  printf '%s\n' "${listed[@]}" | grep -qx -- "$target" || option_fail "no target '$target' (targets: ${listed[*]})"
done
[ ${#targets[@]} -gt 0 ] || targets=("${listed[@]}")
cmake --build "$build" -j 2 --target zept_fuzz >/dev/null

mkdir -p "$build/findings"
# The targets write every input to a file: a memory file system keeps that cheap.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d "$shm/zept_fuzz_run.XXXXXX")
export ZEPT_FUZZ_TMP="$work"
trap 'rm -rf "$work"' EXIT
# Seeds: made afresh for this run from the generated DATA (when built) and
# the fixtures, in the run's own folder.
"$build/fuzz/zept_fuzz_seeds" "$root/build/stage/DATA" "$work/seeds" >/dev/null
# The engine's fixed tables are some 400 MB of untouched zero pages; a leak
# scan reads them all, which would slow the run a hundredfold.
export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"

printf '%-14s %12s %10s %18s %9s %8s\n' target inputs inputs/s "coverage (edges)" slowest crashes
failed=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  known="$work/known_$target"
  mkdir -p "$corpus" "$known"
  # Inputs of earlier findings stay in every run, so a fixed fault stays fixed.
  for finding in tests/fuzz/findings/"$target"-*; do
    [ -f "$finding" ] && cp "$finding" "$known/"
  done
  if [ -n "$runs" ]; then limit=(-runs="$runs"); else limit=(-max_total_time="$seconds"); fi
  options=("${limit[@]}" -timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=65536
           -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$root/$build/findings/$target-")
  dictionary=$(awk -v t="$target" '$1 == t { print $2 }' "$list")
  [ -z "$dictionary" ] || options+=(-dict="$dictionary")
  log="$build/$target.log"
  status=0
  "$build/fuzz/$target" "${options[@]}" "$corpus" "$work/seeds/$target" "$known" </dev/null >"$log" 2>&1 || status=$?
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  # A run stopped while reading its corpus has printed no coverage yet.
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2 || true)
  total=$(sed -n 's/^INFO: Loaded [0-9]* modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -n1)
  crashes=0
  # Ctrl-C: libFuzzer prints its figures so far and leaves with status 72 and
  # this line; that is a stop, not a finding.
  if [ "$status" -eq 72 ] && grep -q 'libFuzzer: run interrupted' "$log"; then
    crashes=stopped
  elif [ "$status" -ne 0 ]; then
    crashes=1
    failed=1
  fi
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | tail -n1)
  printf '%-14s %12s %10s %18s %8ss %8s\n' "$target" "${inputs:-?}" "${rate:-?}" "${edges:-?} of ${total:-?}" \
    "${slowest:-?}" "$crashes"
  # Stopped by hand: the figures above are the run's so far; later targets are not started.
  if [ "$crashes" = stopped ]; then
    [ "$failed" -ne 0 ] || exit 130
    exit "$failed"
  fi
  if [ "$status" -ne 0 ]; then
    { grep -E 'ERROR|expectation failed|runtime error|SUMMARY|Test unit written' "$log" || true; } | head -n 8 | sed 's/^/    /'
    echo "    (whole log: $log)"
  fi
done
exit "$failed"
