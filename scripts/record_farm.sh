#!/usr/bin/env bash
# Records one video over several machines. The asked range is cut into one
# stretch per job slot (hosts times jobs per host); GNU parallel runs the
# stretches side by side, each over SSH on its host with the zept_record of
# the release archive unpacked there (or of a staged build); every stretch
# comes back here and is checked whole (the bytes the host wrote, a video
# that decodes to the frames the host counted) before the recorder here joins
# them and lays the sound track over the whole. A failing host or stretch is
# named, its work on the hosts stopped and removed, and no video is written.
#
# Usage: bash scripts/record_farm.sh --host HOST... | --hosts FILE [options] OUTPUT.mp4
#   --host HOST        a machine to record on, as ssh names it (HOST, USER@HOST
#                      or an alias of the ssh configuration); repeatable
#   --hosts FILE       machines, one a line: HOST [DIR] (DIR: that machine's own
#                      --path); blank lines and lines starting with # are skipped
#   --path DIR         on the hosts, the folder holding bin/zept_record and DATA/
#                      (default zept, in the login folder)
#   --fps N            frames per second (default 60)
#   --size WxH         picture size (default 1024x768)
#   --from S, --to S   the range to record, seconds since the start (default
#                      the whole demo)
#   --jobs-per-host N  stretches each host records at once (default 1); each
#                      gets its share of the host's cores
#   --ssh COMMAND      how to reach a host (default ssh; words split at blanks),
#                      e.g. "ssh -F farm_config"
#   --stage DIR        here, the folder with bin/zept_record and DATA/ that joins
#                      the stretches (default build/stage)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
OPTIONS_ME=record_farm.sh
source "$root/scripts/options.sh"

hosts=()
host_file=""
path=zept
fps=60
size=1024x768
from=""
to=""
per_host=1
ssh_command=ssh
stage="$root/build/stage"
output=""
while [ $# -gt 0 ]; do
  case "$1" in
    --host | --host=*) option_value "$@"; hosts+=("$OPTION_VALUE"); shift "$OPTION_WORDS" ;;
    --hosts | --hosts=*) option_value "$@"; host_file=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --path | --path=*) option_value "$@"; path=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --fps | --fps=*) option_value "$@"; fps=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --size | --size=*) option_value "$@"; size=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --from | --from=*) option_value "$@"; from=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --to | --to=*) option_value "$@"; to=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --jobs-per-host | --jobs-per-host=*) option_value "$@"; per_host=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --ssh | --ssh=*) option_value "$@"; ssh_command=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    -*) option_other "$1" ;;
    *) [ -z "$output" ] || option_fail "more than one OUTPUT: '$output' and '$1'"; output=$1; shift ;;
  esac
done

# The whole line is checked before any host is asked to do anything.
# Each host's folder: its own from the host file, else --path.
dirs=()
for host in "${hosts[@]}"; do dirs+=("$path"); done
if [ -n "$host_file" ]; then
  [ -f "$host_file" ] || option_fail "--hosts: no file $host_file"
  while read -r host dir || [ -n "$host" ]; do
    case "$host" in '' | '#'*) continue ;; esac
    hosts+=("$host")
    dirs+=("${dir:-$path}")
  done < "$host_file"
