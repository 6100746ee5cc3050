#!/usr/bin/env bash
# Smoke test of the contact sheet on the generated DATA tree: it runs, every
# model file, every picture and every scene has a tile, and no tile is blank
# (the engine drew or decoded something there).
# Usage: contactsheet_test.sh ZEPT_CONTACTSHEET ZEPT_RECORD DATA_DIR
set -euo pipefail
sheet_tool=$1
recorder=$2
data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() {
  echo "contactsheet_test: $*" >&2
  fail=1
}

"$sheet_tool" --recorder "$recorder" --tiles "$work/tiles.txt" "$data" "$work/sheet.png" >"$work/out.txt" 2>&1 || {
  cat "$work/out.txt" >&2
  problem "zept_contactsheet failed"
  exit 1
}

# One tile per model file of the tree: the loading script's by name, the world's by slot.
models=$(grep -c '^model ' "$work/tiles.txt" || true)
files=$(find "$data" -name '*.glm' | wc -l)
[ "$models" -eq "$files" ] || problem "$models model tiles for $files model files"
grep -q '^model [0-9 ]* glm/' "$work/tiles.txt" || problem "no scene model named"
grep -q '^model [0-9 ]* world slot ' "$work/tiles.txt" || problem "no world model"

# Every picture file by name; the height maps' folder as the terrain loader reads it.
maps=$(awk '$1 == "picture" && $7 == "elevation" { print $6 }' "$work/tiles.txt")
[ -n "$maps" ] || problem "no elevation tile"
grep -q "^picture [0-9 ]* $maps colours " "$work/tiles.txt" || problem "no terrain colour tile"
while read -r f; do
  case $f in "map/$maps/"*) continue ;; esac
  grep -q "^picture [0-9 ]* $(basename "$f") " "$work/tiles.txt" || problem "no picture tile for $f"
done < <(cd "$data" && find tex map -type f)

# A moment of the loading phase and of every scene the recorder reports.
grep -q '^scene [0-9 ]* loading frame ' "$work/tiles.txt" || problem "no moment of the loading phase"
scenes=$("$recorder" --print-scenes | grep -c '^scene ' || true)
[ "$scenes" -gt 0 ] || problem "the recorder reports no scenes"
for ((n = 1; n <= scenes; n++)); do
  grep -q "^scene [0-9 ]* scene $n at " "$work/tiles.txt" || problem "no moment of scene $n"
done

# No blank tile. A model or a moment on the frame's black must have a
# channel above the sheet's background (20); a picture, some pixel other than
# the backdrop it is drawn over (a dark picture may be darker still). One pass
# of ImageMagick measures them all.
args=()
labels=()
while read -r kind x y w h label; do
  if [ "$w" -eq 0 ] || [ "$h" -eq 0 ]; then
    problem "$kind tile without a picture: $label"
    continue
  fi
  args+=('(' +clone -crop "${w}x${h}+${x}+${y}" +repage
    -format '%[fx:int(255*max(maxima.r,max(maxima.g,maxima.b)))] %[fx:int(255*min(minima.r,min(minima.g,minima.b)))]\n'
    -write info:- +delete ')')
  labels+=("$kind $label")
done <"$work/tiles.txt"
mapfile -t measured < <(convert "$work/sheet.png" "${args[@]}" null:)
[ "${#measured[@]}" -eq "${#labels[@]}" ] || problem "measured ${#measured[@]} of ${#labels[@]} tiles"
for i in "${!labels[@]}"; do
  read -r brightest darkest <<<"${measured[$i]:-0 0}"
  case ${labels[$i]} in
    picture*) [ "$brightest" -ne "$darkest" ] || problem "blank tile (all $brightest): ${labels[$i]}" ;;
    *) [ "$brightest" -gt 40 ] || problem "blank tile (brightest $brightest): ${labels[$i]}" ;;
  esac
done

[ "$fail" -eq 0 ] && echo "contactsheet_test: ${#labels[@]} tiles, none blank"
exit "$fail"
