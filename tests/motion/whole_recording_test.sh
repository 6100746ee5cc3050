#!/bin/bash
# A whole recording of the show, small (320 x 240 at 20 frames per second),
# made by zept_record in a run folder of its own beside the stage's DATA and
# watched by zept_motion: the picture changes smoothly except on the frames of
# the script's cuts, never leaves and comes back within a few frames, and
# never stands still while it is not black. Prints how long the recording and
# the check took.
# Usage: whole_recording_test.sh STAGE ZEPT_MOTION
set -u
stage=$1
motion=$2
run=$(mktemp -d "${TMPDIR:-/tmp}/zept_motion_XXXXXX") || exit 1
trap 'rm -rf "$run"' EXIT
mkdir -p "$run/bin" "$run/INFO"
ln -s "$stage/DATA" "$run/DATA"
cp "$stage/bin/zept_record" "$run/bin/zept_record"

start=$(date +%s.%N)
if ! (cd "$run/bin" && ./zept_record --fps 20 --size 320x240 "$run/show.mp4" > "$run/record.log" 2>&1); then
  echo "zept_record failed:"
  tail -n 20 "$run/record.log"
  exit 1
fi
recorded=$(date +%s.%N)
"$motion" "$run/show.mp4"
status=$?
checked=$(date +%s.%N)
awk -v a="$start" -v b="$recorded" -v c="$checked" \
  'BEGIN { printf "whole_recording_test: recording %.1f s, check %.1f s\n", b - a, c - b }'
exit $status
