#!/usr/bin/env bash
# The recorder's stress script, small: three runs of each command with the
# staged recorder must all end well; and with a stand-in recorder that crashes
# on the stretch command (saying what glibc says of a broken heap) and ends
# well on --jobs, the script must count every crash as a bad exit, keep its
# core and its words, count no good run as bad, and end with status 1.
# Usage: record_stress_test.sh STRESS_SCRIPT STAGE
set -uo pipefail
script=$1
stage=$(cd "$2" && pwd) || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/zept_stress_test_XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# Runs the script with these options: its output (also shown) into out, its
# exit status into status.
stress() {
  out=$(bash "$script" "$@" 2>&1)
  status=$?
  echo "$out"
}

# The real recorder: nothing bad in three runs of each.
stress --stage "$stage" --runs 3 --at-once 2 --keep "$work/real"
[ "$status" -eq 0 ] || fail "the staged recorder gave status $status"
grep -q '^stretch: 3 runs, 0 bad exits' <<< "$out" || fail "no clean summary of the stretch command"
grep -q '^jobs: 3 runs, 0 bad exits' <<< "$out" || fail "no clean summary of the --jobs command"

# The stand-in: a stretch run ends by SIGSEGV with the allocator's words
# (a core, where the kernel writes them into the working folder); --jobs ends well.
mkdir -p "$work/fake/bin"
ln -s "$stage/DATA" "$work/fake/DATA"
cat > "$work/fake/bin/zept_record" << 'EOF'
#!/bin/bash
case " $* " in
  *" --stretch "*) echo "free(): corrupted unsorted chunks" >&2; kill -SEGV $$ ;;
esac
exit 0
EOF
chmod +x "$work/fake/bin/zept_record"
stress --recorder "$work/fake/bin/zept_record" --runs 4 --at-once 2 --keep "$work/kept"
[ "$status" -eq 1 ] || fail "crashing runs gave status $status, not 1"
grep -q '^stretch: 4 runs, 4 bad exits' <<< "$out" || fail "the crashes were not all counted"
grep -q '^jobs: 4 runs, 0 bad exits' <<< "$out" || fail "good runs were counted as bad"
[ "$(grep -c 'status 139 (signal SEGV): free(): corrupted unsorted chunks' <<< "$out")" -eq 4 ] ||
  fail "a crash was not named by its signal and its words"
[ "$(ls "$work/kept"/stretch-*.err 2> /dev/null | wc -l)" -eq 4 ] || fail "the crashes' stderr was not kept"
pattern=$(cat /proc/sys/kernel/core_pattern 2> /dev/null)
if [ "${pattern:0:1}" != "|" ] && [ "${pattern:0:1}" != "/" ] && (ulimit -c unlimited) 2> /dev/null; then
  [ "$(ls "$work/kept" | grep -c core)" -eq 4 ] || fail "the cores were not kept (core pattern '$pattern')"
  grep -q '^#0 ' <<< "$out" || fail "no backtrace of a core was printed"
fi

[ "$failures" -eq 0 ] || exit 1
echo "record_stress_test: all passed"
