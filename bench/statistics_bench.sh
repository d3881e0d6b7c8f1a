#!/usr/bin/env bash
# Builds and runs bench/statistics_bench.cpp: a statistics run with quartiles
# over 1,000,000 generated records, and for reference the time of datamash
# computing mean, sample standard deviation and quartiles of the same
# columns. Installs datamash first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KRO_BUILD_DIR:-build}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! command -v datamash > /dev/null 2>&1; then
  $SUDO apt-get install -y datamash || { $SUDO apt-get update && $SUDO apt-get install -y datamash; }
fi
cmake -S . -B "$BUILD_DIR" -DKRO_BUILD_BENCH=ON
cmake --build "$BUILD_DIR" -j "${KRO_BENCH_JOBS:-6}" --target statistics_bench
"$BUILD_DIR/bench/statistics_bench" "$@"
