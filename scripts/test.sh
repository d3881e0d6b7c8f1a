#!/usr/bin/env bash
# Installs what is needed, builds (the benchmarks are compiled, not run), and
# runs all tests: once in the normal build and once with AddressSanitizer and
# UndefinedBehaviorSanitizer; then runs every fuzz target for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_BUILD_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKRO_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600

bash scripts/fuzz.sh 30
