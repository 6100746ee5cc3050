#!/usr/bin/env bash
# Records one video over several machines. The asked range is cut into one
# stretch per job slot (hosts times jobs per host); GNU parallel runs the
# stretches side by side, each over SSH on its host with the zept_record of
# the release archive unpacked there (or of a staged build), fetches each part
# back with rsync and removes it there. This tree's zept_record --join then
# checks every part (the stretch its tag names, its place, its frame count)
# and lays the sound track over the whole. A failing host or stretch is named,
# the work on the hosts stopped and removed, and no video is written; Ctrl-C
# (status 130), SIGTERM (143) and a hang-up (129, a closed terminal or a
# dropped ssh session) do the same within seconds. What the stretches note on
# the way (a --to past the demo's end, say) is passed on once.
#
# Usage: bash scripts/record_farm.sh --host HOST... | --hosts FILE [options] OUTPUT.mp4
#   --host HOST        a machine to record on, as ssh names it: HOST or
#                      USER@HOST, of letters, digits, dots, dashes and
#                      underscores, not beginning with a dash (an alias of the
#                      ssh configuration for anything else); repeatable, each
#                      host once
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
#                      e.g. "ssh -F farm_config". The script adds
#                      -o BatchMode=yes -o ConnectTimeout=10
#                      -o ServerAliveInterval=10 -o ServerAliveCountMax=3: a host
#                      silent for 30 seconds is given up, and the run ends
#                      within about a minute of its going silent. ssh keeps the
#                      first value it is given, so -o options here win.
#   --stage DIR        here, the folder with bin/zept_record and DATA/ that joins
#                      the stretches (default build/stage)
#
# A host needs a login over ssh without a password, /bin/sh, perl (GNU
# parallel runs its jobs through it), rsync, ffmpeg and the program at its
# folder. This machine needs GNU parallel, ssh, rsync, ffmpeg and ffprobe
# (bash scripts/setup.sh installs them). The stretches are recorded in a
# folder zept_farm_* of the hosts' login folders, and come back into a folder
# .record_farm_* beside OUTPUT; both are removed when the run ends, after a
# failure or a stop too (a host out of reach then keeps its own). Once every
# part is back they are finished work: a join that fails (a full disk, say)
# or is stopped leaves them in a folder named after OUTPUT (zept.parts for
# zept.mp4; zept.parts.2 and on when that is taken), and one line names the
# cause and the command that joins them.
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
# A name beginning with - would reach ssh as an option. GNU parallel reads
# USER@HOST itself (a colon as a password, a slash as a job count), so only
# plain names go through; an alias of the ssh configuration stands for the rest.
name='[A-Za-z0-9._][A-Za-z0-9._-]*'
declare -A named
for host in "${hosts[@]}"; do
  case "$host" in -* | *@-*) option_fail "host names beginning with - are refused: '$host'" ;; esac
  [[ "$host" =~ ^($name@)?$name$ ]] ||
    option_fail "'$host' is no plain host name (letters, digits, . _ -, USER@ before it; an ssh alias for others)"
  [ -z "${named[$host]:-}" ] || option_fail "host $host is named twice (--jobs-per-host gives each host more stretches)"
  named[$host]=1
done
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
for word in "${ssh_words[@]}"; do
  case "$word" in *"'"*) option_fail "--ssh: a word with a single quote cannot be passed on ($word)" ;; esac
done
[ -x "$stage/bin/zept_record" ] || { echo "$OPTIONS_ME: no $stage/bin/zept_record here to join the stretches (build first, or --stage)" >&2; exit 1; }
stage=$(cd "$stage" && pwd)
# What this machine needs, before any host is reached: parallel runs the
# stretches, rsync brings them back, and the join reads and writes them with
# ffprobe and ffmpeg.
for tool in parallel rsync ffmpeg ffprobe "${ssh_words[0]}"; do
  command -v "$tool" >/dev/null ||
    { echo "$OPTIONS_ME: no $tool here (Debian's parallel, rsync, ffmpeg, openssh-client: bash scripts/setup.sh)" >&2; exit 1; }