fi
[ ${#hosts[@]} -gt 0 ] || option_fail "no host given (--host HOST or --hosts FILE)"
[ -n "$output" ] || option_fail "no OUTPUT given (a video file ending in .mp4)"
case "$output" in *.[mM][pP]4) ;; *) option_fail "OUTPUT is a video whose name ends in .mp4, not '$output'" ;; esac
option_whole --fps "$fps"
option_whole --jobs-per-host "$per_host"
[[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || option_fail "--size takes WIDTHxHEIGHT, not '$size'"
seconds='^[0-9]+(\.[0-9]+)?$'
[ -z "$from" ] || [[ "$from" =~ $seconds ]] || option_fail "--from takes seconds, not '$from'"
[ -z "$to" ] || [[ "$to" =~ $seconds ]] || option_fail "--to takes seconds, not '$to'"
[ -z "$to" ] || awk -v a="${from:-0}" -v b="$to" 'BEGIN { exit !(b > a) }' || option_fail "--to must come after --from"
read -r -a ssh_words <<<"$ssh_command"
[ ${#ssh_words[@]} -gt 0 ] || option_fail "--ssh needs a command"
[ -x "$stage/bin/zept_record" ] || { echo "$OPTIONS_ME: no $stage/bin/zept_record here to join the stretches (build first, or --stage)" >&2; exit 1; }
stage=$(cd "$stage" && pwd)
command -v parallel >/dev/null || { echo "$OPTIONS_ME: no GNU parallel (Debian's parallel: bash scripts/setup.sh)" >&2; exit 1; }
out_dir=$(dirname "$output")
[ -d "$out_dir" ] || { echo "$OPTIONS_ME: no folder $out_dir for the video" >&2; exit 1; }
output="$(cd "$out_dir" && pwd)/$(basename "$output")"

# The recorder's own options, the same for every stretch.
record_options=(--fps "$fps" --size "$size")
[ -z "$from" ] || record_options+=(--from "$from")
[ -z "$to" ] || record_options+=(--to "$to")

# The stretches come back into a folder beside OUTPUT (a big video's parts
# may not fit a small /tmp); their folders on the hosts carry this run's
# name, so that the clean-up after a failure finds them and nothing else.
work=$(mktemp -d "$out_dir/.record_farm_XXXXXX")
trap 'rm -rf "$work"' EXIT
run=zept_farm_${work##*_}
count=$((${#hosts[@]} * per_host))
# Stretch K (1 to count) goes to host (K - 1) / jobs per host; one line each:
# K, host, folder, separated by tabs.
for ((k = 1; k <= count; k++)); do
  i=$(((k - 1) / per_host))
  printf '%d\t%s\t%s\n' "$k" "${hosts[$i]}" "${dirs[$i]}"
done > "$work/stretches"

# Quoting for the hosts' shell: single quotes around everything.
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

# What every host needs, asked of all hosts at once before anything is
# recorded, so that a host that cannot be reached or lacks the program fails
# the run in a second instead of after the others' work. Exit status 3: no
# program; 255: ssh could not reach the host.
check_command() {  # dir
  cat <<EOF
dir=$(quote "$1")
cd "\$dir/bin" 2>/dev/null && [ -x ./zept_record ] && [ -d ../DATA ] ||
  { echo "zept_farm: no program \$dir/bin/zept_record beside \$dir/DATA" >&2; exit 3; }
for tool in ffmpeg ffprobe sha256sum; do
  command -v \$tool >/dev/null || { echo "zept_farm: no \$tool" >&2; exit 3; }
done
EOF
}

# The command a host runs for stretch K: record it, silent, into a folder of
# this run, say the file's checksum on stderr, send the file on stdout, and
# remove the folder whatever happens. The recorder's process id is kept
# there, so that a failure elsewhere can stop it; and it is stopped when the
# connection goes (the shell's parent, the ssh session, is gone).
remote_command() {  # k dir
  local args="" word
  for word in "${record_options[@]}" --stretch "$1/$count"; do args+=" $(quote "$word")"; done
  cat <<EOF
t=\${TMPDIR:-/tmp}/$run.$1
rm -rf "\$t" && mkdir -p "\$t" || exit 4
trap 'rm -rf "\$t"' EXIT
$(check_command "$2")
threads=\$(( \$(nproc 2>/dev/null || echo 1) / $per_host ))
[ "\$threads" -ge 1 ] || threads=1
LP_NUM_THREADS=\$threads ./zept_record$args "\$t/part.mp4" > /dev/null 2> "\$t/err" &
recorder=\$!
echo \$recorder > "\$t/pid"
session=\$PPID
( while kill -0 \$session 2>/dev/null && kill -0 \$recorder 2>/dev/null; do sleep 1; done
  kill \$recorder 2>/dev/null ) < /dev/null > /dev/null 2>&1 &
if ! wait \$recorder; then tail -n 3 "\$t/err" >&2; exit 5; fi
echo "zept_farm: sha256 \$(sha256sum < "\$t/part.mp4" | cut -c1-64)" >&2
cat "\$t/part.mp4"
EOF
}

# Why a host failed, from ssh's status and what the host said last.
host_problem() {  # host status err-file
  local said
  said=$(grep -v '^zept_farm: sha256 ' "$3" | tail -n 1 | sed 's/^zept_farm: //')
  case "$2" in
    255) echo "cannot reach $1 (${said:-ssh failed})" ;;
    3) echo "$1 has ${said:-not what it needs}" ;;
    *) echo "the recording on $1 failed (status $2${said:+: $said})" ;;
  esac
}

# One stretch, run by GNU parallel: the host records it, the file comes
# back, and it is checked: the bytes the host wrote, the stretch its tag
# names, and as many frames decoded as the tag says it holds. Writes "ok" or
# the reason it failed into $FARM_WORK/result-K.
farm_stretch() {  # k
  local k=$1 host dir status=0 sum tag first end open decoded part="$FARM_WORK/part-$1.mp4"
  IFS=$'\t' read -r _ host dir < <(sed -n "${k}p" "$FARM_WORK/stretches")
  "${FARM_SSH[@]}" "$host" "$(cat "$FARM_WORK/command-$k")" < /dev/null > "$part" 2> "$FARM_WORK/err-$k" || status=$?
  if [ "$status" -ne 0 ]; then
    host_problem "$host" "$status" "$FARM_WORK/err-$k"
  else
    sum=$(sed -n 's/^zept_farm: sha256 //p' "$FARM_WORK/err-$k")
    # The part's tag: "K/N FIRST END FPS OPEN", frames FIRST to END (an open
    # stretch runs to the demo's end, which only the recording knows).
    tag=$(ffprobe -v error -show_entries format_tags=zept_part -of csv=p=0 "$part" 2>/dev/null || true)
    read -r _ first end _ open <<<"$tag"
    decoded=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 \
      "$part" 2>&1 || true)
    if [ -z "$sum" ] || [ "$sum" != "$(sha256sum < "$part" | cut -c1-64)" ]; then
      echo "came back from $host short or changed ($(stat -c %s "$part") bytes)"
    elif [ "${tag%% *}" != "$k/$FARM_COUNT" ]; then
      echo "came back from $host without the tag of stretch $k/$FARM_COUNT (${tag:-no tag}): cut short?"
    elif ! [[ "$decoded" =~ ^[0-9]+$ ]] || [ "$decoded" -eq 0 ] ||
         { [ "$open" != 1 ] && [ "$decoded" -ne $((end - first)) ]; }; then
      echo "came back from $host short: ${decoded//$'\n'/ } frames decoded of $((end - first))"
    else
      echo ok
      echo "$FARM_ME: stretch $k of $FARM_COUNT recorded on $host, $decoded frames" >&3
      return 0
    fi
  fi > "$FARM_WORK/result-$k"
  return 1
}

# After a failure: stop the stretches still running on their hosts and remove
# their folders (a host that cannot be reached is passed over).
clean_hosts() {
  local k host dir
  while IFS=$'\t' read -r k host dir; do
    "${ssh_words[@]}" "$host" "t=\${TMPDIR:-/tmp}/$run.$k; [ -f \"\$t/pid\" ] && kill \$(cat \"\$t/pid\") 2>/dev/null; rm -rf \"\$t\"" \
      </dev/null >/dev/null 2>&1 &
  done < "$work/stretches"
  wait
}
# Names every failing stretch with its host, and says no video was made.
report_failures() {  # what to say when no stretch says anything
  local k host dir result named=0
  while IFS=$'\t' read -r k host dir; do
    result=$(cat "$work/result-$k" 2>/dev/null || true)
    if [ -n "$result" ] && [ "$result" != ok ]; then
      echo "$OPTIONS_ME: stretch $k of $count: $result" >&2
      named=1
    fi
  done < "$work/stretches"
  [ "$named" -eq 1 ] || echo "$OPTIONS_ME: the stretches were stopped: ${1:-no reason given}" >&2
  echo "$OPTIONS_ME: no video written" >&2
  exit 1
}
# Ctrl-C reaches parallel too, which stops the stretches; the hosts are
# cleaned after it.
interrupted=0
trap 'interrupted=1' INT TERM

# BatchMode: a host that would ask for a password fails instead of waiting.
ssh_words+=(-o BatchMode=yes -o ConnectTimeout=15)

# Every host first: reachable, and holding the program.
checks=()
for i in "${!hosts[@]}"; do
  "${ssh_words[@]}" "${hosts[$i]}" "$(check_command "${dirs[$i]}")" < /dev/null > /dev/null 2> "$work/check-$i" &
  checks[$i]=$!
done
failed=0
for i in "${!hosts[@]}"; do
  status=0
  wait "${checks[$i]}" || status=$?
  if [ "$status" -ne 0 ]; then
    failed=1
    problem=$(host_problem "${hosts[$i]}" "$status" "$work/check-$i")
    while IFS=$'\t' read -r k host dir; do
      [ "$(((k - 1) / per_host))" -ne "$i" ] || echo "$problem" > "$work/result-$k"
    done < "$work/stretches"
  fi
done
[ "$failed" -eq 0 ] || report_failures

while IFS=$'\t' read -r k host dir; do
  remote_command "$k" "$dir" > "$work/command-$k"
done < "$work/stretches"
# The jobs are bash functions; ssh's words travel to them as one line.
export FARM_WORK=$work FARM_COUNT=$count FARM_ME=$OPTIONS_ME FARM_SSH_LINE="${ssh_words[*]}"
export -f farm_stretch host_problem
echo "$OPTIONS_ME: $count stretches on ${#hosts[@]} hosts" >&2
status=0
# The first failing stretch ends the others: the video cannot be made. The
# stretches say how they went on descriptor 3; what parallel itself says is
# kept for a failure no stretch explains.
SHELL=/bin/bash parallel --will-cite -j "$count" --halt now,fail=1 \
  'read -r -a FARM_SSH <<<"$FARM_SSH_LINE"; farm_stretch {}' ::: $(seq "$count") 3>&2 2> "$work/parallel-err" ||
  status=$?
if [ "$interrupted" -eq 1 ]; then
  clean_hosts
  echo "$OPTIONS_ME: stopped; no video written" >&2
  exit 130
fi
if [ "$status" -ne 0 ]; then
  clean_hosts
  report_failures "$(tail -n 1 "$work/parallel-err")"
fi

# Every stretch is here and whole: the recorder joins them and adds the
# sound, into a file beside OUTPUT that only a whole join renames to it.
parts=()
for ((k = 1; k <= count; k++)); do parts+=("$work/part-$k.mp4"); done
joined="$work/joined.mp4"
(cd "$stage/bin" && ./zept_record --join "$joined" "${parts[@]}" > /dev/null 2> "$work/join-err") ||
  { echo "$OPTIONS_ME: joining the stretches failed: $(tail -n 1 "$work/join-err")" >&2; exit 1; }
mv "$joined" "$output"
echo "$output"
