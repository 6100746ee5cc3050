# The command line of every script here, read one way: "--name value" and
# "--name=value" alike; --help (or -h) prints the usage and ends with status 0;
# a missing value, an unknown option or a stray word gives one line on stderr
# and status 2. Scripts read their whole line this way before they install,
# build, run or write anything.
#
# Sourced, not run. The script sets OPTIONS_ME (its name in messages) and may
# define usage(); without one, --help prints the script's opening comment.
#
#   while [ $# -gt 0 ]; do
#     case "$1" in
#       --fps | --fps=*) option_value "$@"; fps=$OPTION_VALUE; shift "$OPTION_WORDS" ;;
#       --play) mode=play; shift ;;
#       *) option_other "$1" ;;
#     esac
#   done

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    --help | -h)
      echo "Usage: source scripts/options.sh (the scripts' shared reading of their options)"
      exit 0 ;;
  esac
  echo "options.sh: is sourced by the other scripts, not run (see options.sh --help)" >&2
  exit 2
fi

# One line, status 2: the mistakes of a command line.
option_fail() {
  echo "$OPTIONS_ME: $1 (see $OPTIONS_ME --help)" >&2
  exit 2
}

# The value of the option in $1, from "--name=value" or from the next word, into
# OPTION_VALUE; OPTION_WORDS says how many words to shift. A value is never
# empty, and a next word that is itself an option means the value was left out.
option_value() {
  case "$1" in
    --*=*)
      OPTION_VALUE=${1#*=}
      OPTION_WORDS=1
      [ -n "$OPTION_VALUE" ] || option_fail "${1%%=*} needs a value" ;;
    *)
      if [ $# -lt 2 ] || [ -z "$2" ] || [ "${2#--}" != "$2" ]; then
        option_fail "$1 needs a value"
      fi
      OPTION_VALUE=$2
      OPTION_WORDS=2 ;;
  esac
}

# Everything a script's own cases do not take: --help, or a mistake.
option_other() {
  case "$1" in
    --help | -h)
      if declare -F usage >/dev/null; then
        usage
      else
        # The opening comment block, after the #! line.
        awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
      fi
      exit 0 ;;
    -*) option_fail "unknown option $1" ;;
    *) option_fail "unexpected argument '$1'" ;;
  esac
}

# A whole number of at least `lowest` (default 1), or one line and status 2.
option_whole() {  # option value [lowest]
  local lowest=${3:-1}
  [[ "$2" =~ ^[0-9]+$ ]] && [ "${#2}" -le 18 ] && [ "$((10#$2))" -ge "$lowest" ] ||
    option_fail "$1 takes a whole number from $lowest up, not '$2'"
}