done
out_dir=$(dirname "$output")
[ -d "$out_dir" ] || { echo "$OPTIONS_ME: no folder $out_dir for the video" >&2; exit 1; }
output="$(cd "$out_dir" && pwd)/$(basename "$output")"

# BatchMode: a host that would ask for a password fails instead of waiting.
# The keep-alives: without them a host that goes silent (powered off, its
# connection dropped by a firewall) is noticed only by TCP's own keep-alive,
# after more than two hours. ssh takes the first value it is given, so the
# words of --ssh come first and can set their own.
ssh_words+=(-o BatchMode=yes -o ConnectTimeout=10 -o ServerAliveInterval=10 -o ServerAliveCountMax=3)

# Quoting for the hosts' shell and for rsync's -e, which both understand
# single quotes: '...' around everything, a quote as '\''.
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
ssh_line=""
for word in "${ssh_words[@]}"; do ssh_line+="${ssh_line:+ }$(quote "$word")"; done

# The stretches come back into a folder beside OUTPUT (a big video's parts
# may not fit a small /tmp); their folders on the hosts carry this run's name,
# so that the clean-up finds them and nothing else.
work=$(mktemp -d "$out_dir/.record_farm_XXXXXX")
trap 'rm -rf "$work"' EXIT
run=zept_farm_${work##*_}
count=$((${#hosts[@]} * per_host))

# Stretch K (1 to count) belongs to host (K - 1) / jobs per host: GNU
# parallel's host groups keep each stretch on its host, so that the host's own
# folder and the name in a message are known here. The login file gives each
# host its slots and its group.
host_of() { echo "${hosts[$((($1 - 1) / per_host))]}"; }
dir_of() { echo "${dirs[$((($1 - 1) / per_host))]}"; }
for i in "${!hosts[@]}"; do echo "@farm=$i/$per_host/${hosts[$i]}"; done > "$work/logins"
stretches=()
for ((k = 1; k <= count; k++)); do stretches+=("$k@farm=$(((k - 1) / per_host))"); done

# What a host runs for stretch $k, in the folder parallel made for it in the
# login folder: check the program, record the stretch silently beside it, and
# leave only the part there for parallel to fetch and remove. The shell's
# process id is its process group's (parallel starts it so), kept in a file
# for the clean-up to stop the recorder with it; parallel itself stops the
# group when the connection ends. Stopped by a signal, it removes its folder.
# Its messages start with zept_farm: to stand out from what ssh and the
# host's login say; what the recorder said beside its progress lines comes
# back as zept_farm: note: lines, to be shown here.
record_args=(--fps "$fps" --size "$size")
[ -z "$from" ] || record_args+=(--from "$from")
[ -z "$to" ] || record_args+=(--to "$to")
args=""
for word in "${record_args[@]}"; do args+=" $(quote "$word")"; done
folders=""
for ((k = 1; k <= count; k++)); do folders+="  $k) d=$(quote "$(dir_of "$k")") ;;"$'\n'; done
FARM_JOB=$(cat <<EOF
w=\$PWD
leave() { cd / && rm -rf "\$w"; exit "\$1"; }
trap 'leave 129' HUP; trap 'leave 130' INT; trap 'leave 143' TERM
echo \$\$ > "\$w/pid"
case \$k in
$folders
esac
case \$d in /*) ;; *) d=\$HOME/\$d ;; esac
say() { echo "zept_farm: \$1" >&2; rm -f "\$w/pid" "\$w/err"; }
if ! cd "\$d/bin" 2>/dev/null || [ ! -x ./zept_record ] || [ ! -d ../DATA ]; then
  say "no program \$d/bin/zept_record beside \$d/DATA"; exit 3
fi
for tool in ffmpeg rsync; do
  command -v \$tool >/dev/null 2>&1 || { say "no \$tool"; exit 3; }
done
echo "zept_farm: recording" >&2
threads=\$(( \$(nproc 2>/dev/null || echo 1) / $per_host ))
[ "\$threads" -ge 1 ] || threads=1
if ! LP_NUM_THREADS=\$threads ./zept_record$args --stretch "\$k/$count" "\$w/part-\$k.mp4" > /dev/null 2> "\$w/err"; then
  say "\$(tr '\r' '\n' < "\$w/err" | grep . | tail -n 1)"; exit 5
fi
tr '\r' '\n' < "\$w/err" | grep -v -e '^ *\$' -e '^zept_record: *[0-9]*%, ' -e '^zept_record: *[0-9.]* s of ' \\
  -e '^zept_record: reaching [0-9.]* s *\$' | sed 's/^/zept_farm: note: /' >&2
rm -f "\$w/pid" "\$w/err"
EOF
)
export FARM_JOB

# Why stretch K failed, from its line of parallel's job log (exit status and
# signal) and what ssh, the host and rsync said on its standard error.
stretch_problem() {  # k status signal
  local host err="$work/job-$1.err" said
  host=$(host_of "$1")
  said=$(sed -n 's/^zept_farm: //p' "$err" 2>/dev/null | grep -vx recording | tail -n 1 || true)
  if [ "$3" -ne 0 ]; then
    echo "the connection to $host ended by signal $3"
  elif [ "$2" -eq 255 ] && grep -qx 'zept_farm: recording' "$err" 2>/dev/null; then
    echo "lost $host while it recorded (ssh ended with status 255: the host went silent or the connection dropped)"
  elif [ "$2" -eq 255 ]; then
    echo "cannot reach $host ($(head -n 1 "$err" 2>/dev/null || true))"
  elif [ "$2" -eq 3 ]; then
    echo "$host has ${said:-not what it needs}"
  else
    echo "the recording on $host failed (status $2${said:+: $said})"
  fi
}

# Stops what still runs on the hosts and removes this run's folders there:
# one connection a host, all at once. A host that cannot be reached is passed
# over after ssh's connect time-out. A recorder that was stopped (its host
# frozen) is let go on, so that it takes the TERM.
clean_hosts() {
  local i k list script cleaners=()
  for i in "${!hosts[@]}"; do
    list=""
    for ((k = i * per_host + 1; k <= (i + 1) * per_host; k++)); do list+=" $run.$k"; done
    script="for w in$list; do if [ -f \$w/pid ]; then p=\$(cat \$w/pid); kill -TERM -\$p; kill -CONT -\$p; fi; rm -rf \$w; done 2>/dev/null; true"
    "${ssh_words[@]}" "${hosts[$i]}" "exec /bin/sh -c $(quote "$script")" < /dev/null > /dev/null 2>&1 &
    cleaners+=($!)
  done
  wait "${cleaners[@]}" || true
}

# The stretches parallel logged as done: those that ended well are reported
# once each (as they come in), those that failed are named. What a stretch's
# recorder noted follows its report as the recorder said it; every stretch of
# a run notes the same things (a --to past the demo's end), so each note is
# shown once.
reported=" "
declare -A noted
report_recorded() {
  local seq host start took sent back status signal command k note
  [ -f "$work/joblog" ] || return 0
  while IFS=$'\t' read -r seq host start took sent back status signal command; do
    [[ "$command" =~ ^k=\'?([0-9]+) ]] || continue
    k=${BASH_REMATCH[1]}
    [ "$status" = 0 ] && [ "$signal" = 0 ] || continue
    case "$reported" in *" $k "*) continue ;; esac
    reported+="$k "
    echo "$OPTIONS_ME: stretch $k of $count recorded on $(host_of "$k") in ${took// /} s, $back bytes back" >&2
    while IFS= read -r note; do
      if [ -n "$note" ] && [ -z "${noted[$note]:-}" ]; then
        noted[$note]=1
        echo "$note" >&2
      fi
    done < <(sed -n 's/^zept_farm: note: //p' "$work/job-$k.err" 2>/dev/null || true)
  done < "$work/joblog"
}
# Names every stretch parallel logged as failed, with its host; says what
# parallel said when none failed; and ends the run.
fail() {  # what parallel said last
  local seq host start took sent back status signal command named=0
  while IFS=$'\t' read -r seq host start took sent back status signal command; do
    [[ "$command" =~ ^k=\'?([0-9]+) ]] || continue
    [ "$status" != 0 ] || [ "$signal" != 0 ] || continue
    echo "$OPTIONS_ME: stretch ${BASH_REMATCH[1]} of $count: $(stretch_problem "${BASH_REMATCH[1]}" "$status" "$signal")" >&2
    named=1
  done < <(cat "$work/joblog" 2>/dev/null || true)
  [ "$named" -eq 1 ] || echo "$OPTIONS_ME: the stretches were stopped: ${1:-no reason given}" >&2
  give_up
}
give_up() {
  echo "$OPTIONS_ME: no video written" >&2
  exit 1
}

# Ctrl-C, SIGTERM and a hang-up: bash runs a trap only once the command in
# the foreground is over, so parallel runs in the background and the script
# waits for it (and reads what the join says), which a signal cuts short.
# parallel stops its jobs on SIGINT (its SIGTERM does nothing until the first
# job starts, and its SIGHUP only starts no new job; a freshly started
# parallel may not listen yet, hence the repeats); parallel's jobs then stop
# the recorders over their own connections, and the clean-up catches a host
# where that did not happen. A stop while the parts are joined keeps them. A
# terminal that is gone fails the last message, which changes nothing.
farm=""
joiner=""
stop() {  # status
  trap '' INT TERM HUP
  local i
  if [ -n "$farm" ]; then
    for ((i = 0; i < 50; i++)); do
      [ $((i % 10)) -ne 0 ] || kill -INT "$farm" 2>/dev/null || break
      kill -0 "$farm" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$farm" 2>/dev/null || true
    clean_hosts
  fi
  if [ -n "$joiner" ]; then
    end_join
    keep_parts "stopped" "this joins them into the video" "$1"
  fi
  echo "$OPTIONS_ME: stopped; no video written" >&2 || true
  exit "$1"
}
# Ends the join at whatever step its start has reached. From its fork on it is
# this script's child under one process id (setsid makes no process of its
# own here, as the child leads no group), but it has a group of its own, which
# its ffmpeg shares, only once setsid has run: so the TERM goes to the process
# too, which dies of it while it is still the shell or setsid. The rest of the
# group is waited for as well; what outlives ten seconds is killed.
end_join() {
  local i
  kill -TERM -"$joiner" 2>/dev/null || true
  kill -TERM "$joiner" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    kill -0 "$joiner" 2>/dev/null || kill -0 -"$joiner" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL -"$joiner" 2>/dev/null || true
  kill -KILL "$joiner" 2>/dev/null || true
  wait "$joiner" 2>/dev/null || true
}
# The parts are finished work, hours of it for a long video: a join that
# failed or was stopped leaves them in a folder named after OUTPUT, and one
# line says what went wrong and the command that joins them (it runs the
# recorder from its bin folder, where it finds the sound track). The work
# folder itself, its other files removed, becomes that folder: a rename needs
# no room on a full disk. Where even that fails, the work folder stays.
keep_parts() {  # what went wrong, what the command does, status
  trap '' INT TERM HUP
  local file kept n=1 command k
  for file in "$work"/* "$work"/.[!.]*; do
    case "${file##*/}" in part-[1-9]*.mp4) ;; *) rm -rf "$file" ;; esac
  done
  kept=${output%.*}.parts
  while [ -e "$kept" ] || [ -L "$kept" ]; do n=$((n + 1)); kept=${output%.*}.parts.$n; done
  mv -T "$work" "$kept" 2>/dev/null || kept=$work
  trap - EXIT
  command="cd $(quote "$stage/bin") && ./zept_record --join $(quote "$output")"
  for ((k = 1; k <= count; k++)); do command+=" $(quote "$kept/part-$k.mp4")"; done
  echo "$OPTIONS_ME: $1; no video written; the $count parts are kept in $kept, and $2: $command" >&2 || true
  exit "$3"
}
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP

echo "$OPTIONS_ME: $count stretches on ${#hosts[@]} hosts" >&2
# --halt: the first failing stretch ends the others, as the video cannot be
# made. --workdir, --return and --cleanup: each stretch is recorded in a
# folder of its own, fetched here with rsync (which checks what it sent
# whole), then removed with its folder. Jobs run by /bin/sh here and on the
# hosts, whatever the login shell; rsync does not compress what is already
# compressed. parallel's own files go into the work folder.
(cd "$work" && exec env TMPDIR="$work" PARALLEL_SHELL=/bin/sh PARALLEL_RSYNC_OPTS=-rlDR \
  parallel --will-cite --sshloginfile logins --ssh "$ssh_line" --hostgroups --env FARM_JOB \
  --workdir "$run.{}" --return "part-{}.mp4" --cleanup --halt now,fail=1 \
  --joblog joblog --results "job-{}" 'k={}; eval "$FARM_JOB"' ::: "${stretches[@]}") \
  > /dev/null 2> "$work/parallel-err" &
farm=$!
while kill -0 "$farm" 2>/dev/null; do
  report_recorded
  sleep 1 & wait $! || true
done
status=0
wait "$farm" || status=$?
farm=""
report_recorded
if [ "$status" -ne 0 ]; then
  clean_hosts
  fail "$(tail -n 1 "$work/parallel-err")"
fi
# A part that did not come back (rsync failed after a good recording; the
# job's status is the recording's).
for ((k = 1; k <= count; k++)); do
  if [ ! -s "$work/part-$k.mp4" ]; then
    echo "$OPTIONS_ME: stretch $k of $count: the part did not come back from $(host_of "$k") ($(grep -i rsync "$work/job-$k.err" | tail -n 1 || true))" >&2
    clean_hosts
    give_up
  fi
done

# The recorder here checks the parts and joins them with the sound, into a
# file in the work folder that only a whole join renames to OUTPUT. Its group
# of its own lets a stop end its ffmpeg with it. Its messages come through a
# pipe, not a file: on a full disk a file would lose the one that says so. A
# stop that comes while the join starts is held until its process id is known
# here. A part it refuses is named with its stretch and host. Whatever makes
# the join fail, the parts are kept.
parts=()
for ((k = 1; k <= count; k++)); do parts+=("$work/part-$k.mp4"); done
joined="$work/joined.mp4"
asked=""
trap 'asked=130' INT
trap 'asked=143' TERM
trap 'asked=129' HUP
exec {from_join}< <(cd "$stage/bin" && exec setsid ./zept_record --join "$joined" "${parts[@]}" 2>&1 > /dev/null)
joiner=$!
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP
[ -z "$asked" ] || stop "$asked"
said=""
while IFS= read -r line <&"$from_join"; do [ -z "$line" ] || said=$line; done
exec {from_join}<&-
status=0
wait "$joiner" || status=$?
trap '' INT TERM HUP
joiner=""
mended="once that is mended, this joins them into the video"
if [ "$status" -ne 0 ]; then
  for ((k = 1; k <= count; k++)); do
    case "$said" in
      *"$work/part-$k.mp4 "*)
        keep_parts "stretch $k of $count: the part from $(host_of "$k") does not join: ${said//"$work/"/}" "$mended" 1 ;;
    esac
  done
  keep_parts "joining the stretches failed: ${said:-zept_record --join ended with status $status}" "$mended" 1
fi
mv "$joined" "$output"
echo "$output"
