#!/usr/bin/env bash
# Remakes docs/architecture.svg from docs/architecture.dot with Graphviz (the
# Debian package graphviz, which scripts/setup.sh installs).
#
# Usage: bash docs/make_diagram.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
OPTIONS_ME=make_diagram.sh
source "$here/../scripts/options.sh"
[ $# -eq 0 ] || option_other "$1"
command -v dot >/dev/null || { echo "make_diagram.sh: no 'dot' (install graphviz: bash scripts/setup.sh)" >&2; exit 1; }
dot -Tsvg "$here/architecture.dot" -o "$here/architecture.svg"
echo "wrote $here/architecture.svg"
