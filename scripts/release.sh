#!/usr/bin/env bash
# Makes the release archive: build/zept-<version>.zip with one folder in the
# layout the programs run from (bin/, bin32/, DATA/, an empty INFO/), the
# browser page (web/), a README.txt and a file_id.diz, and with --video the
# demo recorded by zept_record as zept.mp4.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
me=release.sh

usage() {
  cat <<EOF
Usage: bash scripts/release.sh [--video] [--stage DIR] [--out DIR] [--no-build]

Makes OUT/zept-<version>.zip: one folder zept-<version>/ holding bin/ (the
Windows programs zept_win.exe and zept_3dnow.exe, the Linux programs
zept_linux and zept_dual, the player front end xmms), bin32/ (the Linux
programs as 32-bit x86 programs), DATA/, an empty INFO/, web/ (the page that
plays the demo in a browser, as the build made it), README.txt and
file_id.diz.

  --video       also record the demo with zept_record into the archive as
                zept.mp4 (the whole demo at 60 fps: expect a quarter of
                an hour or more)
  --stage DIR   take programs and data from DIR (default build/stage; a stage
                given here is used as it is, without building)
  --out DIR     write the archive into DIR (default build)
  --no-build    do not run scripts/build.sh first
  --help        print this and exit
EOF
}

OPTIONS_ME=$me
source "$root/scripts/options.sh"
video=0
build=1
stage=""
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --video) video=1; shift ;;
    --no-build) build=0; shift ;;
    --stage | --stage=*) option_value "$@"; stage=$OPTION_VALUE; build=0; shift "$OPTION_WORDS" ;;
    --out | --out=*) option_value "$@"; out=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
    *) option_other "$1" ;;
  esac
done

version=$(sed -n 's/^project(zept VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "$me: no version in CMakeLists.txt" >&2; exit 1; }

if [ "$build" = 1 ]; then
  bash "$root/scripts/build.sh"
fi
stage=${stage:-$root/build/stage}
[ -d "$stage" ] || { echo "$me: no stage folder $stage (run bash scripts/build.sh)" >&2; exit 1; }
stage=$(cd "$stage" && pwd)
mkdir -p "${out:-$root/build}"
out=$(cd "${out:-$root/build}" && pwd)

# Everything the archive carries must be there before anything is written.
need=(bin/zept_win.exe bin/zept_3dnow.exe bin/zept_linux bin/zept_dual bin32/zept_linux bin32/zept_dual
      DATA/.complete web/index.html web/zept.js web/zept.wasm web/zept.data)
[ "$video" = 1 ] && need+=(bin/zept_record)
for file in "${need[@]}"; do
  [ -e "$stage/$file" ] || { echo "$me: $stage/$file is missing (run bash scripts/build.sh)" >&2; exit 1; }
done
player="$stage/bin/xmms"
[ -f "$player" ] || player="$root/tools/player/xmms"

work=$(mktemp -d /tmp/zept_release_XXXXXX)
trap 'rm -rf "$work"' EXIT
name="zept-$version"
top="$work/$name"
mkdir -p "$top/bin" "$top/bin32" "$top/INFO"

# Programs without their debugging sections, which would carry the build
# tree's paths; the other files as they are.
strip_copy() {  # source, destination, strip program
  if command -v "$3" >/dev/null 2>&1; then
    "$3" -o "$2" "$1"
  else
    cp "$1" "$2"
  fi
}
for program in zept_win.exe zept_3dnow.exe; do
  strip_copy "$stage/bin/$program" "$top/bin/$program" i686-w64-mingw32-strip
done
for folder in bin bin32; do
  for program in zept_linux zept_dual; do
    strip_copy "$stage/$folder/$program" "$top/$folder/$program" strip
  done
  cp "$player" "$top/$folder/xmms"
done
cp -R "$stage/DATA" "$top/DATA"
rm -f "$top/DATA/.complete"  # the build's own marker
# The page with its program and data package, as the web build left them.
cp -R "$stage/web" "$top/web"

if [ "$video" = 1 ]; then
  echo "$me: recording the demo into the archive as zept.mp4 (the whole demo at 60 fps: a quarter of an hour or more)" >&2
  (cd "$stage/bin" && ./zept_record "$top/zept.mp4" >/dev/null)
fi

# DOS line ends, as the Windows side's text viewers expect.
if [ "$video" = 1 ]; then
  video_line="s|^@VIDEO@\$|  zept.mp4             the demo recorded as a video (H.264 and AAC, 60 fps)|"
else
  video_line="/^@VIDEO@\$/d"
fi
sed -e "s/@VERSION@/$version/" -e "$video_line" -e 's/$/\r/' "$root/tools/release/README.txt" > "$top/README.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/tools/release/file_id.diz" > "$top/file_id.diz"

# Plain permissions whatever the umask: programs executable, the rest readable.
find "$top" -type d -exec chmod 755 {} +
find "$top" -type f -exec chmod 644 {} +
chmod 755 "$top"/bin/* "$top"/bin32/*

(cd "$work" && zip -q -r -X "$work/$name.zip" "$name")
mv "$work/$name.zip" "$out/$name.zip"
files=$(find "$top" -type f | wc -l)
size=$(du -k "$out/$name.zip" | cut -f1)
echo "$out/$name.zip: $files files, $((size / 1024)) MB"
