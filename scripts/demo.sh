#!/usr/bin/env bash
# Installs what is needed, builds, installs the programs, libraries and
# message catalog under /opt/Velquist, converts the bundled sample tree file
# with the installed treeconv and the bundled sample clustering model with
# the installed segconv, printing the PMML documents they write; then runs
# the sample statistics kernel on its bundled parameter file and records
# and prints the result file, and the sample clustering kernel, checking
# and printing the start of the document it writes and scoring the bundled
# rows of its fields against it.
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

model_out="$BUILD_DIR/households.xml"
echo "== /opt/Velquist/bin/segconv samples/households.res $model_out"
/opt/Velquist/bin/segconv samples/households.res "$model_out"
echo "== exit code 0; the document:"
cat "$model_out"

rows=samples/households.rows
echo "== $BUILD_DIR/cluster/clusterscore $model_out $rows"
"$BUILD_DIR/cluster/clusterscore" "$model_out" "$rows"

# The parameter file names its outputs under build/.
mkdir -p build
echo "== $BUILD_DIR/statistic/statpass samples/statpass/statpass.par"
"$BUILD_DIR/statistic/statpass" samples/statpass/statpass.par
echo "== exit code 0; the result file build/statpass.res:"
cat build/statpass.res

echo "== $BUILD_DIR/cluster/clustermine samples/clustermine/clustermine.par build/clustermine.xml"
"$BUILD_DIR/cluster/clustermine" samples/clustermine/clustermine.par build/clustermine.xml
xmllint --noout build/clustermine.xml
echo "== exit code 0; xmllint accepts the document, which begins:"
head -c 1000 build/clustermine.xml
echo

mine_rows=samples/clustermine/rows.xml
echo "== $BUILD_DIR/cluster/clusterscore build/clustermine.xml $mine_rows"
"$BUILD_DIR/cluster/clusterscore" build/clustermine.xml "$mine_rows"
