#!/usr/bin/env bash
# Renders the stills at the top of the README with zept_record (headless, on
# the virtual clock, so every run draws the same frames) and turns them into
# small JPEG files. Run it after a build; the README shows what it writes.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: bash scripts/stills.sh [--stage DIR] [--out DIR]
Renders the README's stills of the demo with zept_record and writes them as
small JPEG files.

  --stage DIR  folder with bin/zept_record and DATA/ (default build/stage)
  --out DIR    where the JPEG files go (default docs/stills)
  --help       this text
EOF
}

root=$(cd "$(dirname "$0")/.." && pwd)
OPTIONS_ME=stills.sh
source "$root/scripts/options.sh"
stage="$root/build/stage"
out="$root/docs/stills"
while [ $# -gt 0 ]; do
  case "$1" in
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    --out | --out=*) option_value "$@"; out=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    *) option_other "$1" ;;
  esac
done
[ -x "$stage/bin/zept_record" ] || { echo "stills.sh: no $stage/bin/zept_record (build first)" >&2; exit 1; }
stage=$(cd "$stage" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# One moment from each of four scenes (virtual seconds since the start, at
# 60 frames per second), and the file name each still gets.
moments=(12 27 60 165)
names=(statue logo landscape tower)

work=$(mktemp -d /tmp/zept_stills_XXXXXX)
trap 'rm -rf "$work"' EXIT
args=()
for moment in "${moments[@]}"; do args+=(--still "$moment"); done
# The run ends a second after the last still.
(cd "$stage/bin" && ./zept_record --size 640x480 --to $((moments[-1] + 1)) "${args[@]}" "$work" > /dev/null)
for i in "${!moments[@]}"; do
  png=$(printf '%s/%07.3f.png' "$work" "${moments[$i]}")
  convert "$png" -strip -sampling-factor 4:2:0 -quality 80 "$out/${names[$i]}.jpg"
  echo "$out/${names[$i]}.jpg"
done
