#!/usr/bin/env bash
# Keeps a documentation page honest: every file it links or names, every
# command of its command blocks and every option those commands give, and
# every name of the code it quotes must exist.
#
# Usage: check_references.sh PAGE SOURCE_DIR STAGE_DIR BUILD_DIR
# What the page may name, and how each is looked for:
#   links [text](target)     the target, relative to the page's folder
#   `a/path` in the text     relative to SOURCE_DIR; build/stage/... in
#                            STAGE_DIR and build/linux/... in BUILD_DIR;
#                            failing that, in STAGE_DIR as the programs
#                            and the release lay it out (`bin/`, `DATA/...`)
#                            or from its bin, where they run (`../DATA/`);
#                            any other build/... is what a command writes,
#                            which the sources must name (its first folder,
#                            up to a <placeholder>); a path with a
#                            <placeholder> elsewhere is a pattern whose
#                            start the sources must name
#   `anIdentifier`           a whole word somewhere in the sources (src,
#                            tools, tests, scripts, cmake, CMakeLists.txt)
#   ```sh command blocks,    each command of a line (split at &&, ; and |),
#   and `quoted commands`    of a script or a program of the project:
#                            run from SOURCE_DIR, "cd" followed: a program
#                            named by a path exists and is executable, any
#                            other is on the PATH or a shell builtin; each
#                            --option is spelt in the program (the script's
#                            text, or the built program's bytes); each
#                            VARIABLE=value before it is read by the sources
#   other blocks             the first word of a line, when an identifier, is
#                            a name of the code
# Prints one line per missing thing and fails when there is any.
set -uo pipefail
[ $# -eq 4 ] || { echo "usage: check_references.sh PAGE SOURCE_DIR STAGE_DIR BUILD_DIR" >&2; exit 2; }
page=$1 source=$2 stage=$3 build=$4
[ -f "$page" ] || { echo "no page $page" >&2; exit 1; }
page_dir=$(cd "$(dirname "$page")" && pwd)
missing=0 checked=0
fail() { echo "$page: $*"; missing=$((missing + 1)); }

# A path as the page writes it (from the source root) to where it lies.
resolve() {  # path [folder the path is relative to]
  local p=$1 base=${2:-$source}
  case "$p" in
    build/stage/*) echo "$stage/${p#build/stage/}" ;;
    build/stage) echo "$stage" ;;
    build/linux/*) echo "$build/${p#build/linux/}" ;;
    /*) echo "$p" ;;
    *) echo "$base/$p" ;;
  esac
}

sources=("$source/src" "$source/tools" "$source/tests" "$source/scripts" "$source/cmake" "$source/CMakeLists.txt")
source_files=(--include='*.cpp' --include='*.h' --include='*.c' --include='*.sh' --include='*.txt' --include='*.cmake'
              --include='*.mjs' --include='*.py')

# Whether a path the page quotes is there. Outputs under build/ (the demo's
# video, the release archive, the fuzzers' and the damaged trees' folders)
# exist only once a command has run, so the page may name them where the
# sources do: build/fuzz/corpus/ is known when some source names build/fuzz.
present() {  # path as the page writes it
  local p=$1 named
  case "$p" in
    build/stage | build/stage/* | build/linux/*) [ -e "$(resolve "$p")" ]; return ;;
    build/*)
      named=${p#build/}
      named=build/${named%%/*}
      # The name whole (build/out is not build/outline), or up to its placeholder.
      local end='($|[^A-Za-z0-9_.-])'
      [[ "$named" == *'<'* ]] && { named=${named%%<*}; end=''; }
      named=$(printf '%s' "$named" | sed 's/[][\.*^$+?(){}|]/\\&/g')
      grep -rqE "${source_files[@]}" -- "$named$end" "${sources[@]}" 2>/dev/null
      return ;;
    *'<'*)   # a pattern, as zept-<version>/ inside the release: its fixed start
      grep -rqF "${source_files[@]}" -- "${p%%<*}" "${sources[@]}" 2>/dev/null
      return ;;
  esac
  [ -e "$(resolve "$p")" ] || [ -e "$stage/$p" ] || [ -e "$stage/bin/$p" ]
}

# ---- Links ------------------------------------------------------------------
while IFS= read -r target; do
  target=${target%%#*}
  [ -z "$target" ] && continue
  case "$target" in http://* | https://* | mailto:*) continue ;; esac
  checked=$((checked + 1))
  [ -e "$page_dir/$target" ] || fail "link to $target: no such file"
done < <(grep -o '\]([^)]*)' "$page" | sed 's/^](//; s/)$//')

# ---- Quoted paths and names in the text (outside command blocks) ------------------
while IFS= read -r span; do
  case "$span" in
    *' '* | '' | -*) continue ;;   # phrases and options are not names
  esac
  if [[ "$span" == */* ]]; then
    checked=$((checked + 1))
    present "$span" || fail "path $span: no such file or folder"
  elif [[ "$span" =~ ^[A-Za-z_][A-Za-z0-9_]*(\(\))?$ ]]; then
    word=${span%()}
    checked=$((checked + 1))
    grep -rqw "${source_files[@]}" -- "$word" "${sources[@]}" || fail "name $word: not found in the sources"
  elif [[ "$span" =~ ^[A-Za-z0-9_.-]+\.(cpp|h|sh|md|dot|svg|txt|png|jpg|cmake|mjs|py)$ ]]; then
    # A bare file name: some file of the tree has it.
    checked=$((checked + 1))
    [ -n "$(find "$source" -path "$source/build" -prune -o -name "$span" -print -quit)" ] ||
      fail "file $span: none in the tree"
  fi
