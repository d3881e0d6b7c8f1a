#!/usr/bin/env bash
# Installs what is needed, builds, installs the programs, libraries and
# message catalog under /opt/Velquist, and converts the bundled sample tree
# file with the installed treeconv, printing the PMML document it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KRO_BUILD_DIR:-build}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)"
$SUDO cmake --install "$BUILD_DIR"

out="$BUILD_DIR/credit.xml"
echo "== /opt/Velquist/bin/treeconv samples/credit.tree $out"
/opt/Velquist/bin/treeconv samples/credit.tree "$out"
echo "== exit code 0; the document:"
cat "$out"
