#!/usr/bin/env bash
# Remakes docs/architecture.svg from docs/architecture.dot with Graphviz (the
# Debian package graphviz, which scripts/setup.sh installs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v dot >/dev/null || { echo "make_diagram.sh: no 'dot' (install graphviz: bash scripts/setup.sh)" >&2; exit 1; }
dot -Tsvg "$here/architecture.dot" -o "$here/architecture.svg"
echo "wrote $here/architecture.svg"