done < <(awk '/^ *```/ { block = !block; next } !block' "$page" | grep -o '`[^`]*`' | tr -d '`')

# ---- Commands -------------------------------------------------------------------------
# One of the project's built programs, named without a folder: its path.
built() {  # name
  local folder
  for folder in "$stage/bin" "$build/tools" "$build/tests"; do
    [ -x "$folder/$1" ] && { echo "$folder/$1"; return 0; }
  done
  return 1
}
# An option is spelt in the program: the script's own text, or the built
# program's bytes (its usage text), or for a script that hands its options on
# to a program, in that program.
spelt() {  # file option
  grep -qaF -- "$2" "$1"
}
check_command() {  # words of one command, after "cd" handling; $cwd is set
  local words=("$@") i=0 program path
  # VARIABLE=value assignments before the command.
  while [ $i -lt ${#words[@]} ] && [[ "${words[$i]}" =~ ^([A-Z_][A-Z0-9_]*)= ]]; do
    checked=$((checked + 1))
    grep -rqw --include='*.cpp' --include='*.h' --include='*.sh' --include='*.mjs' --include='*.py' -- \
      "${BASH_REMATCH[1]}" "${sources[@]}" ||
      fail "variable ${BASH_REMATCH[1]}: no source reads it"
    i=$((i + 1))
  done
  [ $i -lt ${#words[@]} ] || return
  program=${words[$i]}
  i=$((i + 1))
  if [ "$program" = bash ] || [ "$program" = sh ]; then
    [ $i -lt ${#words[@]} ] || return
    program=${words[$i]}
    i=$((i + 1))
    path=$(resolve "$program" "$cwd")
    checked=$((checked + 1))
    [ -f "$path" ] || { fail "script $program: no such file"; return; }
  elif [[ "$program" == */* ]]; then
    path=$(resolve "$program" "$cwd")
    checked=$((checked + 1))
    [ -x "$path" ] || { fail "program $program: not there or not executable (from ${cwd#"$source"})"; return; }
  elif path=$(built "$program"); then
    checked=$((checked + 1))
  else
    checked=$((checked + 1))
    command -v "$program" >/dev/null 2>&1 || fail "command $program: not on the PATH"
    # The options of other people's tools are theirs to keep.
    return
  fi
  for ((; i < ${#words[@]}; i++)); do
    local option=${words[$i]%%=*}
    [[ "$option" == --* ]] || continue
    # The test framework's own options belong to it.
    [[ "$option" == --gtest_* ]] && continue
    checked=$((checked + 1))
    spelt "$path" "$option" || fail "option $option of $program: the program does not know it"
  done
}

check_line() {  # one command line, run from the source root
  local line=$1 command words
  cwd=$source
  # One command at a time: split at &&, ; and |.
  while IFS= read -r command; do
    read -r -a words <<< "$command"
    [ ${#words[@]} -gt 0 ] || continue
    if [ "${words[0]}" = cd ]; then
      cwd=$(resolve "${words[1]:-.}" "$cwd")
      checked=$((checked + 1))
      [ -d "$cwd" ] || fail "folder ${words[1]:-}: no such folder"
      continue
    fi
    check_command "${words[@]}"
  done < <(printf '%s\n' "$line" | sed 's/&&/\n/g; s/;/\n/g; s/|/\n/g' | sed 's/[()]//g')
}

# Blocks fenced as ```sh are commands; in any other block the first word of a
# line, when it is an identifier, is a name of the code (a call outline).
while IFS= read -r entry; do
  kind=${entry%%$'\t'*} line=${entry#*$'\t'}
  if [ "$kind" = sh ]; then
    line=${line%%#*}                   # comments
    check_line "$line"
  else
    read -r first _ <<< "$line"
    if [[ "${first:-}" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]]; then
      checked=$((checked + 1))
      grep -rqw --include='*.cpp' --include='*.h' -- "$first" "${sources[@]}" || fail "name $first: not found in the sources"
    fi
  fi
done < <(awk '/^ *```/ { if (block) block = 0; else { block = 1; kind = $0; sub(/^ *```/, "", kind) } next }
              block { print (kind == "sh" ? "sh" : "other") "\t" $0 }' "$page")

# Commands quoted in the text: those of a script or of a program of the project.
while IFS= read -r span; do
  read -r first _ <<< "$span"
  case "$first" in
    bash | sh | */*) check_line "$span" ;;
    *) built "$first" >/dev/null && check_line "$span" ;;
  esac
done < <(awk '/^ *```/ { block = !block; next } !block' "$page" | grep -o '`[^`]*`' | tr -d '`' | grep ' ')

echo "$page: $checked references checked, $missing missing"
[ "$missing" -eq 0 ]
