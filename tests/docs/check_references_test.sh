#!/usr/bin/env bash
# The page check must catch each kind of stale reference: a small tree of its
# own, a page that names only what exists (must pass), and one page per fault
# (each must fail, naming the fault).
# Usage: check_references_test.sh CHECKER
set -uo pipefail
checker=$1
work=$(mktemp -d /tmp/zept_docs_check_XXXXXX)
trap 'rm -rf "$work"' EXIT
tree=$work/tree stage=$work/stage build=$work/build
mkdir -p "$tree/src/part" "$tree/scripts" "$tree/docs/pictures" "$stage/bin" "$stage/DATA" "$build/tools"
printf 'int knownName;\nconst char* v = getenv("KNOWN_VARIABLE");\n' > "$tree/src/part/part.cpp"
printf '#!/bin/sh\n# --known-option\n# writes build/out/frames and build/pack-$version.zip\n' > "$tree/scripts/tool.sh"
printf '#!/bin/sh\necho "--flag"\n' > "$stage/bin/prog"
chmod +x "$stage/bin/prog"
: > "$tree/docs/pictures/one.png"
: > "$stage/DATA/one.dat"

good='See [the picture](pictures/one.png) and `src/part/part.cpp`, `part.cpp`, `knownName`, `prog --flag`.
The release holds `bin/prog` and `DATA/one.dat`, which the program reads as `../DATA/one.dat`;
the tool writes `build/out/frames/` and `build/pack-<version>.zip`, which holds `pack-<version>/`.

```sh
bash scripts/tool.sh --known-option
cd build/stage/bin && ./prog --flag | grep x
KNOWN_VARIABLE=1 build/stage/bin/prog --gtest_filter=*
```

```
knownName
```'
printf '%s\n' "$good" > "$tree/docs/good.md"
failures=0
if ! out=$(bash "$checker" "$tree/docs/good.md" "$tree" "$stage" "$build" 2>&1); then
  echo "FAIL: a page naming only what exists was refused:"
  echo "$out"
  failures=$((failures + 1))
fi

# One fault a page: the page's text, and what the report must say.
cases=(
  'a [link](pictures/two.png) to no file|link to pictures/two.png'
  'a path `src/part/gone.cpp`|path src/part/gone.cpp'
  'a stage path `build/stage/bin/gone`|path build/stage/bin/gone'
  'a release path `DATA/gone.dat`|path DATA/gone.dat'
  'a path from the programs'"'"' folder `../DATA/gone.dat`|path ../DATA/gone.dat'
  'an output no source names `build/nowhere/x.mp4`|path build/nowhere/x.mp4'
  'an output the sources name only in a longer name `build/ou/x`|path build/ou/x'
  'a pattern whose start no source names `kit-<version>/`|path kit-<version>/'
  'a bare file `gone.cpp`|file gone.cpp'
  'a code name `goneName`|name goneName'
  'a quoted command `prog --gone`|option --gone of prog'
  $'```sh\nbash scripts/gone.sh\n```|script scripts/gone.sh'
  $'```sh\nbash scripts/tool.sh --gone-option\n```|option --gone-option of scripts/tool.sh'
  $'```sh\ncd build/stage/bin && ./gone\n```|program ./gone'
  $'```sh\ncd build/stage/nowhere\n```|folder build/stage/nowhere'
  $'```sh\nzept-no-such-command --x\n```|command zept-no-such-command'
  $'```sh\nGONE_VARIABLE=1 build/stage/bin/prog\n```|variable GONE_VARIABLE'
  $'```\ngoneFunction\n```|name goneFunction'
)
for entry in "${cases[@]}"; do
  text=${entry%|*} expected=${entry##*|}
  printf '%s\n' "$text" > "$tree/docs/bad.md"
  if out=$(bash "$checker" "$tree/docs/bad.md" "$tree" "$stage" "$build" 2>&1); then
    echo "FAIL: passed a page with $expected"
    failures=$((failures + 1))
  elif ! grep -qF -- "$expected" <<< "$out"; then
    echo "FAIL: the report does not say '$expected':"
    echo "$out"
    failures=$((failures + 1))
  fi
done
echo "$((${#cases[@]} + 1)) pages checked, $failures failures"
[ "$failures" -eq 0 ]
